// The live and record state machines of the channel store. Every change runs on the store's
// thread, in arrival order; the main window is asked without holding a lock.

#include "TVCChannelDataAPI.h"

#include "ChannelOperations.h"
#include "TVCMainWindow.h"
#include "TVCPlatformApi.h"
#include "app-state.h"
#include "channel-data.h"
#include "log-setup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>

using namespace ChannelData;

namespace {

// Runs the broadcast and record state machines and carries questions from the store to the main
// window. The setters move a change to the store's thread, where the run methods store the state,
// emit its signals and, when a check refuses, step on to a fallback state. A question from another
// thread is queued as a MainCall and waited for; once the exit begins, it is answered with false
// so that the store is not left waiting. The states are atomic and can be read from other threads.
const char *kModule = "Channels";
QPointer<QObject> g_mainWindowTarget;
// Tells a target that was set and has since been destroyed, where calls are refused, from one that
// was never set, where TVCMainWindow is used. The null QPointer alone looks the same in both
// cases.
bool g_mainWindowTargetSet = false;
// How often a waiting call looks whether the exit has begun.
constexpr int kExitPollMs = 50;

} // namespace

// Shared by the waiting thread, the mainCalls list and the queued lambda, so it stays alive for a
// lambda that finishes after the waiter has given up.
struct TVCChannelDataAPI::MainCall {
    std::function<bool()> fun;
    QSemaphore done;
    // Whoever sets this first owns fun. The exit sets it too, which keeps a call still in the
    // queue from running later.
    std::atomic<bool> taken{false};
    // Set by whoever answers first: the call itself, or the exit's refusal while it still runs.
    std::atomic<bool> answered{false};
    // Written only by the side that won answered, and before done is released, so the waiter reads
    // a finished value.
    bool result = false;
};

LiveState TVCChannelDataAPI::currentBroadcastState() const
{
    return static_cast<LiveState>(broadcastState.load());
}

RecordState TVCChannelDataAPI::currentRecordState() const
{
    return static_cast<RecordState>(recordState.load());
}

bool TVCChannelDataAPI::isLiving() const
{
    const int state = broadcastState.load();
    return state == StreamStarting || state == StreamStarted || state == StreamStopping;
}

bool TVCChannelDataAPI::isRecording() const
{
    const int state = recordState.load();
    return state == RecordStarting || state == RecordStarted || state == RecordStopping;
}

bool TVCChannelDataAPI::isLivingOrRecording() const
{
    return isRecording() || isLiving();
}

// Four states count as settled; others, such as BroadcastGo or StreamStopping, are steps on the
// way.
bool TVCChannelDataAPI::isLiveStateChanging() const
{
    const int state = broadcastState.load();
    return state != ReadyState && state != StreamStarted && state != StreamStopped && state != StreamEnd;
}

// Only signals the request; the state itself changes through setBroadcastState.
void TVCChannelDataAPI::switchStreaming()
{
    if (isLiving())
        emit toStopBroadcast();
    else
        emit toStartBroadcast();
}

void TVCChannelDataAPI::switchRecording()
{
    if (isRecording())
        emit toStopRecord();
    else
        emit toStartRecord();
}

void TVCChannelDataAPI::setMainWindowTarget(QObject *target)
{
    g_mainWindowTarget = target;
    // Passing null also clears the flag and so brings back TVCMainWindow as the target.
    g_mainWindowTargetSet = target != nullptr;
}

QObject *TVCChannelDataAPI::mainWindowTarget()
{
    if (g_mainWindowTargetSet)
        return g_mainWindowTarget.data();
    return TVCMainWindow::Get();
}

// Calls a slot without arguments by its name; with hasResult it must return bool. Without
// hasResult, true means only that the slot was called. False can mean a "no", a refusal or a
// failed call.
bool TVCChannelDataAPI::invokeMainWindow(const char *slot, bool hasResult)
{
    QObject *target = mainWindowTarget();
    if (!target || exiting) {
        TVC_WARN(kModule, "Channels :%s %s", "main window call refused:", slot);
        return false;
    }
    const QByteArray name(slot);
    QPointer<QObject> guarded(target);
    auto call = [guarded, name, hasResult]() {
        // The target may be destroyed between queueing and running, so it is checked again at the
        // time of the call.
        if (!guarded)
            return false;
        bool result = false;
        // A direct connection is needed for the return value, and fits because callOnMainWindow
        // has already chosen the thread.
        const bool made = hasResult ? QMetaObject::invokeMethod(guarded.data(), name.constData(), Qt::DirectConnection,
                                                                Q_RETURN_ARG(bool, result))
                                    : QMetaObject::invokeMethod(guarded.data(), name.constData(), Qt::DirectConnection);
        if (!made) {
            TVC_WARN(kModule, "Channels :%s %s", "main window call failed:", name.constData());
            return false;
        }
        return hasResult ? result : true;
    };
    return callOnMainWindow(call);
}

bool TVCChannelDataAPI::callOnMainWindow(const std::function<bool()> &fun)
{
    QObject *target = mainWindowTarget();
    if (!target || exiting)
        return false;
    // Queueing and waiting here would block the very thread that has to run the call.
    if (QThread::currentThread() == target->thread())
        return fun();

    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto pending = std::make_shared<MainCall>();
    pending->fun = fun;
    {
        QMutexLocker locker(&mainCallsMutex);
        // Listed before it is queued, so serveMainWindowCalls can find it from the start.
        mainCalls.append(pending);
    }
    // Queued to the application object, not the target: if the target is destroyed meanwhile, the
    // lambda still runs and answers the waiter.
    QMetaObject::invokeMethod(
        app,
        [this, pending]() {
            if (pending->taken.exchange(true))
                return;
            const bool result = exiting ? false : pending->fun();
            // A call that ran a modal loop may have been refused by the exit meanwhile.
            if (pending->answered.exchange(true))
                return;
            pending->result = result;
            pending->done.release();
        },
        Qt::QueuedConnection);
    // Once the exit has begun, a call that runs (its question open in a modal loop that the exit's
    // close sits in) is answered "no": the store goes on, so a broadcast still ends in order.
    while (!pending->done.tryAcquire(1, kExitPollMs)) {
        // Only a call already taken is given up here; one still queued is answered by its lambda
        // or by serveMainWindowCalls. The exchange on answered decides who sets the result if both
        // sides finish together.
        if (tvc_get_app_exiting() && pending->taken && !pending->answered.exchange(true)) {
            TVC_WARN(kModule, "Channels :%s ", "running main window call refused: the exit has begun");
            pending->result = false;
            break;
        }
    }
    {
        QMutexLocker locker(&mainCallsMutex);
        mainCalls.removeOne(pending);
    }
    return pending->result;
}

void TVCChannelDataAPI::serveMainWindowCalls()
{
    QList<std::shared_ptr<MainCall>> waiting;
    {
        QMutexLocker locker(&mainCallsMutex);
        // Works on a copy, so that the mutex is free when the released waiters remove their
        // entries.
        waiting = mainCalls;
    }
    for (const auto &pending : qAsConst(waiting)) {
        // A call still queued never runs; one already running (its question open in a modal
        // loop below the exit on the stack) is answered now, as it would not return in time.
        const bool running = pending->taken.exchange(true);
        if (pending->answered.exchange(true))
            continue;
        TVC_WARN(kModule, "Channels :%s ", running ? "running main window call refused while exiting"
                                                   : "main window call refused while exiting");
        pending->result = false;
        pending->done.release();
    }
}

// On the store's thread the change is complete on return. From another thread it is only queued,
// so the caller must not expect the new state yet.
void TVCChannelDataAPI::setBroadcastState(LiveState state)
{
    if (isOnStoreThread()) {
        runBroadcastState(state);
        return;
    }
    QMetaObject::invokeMethod(this, [this, state]() { runBroadcastState(state); }, Qt::QueuedConnection);
}

void TVCChannelDataAPI::setRecordState(RecordState state)
{
    if (isOnStoreThread()) {
        runRecordState(state);
        return;
    }
    QMetaObject::invokeMethod(this, [this, state]() { runRecordState(state); }, Qt::QueuedConnection);
}

// Each round makes one transition with its signals. If BroadcastGo is refused by
// startStreamingCheck, next becomes ReadyState and the second round announces it, so listeners see
// both changes and the holds are lifted again.
void TVCChannelDataAPI::runBroadcastState(LiveState next)
{
    for (;;) {
        const int old = broadcastState.load();
        const QString text = QStringLiteral("Broadcast state change from %1  to %2")
                                 .arg(channel_data::LiveStatesMap.value(old), channel_data::LiveStatesMap.value(next));
        TVC_INFO(kModule, "Channels :%s ", text.toUtf8().constData());
        if (next == old)
            return;
        // Stored before the signals, so that slots reading the state already see the new one.
        broadcastState = next;
        emit liveStateChanged(next);
        switch (next) {
        case ReadyState:
            emit holdOnGolive(false);
            emit holdOnChannelArea(false);
            isRehearsal = false;
            return;
        case BroadcastGo:
            emit holdOnGolive(true);
            if (startStreamingCheck()) {
                emit broadcastGo();
                return;
            }
            next = ReadyState;
            break;
        case CanBroadcastState:
            if (ChannelData::toStartBroadcast()) {
                emit canBroadcast();
                return;
            }
            next = ReadyState;
            break;
        case StreamStarting:
            // Accepted only straight after CanBroadcastState; from elsewhere the machine falls
            // back to ReadyState.
            if (old == CanBroadcastState) {
                emit toBeBroadcasting();
                return;
            }
            next = ReadyState;
            break;
        case StreamStarted:
            emit holdOnGolive(false);
            emit holdOnChannelArea(false);
            emit broadcasting();
            return;
        case StopBroadcastGo:
            emit holdOnGolive(true);
            if (stopStreamingCheck()) {
                emit stopBroadcastGo();
                return;
            }
            // A refused stop goes through StreamStarted again, which lifts the hold on the go-live
            // control but also emits broadcasting a second time for the same broadcast.
            next = StreamStarted;
            break;
        case CanBroadcastStop:
            // The qualified name picks the free function; the class has a signal of the same name.
            ChannelData::toStopBroadcast();
            return;
        case StreamStopping:
            if (old == CanBroadcastStop) {
                emit stopping();
                return;
            }
            next = ReadyState;
            break;
        case StreamStopped:
            if (old == StreamStopping) {
                emit broadcastStopped();
                return;
            }
            next = ReadyState;
            break;
        case StreamEnd:
            emit broadCastEnded();
            acceptAllChannelsStatus();
            // StreamEnd does not last: the next round goes to ReadyState without another request.
            next = ReadyState;
            break;
        default:
            return;
        }
    }
}

void TVCChannelDataAPI::runRecordState(RecordState next)
{
    // Declared outside the loop because the code after it needs the state that came before
    // RecordStopped.
    int old = RecordReady;
    for (;;) {
        old = recordState.load();
        const QString text = QStringLiteral("Record state change from %1  to %2")
                                 .arg(channel_data::RecordStatesMap.value(old), channel_data::RecordStatesMap.value(next));
        TVC_INFO(kModule, "Channels :%s ", text.toUtf8().constData());
        if (next == old)
            return;
        recordState = next;
        emit recordingChanged(next);
        bool repeat = false;
        switch (next) {
        case RecordReady:
            emit recordReady();
            return;
        case CanRecord:
            // The order matters: when the check refuses, toStartRecord is not called at all.
            if (startRecordCheck() && ChannelData::toStartRecord()) {
                emit canRecord();
                return;
            }
            next = RecordReady;
            repeat = true;
            break;
        case RecordStarting:
            emit recordStarting();
            return;
        case RecordStarted:
            emit recordStarted();
            return;
        case RecordStopGo:
            if (stopRecordCheck() && ChannelData::toStopRecord()) {
                emit recordStopGo();
                return;
            }
            // A refused stop returns to RecordStarted, so recordStarted is emitted again for the
            // running recording.
            next = RecordStarted;
            repeat = true;
            break;
        case RecordStopping:
            emit recordStopping();
            return;
        case RecordStopped:
            break;
        default:
            return;
        }
        if (!repeat)
            break;
    }
    // Only RecordStopped gets here.
    TVCPlatformApi *coordinator = TVCPlatformApi::instance();
    if (old == RecordStopping && !coordinator->isStopForExit)
        coordinator->showRecordEndViewSoon();
    // Runs before the last signal, so slots of recordStopped find the state at RecordReady. The
    // nested call returns in its first round.
    runRecordState(RecordReady);
    emit recordStopped();
}

// Acts only on a broadcast or recording that has fully started; one that is still starting or
// already stopping is left alone.
void TVCChannelDataAPI::stopAll()
{
    if (broadcastState.load() == StreamStarted)
        ChannelData::toStopBroadcast();
    if (recordState.load() == RecordStarted)
        emit toStopRecord();
}
