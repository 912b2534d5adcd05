#include "ChannelRefreshAnswer.h"

#include "TVCChannelDataAPI.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace ChannelData {

namespace {

constexpr char kModule[] = "Channels";

std::atomic<int> g_deadlineMs{3 * TALVO_NET_REQUEST_TIMEOUT + 2 * TALVO_NET_DOWNLOAD_TIMEOUT};

// The store's own answer: the record handed in, marked for a new check.
QList<QVariantMap> ownAnswer(const QVariantMap &record, const char *reason, bool timedOut)
{
    const QString text = QStringLiteral("the refresh of %1 is answered by the store: %2")
                             .arg(record.value(channel_data::g_channelName).toString(), QLatin1String(reason));
    TVC_WARN(kModule, "Channels :%s ", text.toUtf8().constData());
    QVariantMap failed = record;
    failed.insert(channel_data::g_channelStatus, 0);
    if (timedOut)
        failed.insert(channel_data::g_errorType, 2);
    return {failed};
}

// The store's closures run on its thread only: an answer given elsewhere is handed over.
void answerOnStore(const ChannelDataBaseHandler::UpdateCallback &callback, const QList<QVariantMap> &records)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (QThread::currentThread() == store->thread()) {
        callback(records);
        return;
    }
    QMetaObject::invokeMethod(store, [callback, records]() { callback(records); }, Qt::QueuedConnection);
}

} // namespace

struct RefreshAnswer::State {
    QVariantMap record;
    ChannelDataBaseHandler::UpdateCallback callback;
    std::atomic<bool> answered{false};
    QMutex mutex;
    QMetaObject::Connection watched;

    // True for the one caller that may answer.
    bool take()
    {
        if (answered.exchange(true))
            return false;
        QMutexLocker locker(&mutex);
        QObject::disconnect(watched);
        return true;
    }

    void answerOwn(const char *reason, bool timedOut)
    {
        if (take() && callback)
            answerOnStore(callback, ownAnswer(record, reason, timedOut));
    }

    ~State()
    {
        if (answered.load() || !callback)
            return;
        // Dropped unanswered (the platform went with the closures that held it); answered on the
        // store's thread, not inside whatever destroyed the last copy.
        const QVariantMap copy = record;
        const ChannelDataBaseHandler::UpdateCallback done = callback;
        QMetaObject::invokeMethod(
            TVCChannelDataAPI::getInstance(),
            [copy, done]() { done(ownAnswer(copy, "nothing is left to answer it", false)); }, Qt::QueuedConnection);
    }
};

RefreshAnswer::RefreshAnswer(const QVariantMap &record, const ChannelDataBaseHandler::UpdateCallback &callback)
    : d(std::make_shared<State>())
{
    d->record = record;
    d->callback = callback;
    const std::weak_ptr<State> weak = d;
    const int ms = deadlineMs();
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    // The timer runs on the store's thread, which outlives every refresh.
    QMetaObject::invokeMethod(store, [store, weak, ms]() {
        QTimer::singleShot(ms, store, [weak]() {
            if (const std::shared_ptr<State> state = weak.lock())
                state->answerOwn("it passed its deadline", true);
        });
    });
}

void RefreshAnswer::watch(const QObject *runner) const
{
    if (!runner)
        return;
    const std::weak_ptr<State> weak = d;
    QMutexLocker locker(&d->mutex);
    if (d->answered.load())
        return;
    // Queued behind what the runner's thread does next, so that an answer the platform gives right
    // after deleting itself (the video service removes a new channel's object first) still wins.
    d->watched = QObject::connect(
        runner, &QObject::destroyed, QCoreApplication::instance(),
        [weak]() {
            if (const std::shared_ptr<State> state = weak.lock())
                state->answerOwn("its platform object went", false);
        },
        Qt::QueuedConnection);
}

void RefreshAnswer::operator()(const QList<QVariantMap> &records) const
{
    if (!d->take()) {
        TVC_INFO(kModule, "%s", "a refresh's late answer is dropped: the store answered it already");
        return;
    }
    if (d->callback)
        answerOnStore(d->callback, records);
}

int RefreshAnswer::deadlineMs()
{
    return g_deadlineMs.load();
}

void RefreshAnswer::setDeadlineMs(int ms)
{
    g_deadlineMs.store(ms);
}

} // namespace ChannelData
