#pragma once
// The private record of tvc::NetworkState: the connectivity watcher it holds while started and
// the last reported state.

#include "NetworkState.h"

#include <Connectivity.h>

#include <private/qobject_p.h>

#include <atomic>
#include <memory>

namespace tvc {

class NetworkStateSink;

class NetworkStatePrivate : public QObjectPrivate {
public:
    Q_DECLARE_PUBLIC(NetworkState)

    enum State { NotReported = 0, Connected = 1, Disconnected = 2 };

    NetworkStatePrivate();
    ~NetworkStatePrivate() override;

    static NetworkStatePrivate *get(NetworkState *q) { return q->d_func(); }

    // False when a step failed; the caller then runs stop().
    bool start();
    void stop();

    // The watcher passes the manager, container, point and advise steps in turn; it is null
    // when not started.
    std::unique_ptr<platform::ConnectivityWatcher> manager;
    // Receives the watcher's events; it never outlives this record (detached at stop).
    std::shared_ptr<NetworkStateSink> sink;
    // Non-zero while advised.
    quint32 cookie = 0;
    // Written on the watcher's thread, read from any thread.
    std::atomic<int> state{NotReported};

private:
    void release();
};

} // namespace tvc
