#pragma once
// The base of the per-platform channel handlers, and the handler layer's shared functions: key
// maps for copying replies into records, the token test and the end-of-refresh bookkeeping.

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

class ChannelDataBaseHandler {
public:
    using UpdateCallback = std::function<void(const QList<QVariantMap> &)>;

    virtual ~ChannelDataBaseHandler() = default;
    virtual QString getPlatformName() { return QString(); }
    virtual bool isMultiChildren() { return false; }
    virtual void initialize() {}
    // True when a refresh started; the callback then follows exactly once.
    virtual bool tryToUpdate(const QVariantMap &record, const UpdateCallback &callback);
    virtual void updateChildrenNames(QList<QVariantMap> &records);
    virtual void resetData();
};

namespace ChannelData {

// Platform name → key map (reply key → record key), filled by loadKeyMapping.
extern QMap<QString, QVariantMap> platformKeyMappings;

// Creates the platform handlers and registers them with the store, once per start-up.
void registerChannelHandlers();
// Loads ":/configs/configs/<name lower-cased>.json" into the table unless it already holds the
// name; only a non-empty map is kept.
void loadKeyMapping(const QString &name, QMap<QString, QVariantMap> &table);
QVariantMap readJsonFileToMap(const QString &path);
QVariantMap mapJsonToChannelInfo(QVariantMap &record, const QVariantMap &reply, const QVariantMap &keyMap);
QVariantMap mergeChannelInfo(QVariantMap &record, const QVariantMap &values);
// The access token stays usable until 180 s before created_at + expires_in (3500 by default).
bool isTokenValid(const QVariantMap &record);
bool isChannelTokenValid(const QString &uuid);
// End of one channel's refresh, add or change: the first one finishes the adding.
void finishChannelUpdate(const QString &uuid);
// End of one counted request of the channel layer.
void finishChannelRequest();

// A broken rule of the channel layer (a count below zero, a closure on the wrong thread): an
// error-level "fault" line; with TVC_FAULTS_FATAL=1 in the environment (tests) the process aborts
// there, so no fault passes a test unseen.
void reportFault(const char *file, int line, const QString &text);
// The store's closures and handler state belong to its thread; elsewhere this reports a fault.
void checkOnStoreThread(const char *file, int line, const char *what);

} // namespace ChannelData
