/*
 * Supplies the base behaviour for handlers of a platform's channels and the steps that close an
 * update or a request. Replies are turned into record fields through a key table read from the
 * resources, and mergeChannelInfo lays further values over a record. finishChannelUpdate ends the
 * work on one channel, while finishChannelRequest ends one request and may start the queued tasks.
 * Both work on the shared store and tell the interface through its signals.
 */
#include "ChannelDataBaseHandler.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace channel_data;
using namespace ChannelData;

QMap<QString, QVariantMap> ChannelData::platformKeyMappings;

// Takes the read lock itself, so it must not be called by a thread that holds channelsLock for
// writing: that thread would wait for itself.
bool TVCChannelDataAPI::hasErrorInfos()
{
    QReadLocker locker(&channelsLock);
    return !errorInfos.isEmpty();
}

// The base has no update of its own: it returns false and does not call the callback.
bool ChannelDataBaseHandler::tryToUpdate(const QVariantMap &, const UpdateCallback &)
{
    return false;
}

void ChannelDataBaseHandler::updateChildrenNames(QList<QVariantMap> &records)
{
    for (QVariantMap &record : records) {
        // Sorting and the first line follow the nickname, the second line the category. Indexing a
        // missing key adds it with an invalid value, so the fields exist afterwards in any case.
        record[g_sortString] = record[g_nickName];
        record[g_displayLine1] = record[g_nickName];
        record[g_displayLine2] = record[g_catogry];
    }
}

void ChannelDataBaseHandler::resetData()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // These are copies. The new names and the dropped share links reach the store only through
    // setChannelInfos.
    QList<QVariantMap> records = store->getChanelInfosByPlatformName(getPlatformName());
    updateChildrenNames(records);
    for (QVariantMap &record : records) {
        record.remove(g_shareUrl);
        record.remove(g_shareUrlTemp);
        store->setChannelInfos(record, false, false);
    }
}

// A table is loaded once per name. A failed or empty load is not remembered, so the next call
// tries again. The file name is in lower case but the key keeps the given case, so "YouTube" and
// "youtube" would become two entries.
void ChannelData::loadKeyMapping(const QString &name, QMap<QString, QVariantMap> &table)
{
    if (table.contains(name))
        return;
    const QVariantMap map = readJsonFileToMap(QStringLiteral(":/configs/configs/%1.json").arg(name.toLower()));
    if (!map.isEmpty())
        table.insert(name, map);
}

// A missing file, broken JSON and a document that is not an object all give an empty map; the
// caller cannot tell them apart.
QVariantMap ChannelData::readJsonFileToMap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

// Renames top-level keys: with "a" mapped to "b", a reply holding "a" sets "b" in the record.
// Reply keys without a mapping are dropped. The record is changed in place, and the return value
// is a copy of it.
QVariantMap ChannelData::mapJsonToChannelInfo(QVariantMap &record, const QVariantMap &reply, const QVariantMap &keyMap)
{
    for (auto it = reply.cbegin(); it != reply.cend(); ++it) {
        const auto mapped = keyMap.constFind(it.key());
        if (mapped != keyMap.cend())
            record[mapped.value().toString()] = it.value();
    }
    return record;
}

// The new values win over those present, and keys that occur only in the record stay.
QVariantMap ChannelData::mergeChannelInfo(QVariantMap &record, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

bool ChannelData::isTokenValid(const QVariantMap &record)
{
    const QDateTime created = record.value(g_createTime).toDateTime();
    qint64 lifetime = g_defaultExpiresSeconds;
    if (record.contains(g_expires_in)) {
        bool ok = false;
        // A lifetime that is not a number becomes 0, so a token created in the past counts as
        // expired.
        lifetime = record.value(g_expires_in).toLongLong(&ok);
        if (!ok)
            lifetime = 0;
    }
    if (!created.isValid())
        return false;
    const qint64 elapsed = created.secsTo(QDateTime::currentDateTime());
    // The token is given up 180 seconds early, so that it does not run out in the middle of a
    // request. With a lifetime of 3600 it is valid after 3419 seconds, as 1 remains, and no longer
    // after 3420.
    return lifetime - elapsed - 180 > 0;
}

bool ChannelData::isChannelTokenValid(const QString &uuid)
{
    // An empty record has no creation time and therefore counts as invalid.
    return isTokenValid(TVCChannelDataAPI::getInstance()->getChannelInfo(uuid));
}

void ChannelData::finishChannelUpdate(const QString &uuid)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QVariantMap record = store->getChannelInfo(uuid);
    // The channel may have been removed while its update ran. The area is released all the same,
    // or it would stay on hold.
    if (record.isEmpty()) {
        emit store->holdOnChannelArea(false);
        return;
    }
    const bool updated = record.value(g_isUpdated).toBool();
    const QString *flow = &g_updateChannelStep;
    if (updated) {
        emit store->channelModified(uuid);
        emit store->holdOnChannelArea(false);
    } else {
        // The flag is set before finishAdding, so whatever reads the stored record from there on
        // sees it as updated. The local copy keeps the old value, and the branch was chosen from
        // that.
        store->changeChannelInfo(uuid, [](QVariantMap &stored) { stored[g_isUpdated] = true; });
        store->finishAdding(uuid);
        emit store->addingHold(false);
        flow = &g_addChannelStep;
    }
    const QString text = QStringLiteral("finished update: platform :") + record.value(g_channelName).toString()
                         + QStringLiteral("ID :") + uuid;
    tvc_log_flow_args(false, TVC_LOG_INFO, "Channels", flow->toUtf8().constData(), __FILE__, __LINE__, "%s",
                      text.toUtf8().constData());
}

// Logs the fault and returns, so the caller goes on. Only with TVC_FAULTS_FATAL set to 1 does the
// program stop here, after writing the text to stderr as well.
void ChannelData::reportFault(const char *file, int line, const QString &text)
{
    tvc_error_args(false, "Channels", file, line, "fault: %s", text.toUtf8().constData());
    if (qEnvironmentVariableIntValue("TVC_FAULTS_FATAL") == 1) {
        std::fprintf(stderr, "fault at %s:%d: %s\n", file, line, text.toUtf8().constData());
        std::abort();
    }
}

// Reports a call from the wrong thread but does not prevent it. The file and line are those of the
// place being checked, so they have to be passed in.
void ChannelData::checkOnStoreThread(const char *file, int line, const char *what)
{
    if (QThread::currentThread() != TVCChannelDataAPI::storeThread())
        reportFault(file, line, QStringLiteral("%1 runs off the channel store's thread").arg(QLatin1String(what)));
}

void ChannelData::finishChannelRequest()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // Comes first, so that the idle checks below no longer count this request.
    store->endBusy();
    // Only the first time the store falls idle marks it as initialized; later requests skip this.
    if (store->isIdle() && !store->initialized.load())
        store->setInitialized(true);
    emit store->holdOnChannelArea(false);
    if (store->hasErrorInfos())
        emit store->networkInvalidOcurred();
    // Asked anew, because slots run by the signals above may have begun further work. The queue
    // waits until that has ended too.
    if (store->isIdle())
        store->runTaskQueue();
}
