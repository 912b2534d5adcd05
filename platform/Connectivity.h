#pragma once
// Watches the machine's network connectivity through the kernel's route socket and reports it
// as connectivity flags.

#include "tvcplatform_global.h"

#include <QtGlobal>

#include <functional>
#include <memory>

namespace tvc::platform {

// Connectivity flags; the values match those of the Windows network list manager.
enum ConnectivityFlag : quint32 {
    ConnectivityDisconnected = 0x0000,
    ConnectivityIpv4NoTraffic = 0x0001,
    ConnectivityIpv6NoTraffic = 0x0002,
    ConnectivityIpv4Subnet = 0x0010,
    ConnectivityIpv4LocalNetwork = 0x0020,
    ConnectivityIpv4Internet = 0x0040,
    ConnectivityIpv6Subnet = 0x0100,
    ConnectivityIpv6LocalNetwork = 0x0200,
    ConnectivityIpv6Internet = 0x0400,
};

// The connectivity of the machine now: per family, internet when an interface that is up,
// running and not loopback has a global address and the family has a default route through
// such an interface; local network with such an address but no default route; subnet with a
// link-local address only; no traffic with an interface but no address of that family.
// Returns 0 or an errno value; an injected value (see ConnectivityWatcher) takes precedence.
TVCPLATFORM_API int queryConnectivity(quint32 *connectivity);

class ConnectivityWatcherPrivate;

// One subscription to connectivity changes. Its steps run in this order on one thread, each
// returning 0 or an errno value: open(), bind(), subscribe(), advise(); unadvise() and close()
// undo them. The handler runs on the advising thread, whenever the flags change.
class TVCPLATFORM_API ConnectivityWatcher {
public:
    using Handler = std::function<void(quint32 connectivity)>;

    enum Step { OpenStep, BindStep, SubscribeStep, AdviseStep, QueryStep };

    ConnectivityWatcher();
    ~ConnectivityWatcher();
    ConnectivityWatcher(const ConnectivityWatcher &) = delete;
    ConnectivityWatcher &operator=(const ConnectivityWatcher &) = delete;

    // The route socket.
    int open();
    // Its address in the kernel.
    int bind();
    // Membership of the link, address and route groups.
    int subscribe();
    // Starts delivering changes to the handler on the calling thread, which must have an event
    // dispatcher (EINVAL otherwise); cookie receives a non-zero value for unadvise().
    int advise(Handler handler, quint32 *cookie);
    // Stops the deliveries; no handler call follows. Returns EINVAL for an unknown cookie.
    int unadvise(quint32 cookie);
    void close();

    // The current connectivity (queryConnectivity, with the QueryStep failure hook).
    int connectivity(quint32 *connectivity) const;

    // Test hooks. injectConnectivity makes the value the machine's connectivity, as if the
    // system had reported it, and delivers it to every advised watcher on its own thread (even
    // when the value is unchanged); clearInjectedConnectivity returns to the real value.
    // failNextStep makes the next run of that step, in any watcher, fail with the code.
    static void injectConnectivity(quint32 connectivity);
    static void clearInjectedConnectivity();
    static void failNextStep(Step step, int code);

private:
    std::unique_ptr<ConnectivityWatcherPrivate> d;
};

} // namespace tvc::platform
