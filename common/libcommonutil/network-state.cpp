#include "NetworkState.h"
#include "NetworkState_p.h"

#include "live-objects.h"
#include "log-callbacks_p.h"
#include "network-state-control_p.h"

namespace tvc {

namespace {

constexpr const char *Module = "libcommonutil/network-state";

const char *stateText(int state)
{
    return state == NetworkStatePrivate::Connected ? "Connected" : "Disconnected";
}

} // namespace

// The event object: carries connectivity events into the record while attached to it.
class NetworkStateSink {
public:
    explicit NetworkStateSink(NetworkStatePrivate *record)
        : m_record(record)
    {
    }

    void ConnectivityChanged(quint32 connectivity)
    {
        NetworkStatePrivate *d = m_record.load();
        if (!d)
            return;
        constexpr quint32 internet =
            platform::ConnectivityIpv4Internet | platform::ConnectivityIpv6Internet;
        const int next = (connectivity & internet) ? NetworkStatePrivate::Connected
                                                   : NetworkStatePrivate::Disconnected;
        const int previous = d->state.exchange(next);
        if (previous == next)
            return;
        if (previous != NetworkStatePrivate::NotReported)
            TVC_LOG1(info, Module, "Network state is changed : %s", stateText(next));

        const tvc::GuardedPtr<NetworkState> q = tvc_object_guard(d->q_func());
        if (tvc_object_is_valid(q)) {
            const bool available = next == NetworkStatePrivate::Connected;
            tvc_async_invoke(q.data(), [q, available] {
                if (tvc_object_is_valid(q))
                    emit q->stateChanged(available);
            });
        }
    }

    // After this the sink ignores events: the record may go away.
    void detach() { m_record.store(nullptr); }

private:
    std::atomic<NetworkStatePrivate *> m_record;
};

NetworkStatePrivate::NetworkStatePrivate() = default;

NetworkStatePrivate::~NetworkStatePrivate()
{
    // Unloading without a stop: let nothing point here any more, and log nothing (the host's
    // log callbacks may be gone).
    release();
}

bool NetworkStatePrivate::start()
{
    // A start while started begins afresh instead of leaving the old subscription behind.
    if (manager || sink)
        stop();

    sink = std::make_shared<NetworkStateSink>(this);

    auto watcher = std::make_unique<platform::ConnectivityWatcher>();
    if (const int code = watcher->open()) {
        TVC_LOG1(warn, Module, "Failed to init INetworkListManager, 0X%X", unsigned(code));
        return false;
    }
    manager = std::move(watcher);
    if (const int code = manager->bind()) {
        TVC_LOG1(warn, Module, "Failed to init IConnectionPointContainer, 0X%X", unsigned(code));
        return false;
    }
    if (const int code = manager->subscribe()) {
        TVC_LOG1(warn, Module, "Failed to init IConnectionPoint, 0X%X", unsigned(code));
        return false;
    }
    // The watcher keeps the sink alive while advised, as a connection point holds a reference.
    const std::shared_ptr<NetworkStateSink> events = sink;
    auto handler = [events](quint32 connectivity) { events->ConnectivityChanged(connectivity); };
    if (const int code = manager->advise(handler, &cookie)) {
        TVC_LOG1(warn, Module, "Failed to invoke Advise(), 0X%X", unsigned(code));
        return false;
    }

    quint32 connectivity = 0;
    if (manager->connectivity(&connectivity) == 0)
        sink->ConnectivityChanged(connectivity);

    TVC_LOG1(info, Module, "Successed to init NetworkState. network state : %s",
             stateText(state.load()));
    return true;
}

void NetworkStatePrivate::stop()
{
    TVC_LOG0(info, Module, "To clear NetworkState");
    if (manager && cookie) {
        TVC_LOG0(info, Module, "Before invoke Unadvise()");
        manager->unadvise(cookie);
        TVC_LOG0(info, Module, "Finish invoke Unadvise()");
        cookie = 0;
    }
    release();
    TVC_LOG0(info, Module, "Finish clear NetworkState");
}

void NetworkStatePrivate::release()
{
    if (manager && cookie)
        manager->unadvise(cookie);
    cookie = 0;
    if (sink) {
        sink->detach();
        sink.reset();
    }
    if (manager) {
        manager->close();
        manager.reset();
    }
}

NetworkState::NetworkState()
    : QObject(*new NetworkStatePrivate, nullptr)
{
}

// Checked on the system's callback thread: the guard answers invalid once destruction begins.
NetworkState::~NetworkState()
{
    tvc_object_mark_dying(this);
}

NetworkState *NetworkState::instance()
{
    static NetworkState state;
    return &state;
}

bool NetworkState::isAvailable() const
{
    Q_D(const NetworkState);
    return d->state.load() == NetworkStatePrivate::Connected;
}

namespace detail {

bool networkStateStart()
{
    NetworkStatePrivate *d = NetworkStatePrivate::get(NetworkState::instance());
    if (d->start())
        return true;
    d->stop();
    // No watcher, so no answer: a state left from an earlier start must not claim a connection.
    d->state.store(NetworkStatePrivate::NotReported);
    return false;
}

void networkStateStop()
{
    NetworkStatePrivate::get(NetworkState::instance())->stop();
}

} // namespace detail

} // namespace tvc
