/*
 * Keeps a flag for Internet connectivity and signals its changes. Init takes a ConnectivityWatcher
 * through open, bind, subscribe and advise, and the advised handler passes each report to a
 * reference-counted sink. The sink drops repeats and queues the rest to the monitor's own thread,
 * where the flag is updated and the signal emitted. Clear undoes whatever part of Init was
 * reached.
 */
#include "TVCNetworkMonitor.h"

#include "Connectivity.h"
#include "log-setup.h"

namespace {

const char kModule[] = "networkEnvironment";

const char *stateText(bool connected)
{
    return connected ? "CONNECTED" : "DISCONNECTED";
}

} // namespace

CNetWorkEvent::CNetWorkEvent(TVCNetworkMonitor *monitor_) : monitor(monitor_) {}

unsigned long CNetWorkEvent::AddRef()
{
    return static_cast<unsigned long>(++refCount);
}

// The count is copied to a local because the object may be gone by the return. The destructor is
// private, so this is how a sink ends.
unsigned long CNetWorkEvent::Release()
{
    const qint32 count = --refCount;
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

// The exchange lets only a real change through, even with concurrent calls. Starting from 0, a
// report of 0x40 gives state 1 and is forwarded, 0x440 gives 1 again and is dropped, and 0 gives 2
// and is forwarded. The slot is looked up by its name as text, so renaming it would still compile
// but break delivery.
void CNetWorkEvent::ConnectivityChanged(quint32 newConnectivity)
{
    const bool connected = TVCNetworkMonitor::IsConnected(newConnectivity);
    const qint32 state = connected ? 1 : 2;
    if (lastState.exchange(state) == state)
        return;
    if (monitor)
        QMetaObject::invokeMethod(monitor.data(), "OnNotifyNetworkState", Qt::QueuedConnection,
                                  Q_ARG(bool, connected));
}

TVCNetworkMonitor::TVCNetworkMonitor(QObject *parent) : QObject(parent) {}

TVCNetworkMonitor::~TVCNetworkMonitor()
{
    Clear();
}

// The first call creates the monitor, and its thread is the one that queued notifications are
// delivered to.
TVCNetworkMonitor *TVCNetworkMonitor::Instance()
{
    static TVCNetworkMonitor instance;
    return &instance;
}

bool TVCNetworkMonitor::Init()
{
    auto fail = [this](const char *format, int code) {
        TVC_WARN(kModule, format, static_cast<unsigned>(code));
        Clear();
        // A monitor that cannot watch does not know the network is there.
        internetAvailable = false;
        return false;
    };

    if (networkListManager)
        Clear(); // a second Init starts over instead of leaking the first subscription
    networkListManager = std::make_unique<tvc::platform::ConnectivityWatcher>();
    if (const int rc = networkListManager->open())
        return fail("Failed to init networkListManager, 0X%X", rc);
    if (const int rc = networkListManager->bind())
        return fail("Failed to init connectContainer, 0X%X", rc);
    // These flags record how far Init got; Clear reads connectionPoint before it unadvises.
    connectionPointContainer = true;
    if (const int rc = networkListManager->subscribe())
        return fail("Failed to init connectPoint, 0X%X", rc);
    connectionPoint = true;

    // The count starts at 1 for eventSink and AddRef makes it 2 for the shared pointer, whose
    // deleter calls Release. The sink therefore lives until the monitor and the last copy of the
    // handler have both let go.
    eventSink = new CNetWorkEvent(this);
    eventSink->AddRef(); // the handler's reference
    CNetWorkEvent *sink = eventSink;
    std::shared_ptr<CNetWorkEvent> held(sink, [](CNetWorkEvent *s) { s->Release(); });
    if (const int rc = networkListManager->advise(
            [held](quint32 connectivity) { held->ConnectivityChanged(connectivity); }, &adviseCookie)) {
        // Zero means no subscription, so the Clear inside fail skips unadvise.
        adviseCookie = 0;
        return fail("Failed to invoke Advise(), 0X%X", rc);
    }

    // Read after advising, so a change in between is either in this value or arrives as a report.
    quint32 connectivity = 0;
    if (networkListManager->connectivity(&connectivity) == 0)
        internetAvailable = IsConnected(connectivity);
    TVC_INFO(kModule, "Successed to init TVCNetworkMonitor. Internet state : %s", stateText(internetAvailable));
    return true;
}

// Can be called at any stage and repeatedly, since each step checks what exists. The subscription
// ends before the sink's reference is dropped and the watcher closed. The availability flag keeps
// its last value.
void TVCNetworkMonitor::Clear()
{
    const bool subscribed = adviseCookie != 0;
    if (subscribed)
        TVC_INFO(kModule, "To clear TVCNetworkMonitor");
    if (connectionPoint && adviseCookie) {
        TVC_INFO(kModule, "Before invoke Unadvise()");
        networkListManager->unadvise(adviseCookie);
        adviseCookie = 0;
        TVC_INFO(kModule, "Finish invoke Unadvise()");
    }
    if (eventSink) {
        eventSink->Release();
        eventSink = nullptr;
    }
    connectionPoint = false;
    connectionPointContainer = false;
    if (networkListManager) {
        networkListManager->close();
        networkListManager.reset();
    }
    if (subscribed)
        TVC_INFO(kModule, "Finish clear TVCNetworkMonitor");
}

bool TVCNetworkMonitor::IsInternetAvailable() const
{
    return internetAvailable;
}

void TVCNetworkMonitor::OnNotifyNetworkState(bool isConnected)
{
    TVC_INFO(kModule, "Internet state is changed : %s", stateText(isConnected));
    // Stored before the signal, so receivers that call IsInternetAvailable see the new state.
    internetAvailable = isConnected;
    emit OnNetWorkStateChanged(isConnected);
}
