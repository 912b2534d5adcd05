#pragma once
// The channel handlers of the platforms whose refresh comes with their platform code: they name
// their platform and whether one login yields several channels, and start no refresh yet.

#include "ChannelDataBaseHandler.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

class TVCAfreecaTVDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("afreecaTV"); }
};

class TVCPlatformBase;

// A platform folder's refresh of one channel record through its platform object; the flag is the
// store's refresh-by-user flag at the time the refresh runs.
using TVCPlatformRefresh = std::function<void(TVCPlatformBase *platform, const QString &platformName,
                                              const QVariantMap &record,
                                              const ChannelDataBaseHandler::UpdateCallback &callback, bool byUser)>;

// The TV service's refresh: the channel's platform object re-reads the account's channels. The
// TV folder, above this one, registers how its platform runs the refresh.
class TVCKeltoTVDataHandler : public ChannelDataBaseHandler {
public:
    using Refresh = TVCPlatformRefresh;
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

class TVCFacebookDataHandler : public ChannelDataBaseHandler {
public:
    QString getPlatformName() override { return QStringLiteral("Facebook"); }
};

// The shopping-live refresh: the channel's platform object refreshes the seller's user record.
// The shopping-live folder, above this one, registers how.
class TVCKeltoShoppingLIVEDataHandler : public ChannelDataBaseHandler {
public:
    static void setRefresh(const TVCPlatformRefresh &refresh);

    QString getPlatformName() override { return QStringLiteral("Kelto Shopping LIVE"); }
    // False, with the record at "channel_status" 0 already reported, when nothing was started.
    bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback) override;
};
