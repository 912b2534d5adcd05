// The channel store's transaction map with its task queue, and the next-schedule list that the
// launch wizard shows.

#include "TVCChannelDataAPI.h"

#include "ChannelCommonFunctions.h"
#include "ChannelOperations.h"
#include "TVCPlatformApi.h"
#include "channel-data.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

using namespace ChannelData;
namespace keys = channel_transactions_keys;

void TVCChannelDataAPI::setTransactionValue(const QString &key, const QVariant &value)
{
    QWriteLocker locker(&channelsLock);
    transactions[key] = value;
}

CMDTypeValue TVCChannelDataAPI::currentCmdType()
{
    QReadLocker locker(&channelsLock);
    return static_cast<CMDTypeValue>(transactions.value(keys::g_CMDType, 0).toInt());
}

void TVCChannelDataAPI::addTask(const QVariantMap &task)
{
    QWriteLocker locker(&channelsLock);
    QVariantList queue = transactions.value(keys::g_taskQueue).toList();
    queue.append(task);
    transactions[keys::g_taskQueue] = queue;
}

void TVCChannelDataAPI::addTask(const TaskFun &fun, QObject *context)
{
    addTask(QVariantMap{{keys::g_functions, QVariant::fromValue(fun)},
                        {keys::g_context, QVariant::fromValue(context)}});
}

int TVCChannelDataAPI::countTasksNamed(const QString &name)
{
    QReadLocker locker(&channelsLock);
    const QVariantList queue = transactions.value(keys::g_taskQueue).toList();
    return static_cast<int>(std::count_if(queue.cbegin(), queue.cend(), [&name](const QVariant &task) {
        return task.toMap().value(keys::g_taskName).toString() == name;
    }));
}

void TVCChannelDataAPI::runTaskQueue()
{
    QVariantList queue;
    {
        QWriteLocker locker(&channelsLock);
        if (transactions.isEmpty())
            return;
        queue = transactions.value(keys::g_taskQueue).toList();
        transactions.clear();
    }
    emit sigAllChannelRefreshDone();
    for (const QVariant &entry : qAsConst(queue)) {
        const QVariantMap task = entry.toMap();
        const TaskFun fun = task.value(keys::g_functions).value<TaskFun>();
        if (!fun)
            continue;
        const QVariant parameters = task.value(keys::g_taskParameters);
        QObject *context = task.value(keys::g_context).value<QObject *>();
        if (!context || context == this) {
            fun(parameters);
            continue;
        }
        QMetaObject::invokeMethod(context, [fun, parameters]() { fun(parameters); }, Qt::QueuedConnection);
    }
}

void TVCChannelDataAPI::startUpdateScheduleList()
{
    if (isLiving())
        return;
    sendTalvoStateToLaunchWizard(true);
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    QMetaObject::invokeMethod(coordinator, [coordinator]() { coordinator->startUpdateScheduleList(); },
                              Qt::QueuedConnection);
}

QVariantMap TVCChannelDataAPI::nextSchedule(const QVariantList &schedules, const QVariantList &selected, qint64 now)
{
    QList<QVariantMap> future;
    for (const QVariant &entry : schedules) {
        const QVariantMap schedule = entry.toMap();
        if (schedule.value(channel_data::g_timeStamp).toLongLong() >= now)
            future.append(schedule);
    }
    std::sort(future.begin(), future.end(), [this](const QVariantMap &a, const QVariantMap &b) {
        const qint64 minuteA = a.value(channel_data::g_timeStamp).toLongLong() / 60;
        const qint64 minuteB = b.value(channel_data::g_timeStamp).toLongLong() / 60;
        if (minuteA != minuteB)
            return minuteA < minuteB;
        const QString uuidA = getInfo(a, channel_data::g_channelUUID);
        const QString uuidB = getInfo(b, channel_data::g_channelUUID);
        if (uuidA == uuidB)
            return false;
        return getValueOfChannel(uuidA, channel_data::g_displayOrder, QVariant(-1)).toInt()
               < getValueOfChannel(uuidB, channel_data::g_displayOrder, QVariant(-1)).toInt();
    });
    if (!future.isEmpty())
        return future.first();
    const bool networkFailed = std::any_of(selected.cbegin(), selected.cend(), [](const QVariant &entry) {
        return entry.toMap().value(channel_data::g_errorType).toInt() == 2;
    });
    return networkFailed ? selected.first().toMap() : QVariantMap();
}

void TVCChannelDataAPI::onAllScheduleListUpdated()
{
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    const QVariantMap next = nextSchedule(coordinator->getAllScheduleList(), coordinator->getAllSelectedSchedules(),
                                          QDateTime::currentSecsSinceEpoch());
    sendScheduleToLaunchWizard(next);
    sendTalvoStateToLaunchWizard(false);
}
