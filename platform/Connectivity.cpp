/*
 * Works out per-family connectivity from the interface addresses and the default routes in /proc,
 * and tells a handler when the result changes. A watcher opens a route netlink socket and joins
 * its groups; any message there only triggers a fresh computation, whose result is compared with
 * the last one reported. Each setup step checks that the one before it succeeded. Test injection
 * is process-wide state behind one mutex: it can replace the computed value, make a step fail
 * once, and post a value to the advised watchers.
 */
#include "Connectivity.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tvc::platform {

namespace {

// Route flags of /proc/net/route and /proc/net/ipv6_route.
constexpr unsigned long RouteUp = 0x0001;
// Set on routes that refuse traffic, so a default route carrying it does not count as a way out.
constexpr unsigned long RouteReject = 0x0200;

// Sizes the failure table, so QueryStep has to stay the last value of the enum.
constexpr int StepCount = ConnectivityWatcher::QueryStep + 1;

// Shared by all watchers of the process. The mutex guards every member, and advised holds plain
// pointers that unadvise() removes before the notifier goes away.
struct Injection {
    std::mutex mutex;
    std::optional<quint32> connectivity;
    std::array<int, StepCount> failures{};
    std::set<ConnectivityWatcherPrivate *> advised;
};

Injection &injection()
{
    // Never destroyed: a watcher still advised when the process exits unadvises from another
    // library's static destructor, which may run after this one would have.
    static Injection *instance = new Injection;
    return *instance;
}

// The code a test asked this step to fail with, once; 0 when none.
int takeFailure(ConnectivityWatcher::Step step)
{
    Injection &inj = injection();
    const std::lock_guard<std::mutex> lock(inj.mutex);
    // Reading the code also clears it, so a requested failure hits one run of the step and the
    // next run proceeds normally.
    return std::exchange(inj.failures[step], 0);
}

// Both flags may be set, as one interface can carry several addresses of a family; familyFlags()
// then lets global win.
struct FamilyState {
    bool global = false;
    bool linkLocal = false;
};

struct InterfaceState {
    FamilyState v4;
    FamilyState v6;
};

QList<QByteArray> fields(const QByteArray &line)
{
    // The columns are padded with runs of blanks or tabs; simplified() folds each run into one
    // space, so the split gives no empty columns in between.
    return line.simplified().split(' ');
}

// Interfaces that hold an active default route of the family.
std::set<std::string> defaultRouteInterfaces(bool ipv6)
{
    std::set<std::string> result;
    QFile file(ipv6 ? QStringLiteral("/proc/net/ipv6_route") : QStringLiteral("/proc/net/route"));
    // Without the table no default route is known, so the family can reach local network at best.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    // /proc files report no size, so atEnd() cannot be trusted: read up to the end at once.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Only the IPv4 table starts with a line of column titles; the first IPv6 line is already a
    // route.
    bool header = !ipv6;
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = fields(line);
        if (std::exchange(header, false))
            continue;
        bool ok = false;
        if (ipv6) {
            // dest plen src splen nexthop metric refcnt use flags iface
            if (f.size() < 10 || f[0] != QByteArray(32, '0') || f[1] != "00")
                continue;
            const unsigned long flags = f[8].toULong(&ok, 16);
            if (ok && (flags & RouteUp) && !(flags & RouteReject))
                result.insert(f[9].toStdString());
        } else {
            // iface dest gateway flags refcnt use metric mask ...
            if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000")
                continue;
            // The flags are hexadecimal: 0003 has the up bit and passes, while 0201 is up but
            // rejecting and is left out.
            const unsigned long flags = f[3].toULong(&ok, 16);
            if (ok && (flags & RouteUp) && !(flags & RouteReject))
                result.insert(f[0].toStdString());
        }
    }
    return result;
}

// Reduces all interfaces to one flag for the family, the best that any of them reaches. With a
// global address on two interfaces and a default route through one of them, the answer is
// internet, not local network.
quint32 familyFlags(const std::map<std::string, InterfaceState> &interfaces, bool ipv6)
{
    const std::set<std::string> defaults = defaultRouteInterfaces(ipv6);
    bool internet = false, local = false, subnet = false;
    for (const auto &[name, state] : interfaces) {
        const FamilyState &fam = ipv6 ? state.v6 : state.v4;
        // The route has to leave through the interface that has the address; a default route on
        // another interface does not raise this one.
        if (fam.global && defaults.count(name))
            internet = true;
        else if (fam.global)
            local = true;
        else if (fam.linkLocal)
            subnet = true;
    }
    if (internet)
        return ipv6 ? ConnectivityIpv6Internet : ConnectivityIpv4Internet;
    if (local)
        return ipv6 ? ConnectivityIpv6LocalNetwork : ConnectivityIpv4LocalNetwork;
    if (subnet)
        return ipv6 ? ConnectivityIpv6Subnet : ConnectivityIpv4Subnet;
    // Some interface is up but none has a usable address of this family, which differs from having
    // no interface at all.
    if (!interfaces.empty())
        return ipv6 ? ConnectivityIpv6NoTraffic : ConnectivityIpv4NoTraffic;
    return ConnectivityDisconnected;
}

int systemConnectivity(quint32 *connectivity)
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return errno;

    // Only interfaces that are up, running and not loopback count.
    std::map<std::string, InterfaceState> interfaces;
    for (const ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        const unsigned flags = ifa->ifa_flags;
        if (!ifa->ifa_name || !(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK))
            continue;
        // The entry is made before the address is looked at, so an interface without a usable
        // address still counts towards the no-traffic result.
        InterfaceState &state = interfaces[ifa->ifa_name];
        if (!ifa->ifa_addr)
            continue;
        if (ifa->ifa_addr->sa_family == AF_INET) {
            const auto *in = reinterpret_cast<const sockaddr_in *>(ifa->ifa_addr);
            // Converted to host order so that the first octet is in the top byte for the tests
            // below.
            const quint32 addr = ntohl(in->sin_addr.s_addr);
            if (addr == 0 || (addr >> 24) == 127)
                continue;
            // 0xA9FE0307 masks to 0xA9FE0000 and counts as link-local; 0xC0A80105 masks to
            // 0xC0A80000 and counts as global.
            if ((addr & 0xFFFF0000u) == 0xA9FE0000u) // 169.254.0.0/16
                state.v4.linkLocal = true;
            else
                state.v4.global = true;
        } else if (ifa->ifa_addr->sa_family == AF_INET6) {
            const in6_addr &addr = reinterpret_cast<const sockaddr_in6 *>(ifa->ifa_addr)->sin6_addr;
            if (IN6_IS_ADDR_UNSPECIFIED(&addr) || IN6_IS_ADDR_LOOPBACK(&addr)
                || IN6_IS_ADDR_MULTICAST(&addr) || IN6_IS_ADDR_V4MAPPED(&addr))
                continue;
            if (IN6_IS_ADDR_LINKLOCAL(&addr))
                state.v6.linkLocal = true;
            else
                state.v6.global = true;
        }
    }
    freeifaddrs(list);

    *connectivity = familyFlags(interfaces, false) | familyFlags(interfaces, true);
    return 0;
}

} // namespace

int queryConnectivity(quint32 *connectivity)
{
    if (!connectivity)
        return EINVAL;
    {
        // The lock is held only for this block, so the slower system query does not keep other
        // threads from the hooks.
        Injection &inj = injection();
        const std::lock_guard<std::mutex> lock(inj.mutex);
        if (inj.connectivity) {
            *connectivity = *inj.connectivity;
            return 0;
        }
    }
    return systemConnectivity(connectivity);
}

// The watcher's state. The notifier's slot and the injection list keep raw pointers to it, so
// unadvise() must run before it is destroyed; the watcher's destructor sees to that through
// close().
class ConnectivityWatcherPrivate {
public:
    int fd = -1;
    bool bound = false;
    bool subscribed = false;
    // Lives on the advising thread; queued deliveries use it as their context, so they are
    // dropped with it.
    QSocketNotifier *notifier = nullptr;
    ConnectivityWatcher::Handler handler;
    quint32 cookie = 0;
    // Empty until a query has succeeded, and an empty value differs from any result, so the first
    // successful query after that is reported.
    std::optional<quint32> lastReported;

    void report(quint32 connectivity)
    {
        // Stored before the handler runs: an unadvise() inside it clears this value, and a later
        // store would leave an old one for the next advise().
        lastReported = connectivity;
        // A copy: the handler may unadvise.
        const ConnectivityWatcher::Handler h = handler;
        if (h)
            h(connectivity);
    }

    void readEvents()
    {
        // Drain the socket; one change comes as several messages, one recomputation answers them.
        char buffer[8192];
        for (;;) {
            // The content of the messages is ignored; reading them only empties the queue so that
            // the notifier does not fire again for the same change.
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            break; // EAGAIN, or ENOBUFS after an overrun: recompute anyway
        }
        quint32 value = 0;
        // Many route messages leave the flags as they were, and those reach no handler. While a
        // value is injected this query returns it, so real changes stay silent too.
        if (queryConnectivity(&value) == 0 && lastReported != value)
            report(value);
    }
};

ConnectivityWatcher::ConnectivityWatcher()
    : d(std::make_unique<ConnectivityWatcherPrivate>())
{
}

ConnectivityWatcher::~ConnectivityWatcher()
{
    close();
}

int ConnectivityWatcher::open()
{
    if (const int code = takeFailure(OpenStep))
        return code;
    // A second open() keeps the existing socket rather than leaking it.
    if (d->fd >= 0)
        return 0;
    d->fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    return d->fd < 0 ? errno : 0;
}

int ConnectivityWatcher::bind()
{
    if (const int code = takeFailure(BindStep))
        return code;
    if (d->fd < 0)
        return EBADF;
    if (d->bound)
        return 0;
    // The port id stays 0, which lets the kernel assign a unique one; several watchers in the
    // process can therefore bind.
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    if (::bind(d->fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return errno;
    d->bound = true;
    return 0;
}

int ConnectivityWatcher::subscribe()
{
    if (const int code = takeFailure(SubscribeStep))
        return code;
    if (!d->bound)
        return EBADF;
    static const int groups[] = {RTNLGRP_LINK, RTNLGRP_IPV4_IFADDR, RTNLGRP_IPV6_IFADDR,
                                 RTNLGRP_IPV4_ROUTE, RTNLGRP_IPV6_ROUTE};
    // Each group needs its own call. If one fails, subscribed stays false and advise() refuses
    // until a full pass has succeeded.
    for (const int group : groups) {
        if (::setsockopt(d->fd, SOL_NETLINK, NETLINK_ADD_MEMBERSHIP, &group, sizeof group) != 0)
            return errno;
    }
    d->subscribed = true;
    return 0;
}

int ConnectivityWatcher::advise(Handler handler, quint32 *cookie)
{
    if (const int code = takeFailure(AdviseStep))
        return code;
    if (!d->subscribed)
        return EBADF;
    if (d->notifier)
        return EALREADY;
    if (!handler || !cookie || !QAbstractEventDispatcher::instance())
        return EINVAL;

    static std::atomic<quint32> lastCookie{0};
    // The counter is shared by all watchers and skips 0 when it wraps: after 4294967295 the
    // increment gives 0, so the next cookie is 1.
    quint32 next = ++lastCookie;
    if (next == 0)
        next = ++lastCookie;

    // Takes the present state as the baseline, so the first event is reported only if something
    // changed since. If the query fails, the baseline stays empty and the next good result is
    // reported.
    quint32 current = 0;
    if (queryConnectivity(&current) == 0)
        d->lastReported = current;
    d->handler = std::move(handler);
    d->cookie = next;
    // Created on the calling thread, whose event loop will run readEvents(). The handler is
    // already in place by then.
    d->notifier = new QSocketNotifier(d->fd, QSocketNotifier::Read);
    ConnectivityWatcherPrivate *p = d.get();
    QObject::connect(d->notifier, &QSocketNotifier::activated, d->notifier, [p] { p->readEvents(); });
    {
        // Registered last, since an injection from another thread may use the notifier as soon as
        // the lock is released.
        Injection &inj = injection();
        const std::lock_guard<std::mutex> lock(inj.mutex);
        inj.advised.insert(p);
    }
    *cookie = next;
    return 0;
}

int ConnectivityWatcher::unadvise(quint32 cookie)
{
    // Also the answer to a second unadvise(), as the first one removed the notifier.
    if (!d->notifier || cookie == 0 || cookie != d->cookie)
        return EINVAL;
    {
        // After this no injection posts to the notifier; deleting it drops what is queued.
        Injection &inj = injection();
        const std::lock_guard<std::mutex> lock(inj.mutex);
        inj.advised.erase(d.get());
    }
    delete d->notifier;
    d->notifier = nullptr;
    d->handler = nullptr;
    d->cookie = 0;
    d->lastReported.reset();
    return 0;
}

void ConnectivityWatcher::close()
{
    // The notifier goes before the descriptor is closed, so it does not watch a number the system
    // may hand out again.
    if (d->notifier)
        unadvise(d->cookie);
    if (d->fd >= 0)
        ::close(d->fd);
    // Back to the initial state, from which open() can start the sequence again.
    d->fd = -1;
    d->bound = false;
    d->subscribed = false;
}

int ConnectivityWatcher::connectivity(quint32 *connectivity) const
{
    if (const int code = takeFailure(QueryStep))
        return code;
    return queryConnectivity(connectivity);
}

void ConnectivityWatcher::injectConnectivity(quint32 connectivity)
{
    Injection &inj = injection();
    const std::lock_guard<std::mutex> lock(inj.mutex);
    inj.connectivity = connectivity;
    // The lock is held while posting, and unadvise() takes it before deleting a notifier, so each
    // notifier here is alive. The handlers run later from their own event loops, without this
    // lock, and may call the hooks themselves.
    for (ConnectivityWatcherPrivate *p : inj.advised) {
        QMetaObject::invokeMethod(
            p->notifier, [p, connectivity] { p->report(connectivity); }, Qt::QueuedConnection);
    }
}

void ConnectivityWatcher::clearInjectedConnectivity()
{
    Injection &inj = injection();
    const std::lock_guard<std::mutex> lock(inj.mutex);
    // Nothing is delivered here; the next route message compares the real value with the last
    // reported one.
    inj.connectivity.reset();
}

void ConnectivityWatcher::failNextStep(Step step, int code)
{
    // The step indexes the failure table, so values outside it are ignored. A code of 0 cancels a
    // pending failure.
    if (step < 0 || step >= StepCount)
        return;
    Injection &inj = injection();
    const std::lock_guard<std::mutex> lock(inj.mutex);
    inj.failures[step] = code;
}

} // namespace tvc::platform
