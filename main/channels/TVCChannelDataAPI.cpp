/*
 * Keeps the channel records by uuid behind channelsLock and runs their adding, changing, removing,
 * ordering and the final exit. The store object lives on a thread of its own, started by the first
 * getInstance; status changes are queued to it, while reads and direct record changes run on the
 * caller's thread under the lock. Readers hand out copies, and signals are emitted after the lock
 * is released, so a slot may call back into the store. The request signals have an effect once
 * connectUIsignals has run. A counter of open requests tells whether the store is idle, and
 * exitApi saves and then ends both threads.
 */
#include "TVCChannelDataAPI.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "ChannelOperations.h"
#include "TVCPlatformApi.h"
#include "TVCVarnoData.h"
#include "app-state.h"
#include "channel-data.h"
#include "frontkit.h"
#include "log-setup.h"
#include "tvc-version.h"

#include <QApplication>
#include <QCollator>
#include <QCoreApplication>
#include <QDialog>
#include <QDateTime>
#include <QThread>
#include <QTimer>

#include <algorithm>

using namespace ChannelData;

namespace {

const char *kModule = "Channels";
QThread *g_storeThread = nullptr;
// Created on first use by whichever thread calls runInWorkThread first, hence the mutex below.
QThread *g_workThread = nullptr;
QMutex g_workThreadMutex;

// This program's version, compared with the platforms' least supported versions.
const QString kOwnVersion = QString::fromLatin1(tvc_version_text());

// The caller decides what a record without a type counts as: addChannelInfo passes 2, the other
// callers 0.
int dataTypeOf(const QVariantMap &info, int fallback)
{
    return getInfo(info, channel_data::g_data_type, fallback);
}

// A question left open keeps its modal loop, and the caller below it, on the stack: the exit's
// wait must not depend on the user answering it.
void rejectModalQuestions()
{
    // Widgets may be touched on the application's thread alone, and a program without a
    // QApplication has none to close.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    tvc_notify_close_modal_views();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *dialog = qobject_cast<QDialog *>(window);
        // A dialog that is hidden or not modal is passed over, as it holds no modal loop open.
        if (dialog && dialog->isVisible() && dialog->isModal()) {
            TVC_INFO(kModule, "Channels :%s %s", "question rejected by the exit:",
                     dialog->metaObject()->className());
            dialog->reject();
        }
    }
}

} // namespace

void ChannelData::registerChannelMetaTypes()
{
    // The static initializer runs once, even when several threads arrive together. The named types
    // can then travel through queued connections, and the stream operators let QDataStream write
    // and read them inside a QVariant.
    static const bool registered = [] {
        qRegisterMetaType<ChannelDataType>("ChannelDataType");
        qRegisterMetaType<ChannelStatus>("ChannelStatus");
        qRegisterMetaType<ChannelUserStatus>("ChannelUserStatus");
        qRegisterMetaType<LiveState>("LiveState");
        qRegisterMetaType<RecordState>("RecordState");
        qRegisterMetaType<CMDTypeValue>("CMDTypeValue");
        qRegisterMetaType<TaskFun>("TaskFun");
        qRegisterMetaTypeStreamOperators<ChannelDataType>("ChannelDataType");
        qRegisterMetaTypeStreamOperators<ChannelStatus>("ChannelStatus");
        qRegisterMetaTypeStreamOperators<ChannelUserStatus>("ChannelUserStatus");
        qRegisterMetaTypeStreamOperators<LiveState>("LiveState");
        qRegisterMetaTypeStreamOperators<RecordState>("RecordState");
        return true;
    }();
    Q_UNUSED(registered)
}

// The store is built on the calling thread and then moved. It has no parent, which moveToThread
// requires, and its child timer moves along with it.
TVCChannelDataAPI *TVCChannelDataAPI::getInstance()
{
    static TVCChannelDataAPI *store = [] {
        auto *created = new TVCChannelDataAPI;
        g_storeThread = new QThread;
        g_storeThread->setObjectName(QStringLiteral("channel store"));
        created->moveToThread(g_storeThread);
        g_storeThread->start();
        return created;
    }();
    return store;
}

// Null until getInstance has run for the first time.
QThread *TVCChannelDataAPI::storeThread()
{
    return g_storeThread;
}

// Does nothing when the store was never created. The wait does not answer main window calls as
// exitApi does; once the thread has ended it returns at once.
void TVCChannelDataAPI::shutdown()
{
    if (!g_storeThread)
        return;
    g_storeThread->quit();
    g_storeThread->wait();
}

TVCChannelDataAPI::TVCChannelDataAPI()
{
    registerChannelMetaTypes();
    // The parent matters: a child follows the store to its thread, while a timer without one would
    // stay behind, and a QTimer can be started just from the thread it lives in.
    saveTimer = new QTimer(this);
    saveTimer->setSingleShot(true);
    runBroadcastState(ReadyState);
    runRecordState(RecordReady);
}

TVCChannelDataAPI::~TVCChannelDataAPI() = default;

// thread() is the thread the store was moved to, not the one that created it.
bool TVCChannelDataAPI::isOnStoreThread() const
{
    return QThread::currentThread() == thread();
}

void TVCChannelDataAPI::runInWorkThread(const std::function<void()> &fun)
{
    {
        // Covers the check and the creation together; otherwise two first callers could each start
        // a thread.
        QMutexLocker locker(&g_workThreadMutex);
        if (!g_workThread) {
            g_workThread = new QThread;
            g_workThread->setObjectName(QStringLiteral("channel images"));
            // A QThread object normally belongs to the thread that created it, and a call queued
            // to it would run there. Moving it into itself makes the functions run on the work
            // thread.
            g_workThread->moveToThread(g_workThread);
            g_workThread->start();
        }
    }
    // Functions run one after another in the order they were queued; one queued before the event
    // loop is up waits for it.
    QMetaObject::invokeMethod(g_workThread, fun, Qt::QueuedConnection);
}

// ---- records

void TVCChannelDataAPI::loadIcon(const QVariantMap &info)
{
    const QString icon = getInfo(info, channel_data::g_userIconCachePath);
    if (!icon.isEmpty())
        getUserImage(icon, QSize(100, 100));
}

// A record that is neither a platform nor an RTMP channel is dropped without a signal. One with a
// known uuid replaces the stored record whole. With notify, the work goes on through
// sigTryToAddChannel, which connectUIsignals ties to tryUpdateChannel on the store's thread.
void TVCChannelDataAPI::addChannelInfo(const QVariantMap &info, bool notify)
{
    const QString uuid = getInfo(info, channel_data::g_channelUUID);
    const int dataType = dataTypeOf(info, 2);
    if (dataType != PlatformChannel && dataType != RtmpChannel)
        return;
    {
        QWriteLocker locker(&channelsLock);
        // Creates the entry when the uuid is new. The platform name and the preset flag are then
        // derived again, under the write lock, so the functions called here must not ask the store
        // for a record: they would block on this same lock.
        QVariantMap &stored = channels[uuid];
        stored = info;
        stored[channel_data::g_channelName] = guessPlatformName(getInfo(info, channel_data::g_channelName), true);
        stored[channel_data::g_isPresetRTMP] =
            TVCVarnoData::instance()->isPresetRtmp(getInfo(info, channel_data::g_channelRtmpUrl));
    }
    loadIcon(info);
    if (notify) {
        if (initialized)
            emit addingHold(true);
        emit sigTryToAddChannel(uuid);
    }
}

// Last step of adding a channel. A valid leader is switched on if its platform has no other
// channel on and the limit leaves room; others are left as they are. channelAdded goes out in both
// cases, since the delayed save and the schedule update hang on it.
void TVCChannelDataAPI::finishAdding(const QString &uuid)
{
    const QVariantMap info = getChannelInfo(uuid);
    const int dataType = dataTypeOf(info, 0);
    const bool leader = getInfo(info, channel_data::g_isLeader, true);
    const ChannelStatus status = getInfo(info, channel_data::g_channelStatus, UnInitialized);
    if (status == Valid && leader) {
        // Has to come before the count below, which is meant to see the selection after an
        // exclusive platform's rules.
        applyExclusiveSelection(info);
        // A sign-in's record may come switched on already: the new channel counts neither as a
        // channel of its platform that is on nor among the channels on, or an exclusive platform's
        // switch-offs above would leave it off.
        const bool selfOn = getInfo(info, channel_data::g_channelUserStatus, -1) == Enabled;
        bool sameSelected = false;
        if (dataType == PlatformChannel) {
            const QString name = getInfo(info, channel_data::g_channelName);
            const ChannelsMap selected = getCurrentSelectedChannels(PlatformChannel);
            // The channel's own entry is skipped, and a stored name that merely contains this one
            // counts as the same platform.
            for (auto it = selected.cbegin(); it != selected.cend() && !sameSelected; ++it)
                sameSelected = it.key() != uuid && getInfo(it.value(), channel_data::g_channelName).contains(name);
            requestResolutionTips(name);
        } else {
            requestResolutionTips(QStringLiteral("Custom RTMP"));
        }
        // With a limit of 3, two other channels on and this one already on, the count is 3 - 1 =
        // 2, so it may stay on; without the subtraction 3 < 3 would refuse it.
        if (!sameSelected && currentSelectedCount() - (selfOn ? 1 : 0) < channel_data::g_maxActiveChannels) {
            // This is queued, so the stored status is still the old one in the lines below. If the
            // channel is on already, applyUserStatus finds nothing to change and emits nothing.
            setChannelUserStatus(uuid, Enabled, true);
            QWriteLocker locker(&channelsLock);
            // The record is looked up again, because info is a copy and the channel may have been
            // removed since it was taken.
            auto it = channels.find(uuid);
            if (it != channels.end())
                (*it)[channel_data::g_displayState] = true;
        }
        // Runs after the block above has released the lock, which the sorting takes itself.
        sortChannelsForDisplay();
    }
    emit channelAdded(uuid);
}

// Replaces the whole record, so a key missing from info is lost; an unknown uuid changes nothing.
// channelActiveChanged depends on the two user statuses and not on notify: it goes out even for a
// quiet change.
void TVCChannelDataAPI::setChannelInfos(const QVariantMap &info, bool notify, bool reloadIcon)
{
    const QString uuid = getInfo(info, channel_data::g_channelUUID);
    QVariantMap old;
    if (!updateChannelInfo(uuid, old, info))
        return;
    if (reloadIcon)
        loadIcon(info);
    if (notify)
        emit channelModified(uuid);
    // A record without a user status reads as -1, so gaining or losing the key counts as a change
    // too.
    const int oldStatus = getInfo(old, channel_data::g_channelUserStatus, -1);
    const int newStatus = getInfo(info, channel_data::g_channelUserStatus, -1);
    if (oldStatus != newStatus)
        emit channelActiveChanged(uuid, newStatus == Enabled);
}

// Hands the former record out through oldInfo before overwriting it, so the caller can compare the
// two. The preset flag and the platform name are derived again as in addChannelInfo. On false
// oldInfo is left as it was.
bool TVCChannelDataAPI::updateChannelInfo(const QString &uuid, QVariantMap &oldInfo, const QVariantMap &newInfo)
{
    QWriteLocker locker(&channelsLock);
    auto it = channels.find(uuid);
    if (it == channels.end())
        return false;
    oldInfo = *it;
    *it = newInfo;
    (*it)[channel_data::g_isPresetRTMP] =
        TVCVarnoData::instance()->isPresetRtmp(getInfo(newInfo, channel_data::g_channelRtmpUrl));
    (*it)[channel_data::g_channelName] = guessPlatformName(getInfo(newInfo, channel_data::g_channelName), true);
    return true;
}

// Queued even when called on the store's thread, so the new status cannot be read back right after
// the call. Several calls take effect in the order they were made from one thread.
void TVCChannelDataAPI::setChannelStatus(const QString &uuid, ChannelStatus status)
{
    QMetaObject::invokeMethod(this, [this, uuid, status]() { applyStatus(uuid, status); }, Qt::QueuedConnection);
}

void TVCChannelDataAPI::applyStatus(const QString &uuid, ChannelStatus status)
{
    {
        // The inner block ends the lock before channelModified is emitted. An unknown uuid or an
        // unchanged status returns early, without a signal.
        QWriteLocker locker(&channelsLock);
        auto it = channels.find(uuid);
        if (it == channels.end() || getInfo(*it, channel_data::g_channelStatus, 0) == status)
            return;
        (*it)[channel_data::g_channelStatus] = static_cast<int>(status);
    }
    emit channelModified(uuid);
}

// Queued like setChannelStatus: the caller gets no result and still reads the old status on
// return.
void TVCChannelDataAPI::setChannelUserStatus(const QString &uuid, ChannelUserStatus status, bool notify)
{
    QMetaObject::invokeMethod(
        this, [this, uuid, status, notify]() { applyUserStatus(uuid, status, notify); }, Qt::QueuedConnection);
}

// With notify false the status changes without a signal, and so without the delayed save that
// channelModified leads to.
void TVCChannelDataAPI::applyUserStatus(const QString &uuid, ChannelUserStatus status, bool notify)
{
    {
        QWriteLocker locker(&channelsLock);
        auto it = channels.find(uuid);
        if (it == channels.end() || getInfo(*it, channel_data::g_channelUserStatus, -1) == status)
            return;
        (*it)[channel_data::g_channelUserStatus] = static_cast<int>(status);
    }
    if (notify) {
        emit channelActiveChanged(uuid, status == Enabled);
        emit channelModified(uuid);
    }
}

// Changes the record at once on the calling thread and emits nothing, so a caller who wants views
// or the saved data to follow has to see to that.
bool TVCChannelDataAPI::setValueOfChannel(const QString &uuid, const QString &key, const QString &value)
{
    return changeChannelInfo(uuid, [&](QVariantMap &info) { info[key] = value; });
}

bool TVCChannelDataAPI::setValueOfChannel(const QString &uuid, const QString &key, ChannelUserStatus value)
{
    // Stores the enumeration itself, while applyUserStatus stores an int under its key; the stream
    // operators registered above let this form be written too.
    return changeChannelInfo(uuid, [&](QVariantMap &info) { info[key] = QVariant::fromValue(value); });
}

// The change runs with the write lock held: it must be short and must not call the store, or it
// would block on the lock. It is not run for an unknown uuid, and the answer is then false.
bool TVCChannelDataAPI::changeChannelInfo(const QString &uuid, const std::function<void(QVariantMap &)> &change)
{
    QWriteLocker locker(&channelsLock);
    auto it = channels.find(uuid);
    if (it == channels.end())
        return false;
    change(*it);
    return true;
}

void TVCChannelDataAPI::removeChannelInfo(const QString &uuid, bool notify, bool notifyServer)
{
    // Each way out below has to give this hold back with false, or the channel area would stay
    // held.
    emit holdOnChannelArea(true);
    // The copy is taken before the removal, because the type, the name and the picture path are
    // needed after the record has gone.
    const QVariantMap info = getChannelInfo(uuid);
    if (uuid.isEmpty() || !isChannelInfoExists(uuid)) {
        emit holdOnChannelArea(false);
        return;
    }
    const int dataType = dataTypeOf(info, 0);
    // The record is not erased on this path: removeRTMP gets the uuid and this call ends. Passing
    // notifyServer false takes an RTMP channel out of the store directly.
    if (dataType == RtmpChannel && notifyServer) {
        removeRTMP(uuid);
        emit holdOnChannelArea(false);
        return;
    }
    int removed = 0;
    {
        QWriteLocker locker(&channelsLock);
        removed = channels.remove(uuid);
    }
    forgetSecrets({uuid});
    const QString name = getInfo(info, channel_data::g_channelName, QStringLiteral(" empty "));
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, channel_data::g_removeChannelStep.toUtf8().constData(), "%s",
                 (QStringLiteral(" End remmove channel ") + uuid + QStringLiteral(" platform: ") + name)
                     .toUtf8()
                     .constData());
    // The count is 0 when another thread removed the channel after the check above; channelRemoved
    // is then not emitted a second time.
    if (removed > 0 && notify)
        emit channelRemoved(uuid);
    if (dataType == PlatformChannel)
        removeImageCache(getInfo(info, channel_data::g_userIconCachePath));
    emit holdOnChannelArea(false);
}

// On a platform with several children one channel cannot go alone: if three channels share the
// platform name, removing one of them removes all three. An RTMP channel goes by itself even if
// its name matches such a platform.
void TVCChannelDataAPI::tryRemoveChannel(const QString &uuid, bool notify, bool notifyServer)
{
    const QByteArray flow = channel_data::g_removeChannelStep.toUtf8();
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, flow.constData(), "begin remove channel");
    const QVariantMap info = getChannelInfo(uuid);
    if (info.isEmpty()) {
        TVC_LOG_FLOW(TVC_LOG_WARN, kModule, flow.constData(), "channel has been removed ");
        return;
    }
    const QString name = getInfo(info, channel_data::g_channelName);
    if (isPlatformMultiChildren(name) && dataTypeOf(info, 0) == PlatformChannel)
        removeChannelsByPlatformName(name, PlatformChannel, notify, notifyServer);
    else
        removeChannelInfo(uuid, notify, notifyServer);
}

void TVCChannelDataAPI::removeChannelsByPlatformName(const QString &platformName, ChannelDataType type, bool notify,
                                                     bool notifyServer)
{
    // The list holds copies, so the removals in the loop do not disturb it, and the lock is free
    // for removeChannelInfo to take.
    const QList<QVariantMap> list = getChanelInfosByPlatformName(platformName, type);
    for (const QVariantMap &info : list)
        removeChannelInfo(getInfo(info, channel_data::g_channelUUID), notify, notifyServer);
}

void TVCChannelDataAPI::clearAll()
{
    // Sent before the records go, so a directly connected slot can still read them; a queued one
    // may find the store empty.
    emit sigAllClear();
    QStringList uuids;
    {
        QWriteLocker locker(&channelsLock);
        // Collected before the clearing, because forgetSecrets needs the uuids afterwards.
        uuids = channels.keys();
        channels.clear();
        imageCache.clear();
    }
    // Signing out takes the channels' secrets with them.
    forgetSecrets(uuids);
}

// Keeps one backup for a uuid, and a later one replaces it. An unknown uuid leaves an earlier
// backup in place.
void TVCChannelDataAPI::backupChannelInfo(const QString &uuid)
{
    QWriteLocker locker(&channelsLock);
    auto it = channels.constFind(uuid);
    if (it != channels.constEnd())
        backups[uuid] = *it;
}

// Puts the record back even if the channel has been removed meanwhile. No signal is emitted, and
// the backup stays until removeBackup.
void TVCChannelDataAPI::recoverChannelInfo(const QString &uuid)
{
    QWriteLocker locker(&channelsLock);
    auto it = backups.constFind(uuid);
    if (it != backups.constEnd())
        channels[uuid] = *it;
}

void TVCChannelDataAPI::removeBackup(const QString &uuid)
{
    QWriteLocker locker(&channelsLock);
    backups.remove(uuid);
}

// Records wait here until setInitialized(true) handles them; a second one with the same uuid
// replaces the first.
void TVCChannelDataAPI::addExpiredChannel(const QVariantMap &info)
{
    const QString uuid = getInfo(info, channel_data::g_channelUUID);
    if (uuid.isEmpty())
        return;
    QWriteLocker locker(&channelsLock);
    expiredChannels[uuid] = info;
}

void TVCChannelDataAPI::addErrorInfo(const QVariantMap &errorInfo)
{
    QWriteLocker locker(&channelsLock);
    errorInfos.append(errorInfo);
}

// Takes the newest error first and removes it from the list; an empty map means there is none.
QVariantMap TVCChannelDataAPI::takeLastErrorInfo()
{
    QWriteLocker locker(&channelsLock);
    return errorInfos.isEmpty() ? QVariantMap() : errorInfos.takeLast();
}

// An unknown uuid gives an empty record, which tryRemoveChannel reads as already removed.
QVariantMap TVCChannelDataAPI::getChannelInfo(const QString &uuid)
{
    QReadLocker locker(&channelsLock);
    return ownCopy(channels.value(uuid));
}

// In spite of its name this gives a copy: changes to the result do not reach the store, which has
// to be changed through its setters.
QVariantMap TVCChannelDataAPI::getChanelInfoRef(const QString &uuid)
{
    return getChannelInfo(uuid);
}

TVCChannelDataAPI::ChannelsMap TVCChannelDataAPI::getAllChannelInfo()
{
    QReadLocker locker(&channelsLock);
    return ownCopy(channels);
}

// A copy as well, so it stays as it was while other threads go on changing the store.
TVCChannelDataAPI::ChannelsMap TVCChannelDataAPI::getAllChannelInfoReference()
{
    return getAllChannelInfo();
}

QVariant TVCChannelDataAPI::getValueOfChannel(const QString &uuid, const QString &key, const QVariant &defaultValue)
{
    QReadLocker locker(&channelsLock);
    auto it = channels.constFind(uuid);
    if (it == channels.constEnd() || !it->contains(key))
        return defaultValue;
    QVariant value = it->value(key);
    // A value of another type is converted to that of the default. With the default 5, a stored
    // "12" gives 12, but a stored "abc" cannot be converted and gives 0, the empty value of the
    // type, and not 5. An invalid default returns the value as stored.
    if (defaultValue.isValid() && value.userType() != defaultValue.userType() && !value.convert(defaultValue.userType()))
        return QVariant(defaultValue.userType(), nullptr);
    return value;
}

bool TVCChannelDataAPI::isChannelInfoExists(const QString &uuid)
{
    QReadLocker locker(&channelsLock);
    return channels.contains(uuid);
}

bool TVCChannelDataAPI::isEmpty()
{
    QReadLocker locker(&channelsLock);
    return channels.isEmpty();
}

int TVCChannelDataAPI::channelCount()
{
    QReadLocker locker(&channelsLock);
    return channels.size();
}

ChannelStatus TVCChannelDataAPI::getChannelStatus(const QString &uuid)
{
    QReadLocker locker(&channelsLock);
    auto it = channels.constFind(uuid);
    if (it == channels.constEnd())
        return UnInitialized;
    return getInfo(*it, channel_data::g_channelStatus, UnInitialized);
}

// -1 stands both for an unknown channel and for a record without a user status.
int TVCChannelDataAPI::getChannelUserStatus(const QString &uuid)
{
    QReadLocker locker(&channelsLock);
    auto it = channels.constFind(uuid);
    if (it == channels.constEnd())
        return -1;
    return getInfo(*it, channel_data::g_channelUserStatus, -1);
}

bool TVCChannelDataAPI::isChannelDisplayed(const QString &uuid)
{
    QReadLocker locker(&channelsLock);
    auto it = channels.constFind(uuid);
    // An unknown channel, or a record without the key, counts as displayed.
    return it == channels.constEnd() || getInfo(*it, channel_data::g_displayState, true);
}

// Compares the whole name, case included, and returns the first match; an empty map means none.
QVariantMap TVCChannelDataAPI::getChannelInfoByName(const QString &platformName, ChannelDataType type)
{
    QReadLocker locker(&channelsLock);
    for (const QVariantMap &info : qAsConst(channels)) {
        if (getInfo(info, channel_data::g_channelName) == platformName && dataTypeOf(info, 0) == type)
            return ownCopy(info);
    }
    return QVariantMap();
}

QVariantMap TVCChannelDataAPI::getChannelInfoByNameAndSubId(const QString &subId, const QString &platformName)
{
    QReadLocker locker(&channelsLock);
    for (const QVariantMap &info : qAsConst(channels)) {
        if (getInfo(info, channel_data::g_channelName) == platformName
            && getInfo(info, channel_data::g_subChannelId) == subId)
            return ownCopy(info);
    }
    return QVariantMap();
}

// NoType as the type means that channels of any type match.
QList<QVariantMap> TVCChannelDataAPI::getChanelInfosByPlatformName(const QString &platformName, ChannelDataType type)
{
    QList<QVariantMap> result;
    QReadLocker locker(&channelsLock);
    for (const QVariantMap &info : qAsConst(channels)) {
        if (getInfo(info, channel_data::g_channelName) == platformName
            && (type == NoType || dataTypeOf(info, 0) == type))
            result.append(ownCopy(info));
    }
    return result;
}

TVCChannelDataAPI::ChannelsMap TVCChannelDataAPI::getCurrentSelectedChannels(ChannelDataType type)
{
    // The status is compared as a plain int, the form that applyUserStatus stores.
    QVariantMap filter{{channel_data::g_channelUserStatus, static_cast<int>(Enabled)}};
    if (type != NoType)
        filter.insert(channel_data::g_data_type, static_cast<int>(type));
    return getChannelsByFilter(filter);
}

QMap<QString, QVariantMap> TVCChannelDataAPI::getCurrentSelectedPlatformChannels(const QString &platformName,
                                                                                  ChannelDataType type)
{
    QMap<QString, QVariantMap> result;
    QReadLocker locker(&channelsLock);
    for (const QVariantMap &info : qAsConst(channels)) {
        const QString name = getInfo(info, channel_data::g_channelName);
        // The result is keyed by channel name and not by uuid: of two selected channels with the
        // same name, the one met last remains. A name that contains platformName is enough for a
        // match.
        if (getInfo(info, channel_data::g_channelUserStatus, -1) == Enabled && name.contains(platformName)
            && (type == NoType || dataTypeOf(info, 0) == type))
            result.insert(name, ownCopy(info));
    }
    return result;
}

int TVCChannelDataAPI::currentSelectedCount()
{
    QReadLocker locker(&channelsLock);
    return static_cast<int>(std::count_if(channels.cbegin(), channels.cend(), [](const QVariantMap &info) {
        return getInfo(info, channel_data::g_channelUserStatus, -1) == Enabled;
    }));
}

// Counts channels that are switched on and whose status is Valid or Expired; the other statuses
// are left out.
int TVCChannelDataAPI::countSelectedValidOrExpired()
{
    QReadLocker locker(&channelsLock);
    return static_cast<int>(std::count_if(channels.cbegin(), channels.cend(), [](const QVariantMap &info) {
        const int status = getInfo(info, channel_data::g_channelStatus, 0);
        return getInfo(info, channel_data::g_channelUserStatus, -1) == Enabled && (status == Expired || status == Valid);
    }));
}

QList<QVariantMap> TVCChannelDataAPI::channelRecordsList()
{
    QReadLocker locker(&channelsLock);
    QList<QVariantMap> records;
    records.reserve(channels.size());
    for (const QVariantMap &info : qAsConst(channels))
        records.append(ownCopy(info));
    return records;
}

// Sorts copies without holding the lock, then writes the positions into the stored records. The
// records in the returned list still carry their former g_displayOrder, so their place in the list
// is what counts.
QList<QVariantMap> TVCChannelDataAPI::sortChannelsForDisplay()
{
    QList<QVariantMap> list = channelRecordsList();
    // Taken once for the whole sort: records without a creation time then compare as equal, while
    // a clock read at each comparison could give std::sort contradictory answers.
    const QDateTime now = QDateTime::currentDateTime();
    std::sort(list.begin(), list.end(), [&now](const QVariantMap &a, const QVariantMap &b) {
        const int typeA = dataTypeOf(a, 0);
        const int typeB = dataTypeOf(b, 0);
        if (typeA != typeB)
            return typeA < typeB;
        if (typeA == RtmpChannel) {
            const QDateTime timeA = a.value(channel_data::g_createTime, now).toDateTime();
            const QDateTime timeB = b.value(channel_data::g_createTime, now).toDateTime();
            // RTMP channels stand newest first. Channels of the remaining types go by platform
            // order and, within one platform, by their first display line.
            return timeA > timeB;
        }
        const QString nameA = getInfo(a, channel_data::g_channelName);
        const QString nameB = getInfo(b, channel_data::g_channelName);
        if (nameA != nameB)
            return isPlatformOrderLessThan(nameA, nameB);
        return QString::localeAwareCompare(getInfo(a, channel_data::g_displayLine1),
                                           getInfo(b, channel_data::g_displayLine1))
               < 0;
    });
    QWriteLocker locker(&channelsLock);
    for (int i = 0; i < list.size(); ++i) {
        auto it = channels.find(getInfo(list.at(i), channel_data::g_channelUUID));
        // A channel removed since the copy was made is skipped, which leaves a gap in the numbers
        // but not in the order.
        if (it != channels.end())
            (*it)[channel_data::g_displayOrder] = i;
    }
    return list;
}

// ---- handlers, platforms and busy state

void TVCChannelDataAPI::registerHandler(ChannelDataBaseHandler *handler)
{
    if (!handler)
        return;
    // Initialized before it enters the table, so getHandler cannot return a handler that is only
    // half set up.
    handler->initialize();
    // From here on the shared pointer owns the handler and the caller must not delete it.
    // Registering another one for the same platform replaces it.
    QSharedPointer<ChannelDataBaseHandler> shared(handler);
    QWriteLocker locker(&channelsLock);
    handlers.insert(handler->getPlatformName().toUpper(), shared);
}

QSharedPointer<ChannelDataBaseHandler> TVCChannelDataAPI::getHandler(const QString &platformName)
{
    QReadLocker locker(&channelsLock);
    // The key is put in upper case here as in registerHandler, so the case of the name does not
    // matter; an unknown platform gives a null pointer.
    return handlers.value(platformName.toUpper());
}

bool TVCChannelDataAPI::isPlatformMultiChildren(const QString &platformName)
{
    const QSharedPointer<ChannelDataBaseHandler> handler = getHandler(platformName);
    // A platform without a handler counts as having no children.
    return handler && handler->isMultiChildren();
}

void TVCChannelDataAPI::updatePlatformsStates()
{
    // Asked before the write lock is taken. While the notice is needed, names containing ZORBI are
    // disabled and the other default platforms stay enabled.
    const bool zorbiNotice = TVCVarnoData::instance()->getZorbiReorganizationNotice().needNotice;
    QWriteLocker locker(&channelsLock);
    for (const QString &name : channel_data::gDefaultPlatform)
        platformsEnabled[name] = !name.contains(QStringLiteral("ZORBI"), Qt::CaseInsensitive) || !zorbiNotice;
}

bool TVCChannelDataAPI::isPlatformEnabled(const QString &platformName)
{
    QReadLocker locker(&channelsLock);
    // A platform missing from the table counts as enabled, and so do all of them before the first
    // update.
    return platformsEnabled.value(platformName, true);
}

void TVCChannelDataAPI::updatePresetRtmpTable()
{
    const QMap<int, RtmpDestination> destinations = TVCVarnoData::instance()->getRtmpDestination();
    QWriteLocker locker(&channelsLock);
    // The name list is rebuilt from the destinations marked for exposure, while their addresses
    // are merged into the table already there.
    presetRtmpNames.clear();
    for (const RtmpDestination &destination : destinations) {
        if (!destination.exposure)
            continue;
        presetRtmpUrls[destination.streamName] = destination.rtmpUrl;
        presetRtmpNames.append(destination.streamName);
    }
}

QMap<QString, QString> TVCChannelDataAPI::getPresetRtmpUrls()
{
    QReadLocker locker(&channelsLock);
    return presetRtmpUrls;
}

QStringList TVCChannelDataAPI::getPresetRtmpNames()
{
    QReadLocker locker(&channelsLock);
    return presetRtmpNames;
}

// The first value says whether an update is forced, the second whether this version is supported.
// A platform missing from the table gives (false, true). A version equal to the least supported
// one passes, and needForceUpdate is read just when the version is too low.
QPair<bool, bool> TVCChannelDataAPI::checkPlatformVersion(const QString &platformName)
{
    QPair<bool, bool> result(false, true);
    const QVariantMap table = TVCVarnoData::instance()->getPlatformVersionInfo();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!isSimplifiedEqual(it.key(), platformName))
            continue;
        const QVariantMap entry = it.value().toMap();
        result.second = !isVersionLessThan(kOwnVersion, entry.value(QStringLiteral("version")).toString());
        if (!result.second)
            result.first = entry.value(QStringLiteral("needForceUpdate")).toBool();
        break;
    }
    return result;
}

// The semaphore is used as a counter of open requests: its available count is the number still
// running, and 0 means idle. Two begins make 2; the first end leaves 1 and stays silent, the
// second leaves 0 and emits lockerReleased.
void TVCChannelDataAPI::beginBusy()
{
    busyCounter.release(1);
}

void TVCChannelDataAPI::endBusy()
{
    bool released = false;
    {
        // Joins the taking and the check into one step. With two requests open, two ends at the
        // same moment could otherwise both see 0 and announce the release twice.
        QMutexLocker locker(&busyMutex);
        if (!busyCounter.tryAcquire(1)) {
            // Ending someone else's request would turn the store idle while it still runs.
            ChannelData::reportFault(__FILE__, __LINE__, QStringLiteral("busy end without a begin refused"));
            return;
        }
        released = busyCounter.available() == 0;
    }
    // Emitted after the mutex is released, so a slot may begin or end a request itself.
    if (released)
        emit lockerReleased();
}

bool TVCChannelDataAPI::isIdle()
{
    return busyCounter.available() == 0;
}

// With false it just clears the two flags. With true the order counts: expired channels are
// removed and the broadcast state is set before the data is saved, and the announcements come
// last.
void TVCChannelDataAPI::setInitialized(bool value)
{
    initialized = value;
    channelsLoaded = value;
    if (!value)
        return;
    handleExpiredChannels();
    setBroadcastState(ReadyState);
    saveData();
    emit toDoinitialize();
    // Called by its name, so doChannelInitialized must remain known to Qt's meta-object system;
    // renaming it would fail at run time and not in the build.
    QMetaObject::invokeMethod(TVCPlatformApi::instance(), "doChannelInitialized", Qt::QueuedConnection);
}

void TVCChannelDataAPI::handleExpiredChannels()
{
    ChannelsMap expired;
    {
        QWriteLocker locker(&channelsLock);
        // The swap empties the waiting list and lets the loop run without the lock, which the
        // removals take themselves.
        expired.swap(expiredChannels);
    }
    for (const QVariantMap &info : qAsConst(expired)) {
        const QString name = getInfo(info, channel_data::g_channelName);
        // Listeners are told but the server is not. The channels are gone before the new sign-in
        // is queued to the application's thread.
        removeChannelsByPlatformName(name, PlatformChannel, true, false);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [name]() { reloginExpiredChannel(name, true); }, Qt::QueuedConnection);
    }
}

// ---- connections and exit

void TVCChannelDataAPI::connectUIsignals()
{
    // A second round of connections would run each handler below twice for one signal.
    if (uiSignalsConnected)
        return;
    uiSignalsConnected = true;
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    QCoreApplication *app = QCoreApplication::instance();

    // With the store as the context object a queued slot runs on the store's thread; the
    // connections further down that name app run on the application's thread.
    connect(this, &TVCChannelDataAPI::sigUpdateAllRtmp, this, []() { updateAllRTMPs(); }, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::sigRefreshAllChannels, this, []() { refreshAllChannels(); },
            Qt::QueuedConnection);
    connect(coordinator, &TVCPlatformApi::allScheduleListUpdated, this, &TVCChannelDataAPI::onAllScheduleListUpdated,
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::sigTryToAddChannel, this, [](const QString &uuid) { tryUpdateChannel(uuid); },
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::sigTryToUpdateChannel, this,
            [](const QString &uuid) { tryUpdateChannel(uuid); }, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::sigTryRemoveChannel, this, &TVCChannelDataAPI::tryRemoveChannel,
            Qt::QueuedConnection);
    // The request signals carry the state as an int, which is cast back here.
    connect(this, &TVCChannelDataAPI::sigTrySetBroadcastState, this,
            [this](int state) { setBroadcastState(static_cast<LiveState>(state)); }, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::sigTrySetRecordState, this,
            [this](int state) { setRecordState(static_cast<RecordState>(state)); }, Qt::QueuedConnection);
    connect(saveTimer, &QTimer::timeout, this, &TVCChannelDataAPI::saveData, Qt::QueuedConnection);
    // Each of these three signals leads to a delayed save, so a change made without them is not
    // saved by this path.
    for (auto signal : {&TVCChannelDataAPI::channelAdded, &TVCChannelDataAPI::channelModified,
                        &TVCChannelDataAPI::channelRemoved})
        connect(this, signal, this, &TVCChannelDataAPI::delaySave, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::channelAdded, this, &TVCChannelDataAPI::startUpdateScheduleList,
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::channelRemoved, this, &TVCChannelDataAPI::startUpdateScheduleList,
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::broadcastStopped, this, &TVCChannelDataAPI::startUpdateScheduleList,
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::channelExpired, app,
            [](const QString &uuid, bool toAsk) { handleChannelExpired(uuid, toAsk); }, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::talvoTokenExpired, app, []() { onTalvoTokenExpired(); }, Qt::QueuedConnection);
    // The coordinator's answers all reach the machines on the store's thread, in arrival order.
    connect(coordinator, &TVCPlatformApi::livePrepared, this,
            [this](bool ok) { setBroadcastState(ok ? CanBroadcastState : StreamEnd); });
    // The hold on the go-live control is released whatever the result. A failed start stops the
    // broadcast if one is running.
    connect(coordinator, &TVCPlatformApi::liveStarted, this, [this](bool ok) {
        emit holdOnGolive(false);
        if (!ok && isLiving())
            setBroadcastState(StopBroadcastGo);
    });
    // The direct connection runs this on the emitting thread before the emit returns, so it reads
    // isStopForExit and recordingActive as they are at that moment. The end view is left out when
    // the stop belongs to an exit.
    connect(
        coordinator, &TVCPlatformApi::liveEnded, coordinator,
        [coordinator](bool apiPrepared, bool apiStarted) {
            Q_UNUSED(apiPrepared)
            const bool forExit = coordinator->isStopForExit;
            TVC_INFO(kModule, "liveEnded signals parameter is apiStarted:%d, isStopForExit:%d", apiStarted, forExit);
            if (apiStarted) {
                if (!forExit)
                    coordinator->showEndView(false, true);
            } else if (!coordinator->recordingActive) {
                tvc_toast_clear();
            }
        },
        Qt::DirectConnection);
    connect(coordinator, &TVCPlatformApi::liveEndedForUi, this, [this]() { setBroadcastState(StreamEnd); });
    connect(coordinator, &TVCPlatformApi::liveToStop, this, [this]() { setBroadcastState(CanBroadcastStop); },
            Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::channelGoToInitialize, app,
            [](const QString &uuid) { showEmptyChannelNotice(uuid); }, Qt::QueuedConnection);
    connect(this, &TVCChannelDataAPI::rehearsalBegin, this, [this]() { isRehearsal = true; }, Qt::QueuedConnection);
}

// Ends the store, in an order that matters: open questions are closed, handlers are reset, signals
// are blocked and the data is saved while both threads still run; then the work thread ends, and
// the store's thread last.
void TVCChannelDataAPI::exitApi()
{
    rejectModalQuestions();
    QList<QSharedPointer<ChannelDataBaseHandler>> registered;
    {
        QWriteLocker locker(&channelsLock);
        // Copied so that resetData runs without the lock and a handler may call the store.
        registered = handlers.values();
        transactions.clear();
    }
    for (const auto &handler : qAsConst(registered))
        handler->resetData();
    exiting = true;
    // Stops the store's signals from here on, including those that would start a delayed save,
    // which is why saveData is called directly.
    blockSignals(true);
    saveData();

    const bool onStore = isOnStoreThread();
    QThread *work = nullptr;
    {
        // Held just to read the pointer: waiting for the thread with the mutex held would block a
        // task that calls runInWorkThread.
        QMutexLocker locker(&g_workThreadMutex);
        work = g_workThread;
    }
    if (work) {
        // quit lets the function that is running finish, and the wait lasts until then.
        work->quit();
        work->wait();
    }
    if (!g_storeThread)
        return;
    g_storeThread->quit();
    // A thread cannot wait for its own end, so on the store's thread the quit request is all that
    // can be done.
    if (onStore)
        return;
    // The store may be waiting for the main window: answer it (refused) until its thread ends.
    while (!g_storeThread->wait(20))
        serveMainWindowCalls();
    // One last round for calls that arrived between the last one served and the end of the thread.
    serveMainWindowCalls();
}
