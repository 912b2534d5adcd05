#pragma once
// The channel handlers of the platforms whose refresh comes with their platform code: they name
// their platform and whether one login yields several channels, and start no refresh yet.

#include "ChannelDataBaseHandler.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

class TVCPlatformBase;

// The AfreecaTV refresh: the platform object asks AfreecaTV who the record's login is. The
// AfreecaTV folder, above this one, registers how its platform runs the refresh.
class TVCAfreecaTVDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = std::function<void(TVCPlatformBase *platform, const QVariantMap &record,
                                       const UpdateCallback &callback, bool clearLiveInformation)>;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("afreecaTV"); }
    // On the store's thread only the platform is looked up; the rest is queued to the main thread.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

// The TV service's refresh: the channel's platform object re-reads the account's channels. The
// TV folder, above this one, registers how its platform runs the refresh.
class TVCKeltoTVDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = std::function<void(TVCPlatformBase *platform, const QString &platformName,
                                       const QVariantMap &record, const UpdateCallback &callback,
                                       bool clearLiveInformation)>;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("KELTO TV"); }
    bool isMultiChildren() override { return true; }
    // False, with the record at "channel_status" 0 already reported, when nothing was started.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

class TVCZorbiDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("ZORBI"); }
    bool isMultiChildren() override { return true; }
};

class TVCCirkloDataHandler : public QObject, public ChannelDataBaseHandler {
    Q_OBJECT

public:
    QString getPlatformName() override { return QStringLiteral("CIRKLO"); }
    bool isMultiChildren() override { return true; }
};

// Facebook's refresh: its platform object exchanges the token and reads the user; the Facebook
// folder, above this one, registers how. The callback gets the completed record, or the handed-in
// one at "channel_status" 0 when a later refresh superseded this one.
class TVCFacebookDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = std::function<void(TVCPlatformBase *platform, const QVariantMap &record,
                                       const UpdateCallback &callback)>;
    static void setRefresh(const Refresh &refresh);

    QString getPlatformName() override { return QStringLiteral("Facebook"); }
    // False, with the record at "channel_status" 0 already reported, when nothing was started.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};

class TVCKeltoShoppingLIVEDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("Kelto Shopping LIVE"); }
};
