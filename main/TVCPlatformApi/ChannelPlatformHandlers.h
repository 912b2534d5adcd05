#pragma once
// The channel handlers of the platforms whose refresh comes with their platform code: they name
// their platform and whether one login yields several channels, and start no refresh yet.

#include "ChannelDataBaseHandler.h"
#include "channel-data.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

class TVCPlatformBase;

// How a platform folder above this one runs a channel's refresh through its platform object, on
// that object's thread; clearLiveInformation is the store's flag read when the refresh runs. The
// callback is answered once: by the platform, or by the store itself when the platform's object
// goes or the refresh passes its deadline (ChannelRefreshAnswer.h).
using TVCPlatformRefresh =
    std::function<void(TVCPlatformBase *platform, const QString &platformName, const QVariantMap &record,
                       const ChannelDataBaseHandler::UpdateCallback &callback, bool clearLiveInformation)>;

// The refresh of the platforms whose object of type Platform does it all:
// run(platform, platformName, record, callback, clearLiveInformation). Any other object answers
// the record as failed (channel status 0).
template<typename Platform, typename Run> TVCPlatformRefresh refreshThroughPlatform(Run run)
{
    return [run](TVCPlatformBase *platform, const QString &platformName, const QVariantMap &record,
                 const ChannelDataBaseHandler::UpdateCallback &callback, bool clearLiveInformation) {
        if (auto *typed = qobject_cast<Platform *>(platform)) {
            run(typed, platformName, record, callback, clearLiveInformation);
            return;
        }
        QVariantMap failed = record;
        failed.insert(channel_data::g_channelStatus, 0);
        callback({failed});
    };
}

// The same for a platform whose member takes the refresh's arguments as they come.
template<typename Platform>
TVCPlatformRefresh refreshThroughPlatform(void (Platform::*member)(const QString &, const QVariantMap &,
                                                                  const ChannelDataBaseHandler::UpdateCallback &, bool))
{
    return refreshThroughPlatform<Platform>(
        [member](Platform *platform, const QString &platformName, const QVariantMap &record,
                 const ChannelDataBaseHandler::UpdateCallback &callback, bool clearLiveInformation) {
            (platform->*member)(platformName, record, callback, clearLiveInformation);
        });
}

// The AfreecaTV refresh: the platform object asks AfreecaTV who the record's login is. The
// AfreecaTV folder, above this one, registers how its platform runs the refresh.
class TVCAfreecaTVDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = TVCPlatformRefresh;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("afreecaTV"); }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

// The TV service's refresh: the channel's platform object re-reads the account's channels. The
// TV folder registers how its platform runs the refresh.
class TVCKeltoTVDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = TVCPlatformRefresh;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("KELTO TV"); }
    bool isMultiChildren() override { return true; }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

struct ZorbiProfile;

// The video service's refresh: the channel's platform object loads the service's region data
// and country names once, then lists the account's channels. The video-service folder registers
// it. Filed records get their sort key, icon and display lines from the profile the user chose.
class TVCZorbiDataHandler : public ChannelDataBaseHandler {
public:
    static void setRefresh(const TVCPlatformRefresh &refresh);

    QString getPlatformName() override { return QStringLiteral("ZORBI"); }
    bool isMultiChildren() override { return true; }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
    void updateChildrenNames(QList<QVariantMap> &records) override;

    // The profile stored under "zorbiProfileData"; empty when there is none.
    static ZorbiProfile readProfileFromRecord(const QVariantMap &record);
    // The two display lines of the profile; its picture follows in the stored record
    // (loadChannelIcon).
    static void applyProfileToRecord(QVariantMap &record, const ZorbiProfile &profile);
    // From any thread, never waiting: the picture at url, from the cache or downloaded, goes into
    // the stored record of the ZORBI channel subChannelId, announced by channelModified.
    static void loadChannelIcon(const QString &subChannelId, const QString &url);
};

// The community service's refresh: the platform object exchanges the sign-in code or refreshes
// the token, then returns one record per community. The community folder registers it.
class TVCCirkloDataHandler : public QObject, public ChannelDataBaseHandler {
    Q_OBJECT

public:
    static void setRefresh(const TVCPlatformRefresh &refresh);

    QString getPlatformName() override { return QStringLiteral("CIRKLO"); }
    bool isMultiChildren() override { return true; }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

// Facebook's refresh: its platform object exchanges the token and reads the user; the Facebook
// folder, above this one, registers how. The callback gets the completed record, or the handed-in
// one at "channel_status" 0 when a later refresh superseded this one.
class TVCFacebookDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = TVCPlatformRefresh;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("Facebook"); }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

// The shopping-live refresh: the channel's platform object refreshes the seller's user record.
// The shopping-live folder, above this one, registers how.
class TVCKeltoShoppingLIVEDataHandler : public ChannelDataBaseHandler {
public:
    static void setRefresh(const TVCPlatformRefresh &refresh);

    QString getPlatformName() override { return QStringLiteral("Kelto Shopping LIVE"); }
    // Always true: without the channel's platform object the record comes back at once at
    // "channel_status" 0, the refresh's one answer.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};
