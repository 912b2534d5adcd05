/*
 * Lists the monitors the X server reports and keeps that list current. tvc_enum_monitors reads
 * them over a connection from tvc_x11_open, and TVCMonitorList holds the last result behind its
 * own mutex. The watcher thread compares the server's state with what it last saw and only sets
 * g_displayChanged; check_display_change does the refresh later, on its caller's thread. The
 * connection helpers put one process-wide error handler in front of the previous one and record
 * errors per connection in g_xErrors, under g_xMutex.
 */
#include "monitor-info.h"

#include "tvc-module-frame.h"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

#include <util/platform.h>
#include <util/threading.h>

#include <poll.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace {

// ---- X connections whose errors are ours

std::mutex g_xMutex;
// An entry lives from tvc_x11_open to tvc_x11_close; its value is true while an error waits for
// tvc_x11_take_error.
std::map<Display *, bool> g_xErrors;
XErrorHandler g_previousHandler = nullptr;

// Xlib has one error handler for all connections of the process. The lock ends before the previous
// handler runs, so foreign code is not called with g_xMutex held.
int onXError(Display *display, XErrorEvent *event)
{
    {
        std::lock_guard<std::mutex> lock(g_xMutex);
        auto it = g_xErrors.find(display);
        if (it != g_xErrors.end()) {
            it->second = true;
            return 0;
        }
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

std::string atomName(Display *display, Atom atom)
{
    if (atom == None)
        return {};
    char *text = XGetAtomName(display, atom);
    std::string name = text ? text : "";
    if (text)
        XFree(text);
    return name;
}

std::string edidName(Display *display, RROutput output)
{
    // With True the atom is only looked up, not created: None means the server does not know the
    // property name at all.
    const Atom edid = XInternAtom(display, RR_PROPERTY_RANDR_EDID, True);
    if (edid == None)
        return {};
    unsigned char *data = nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    // The length counts 32-bit units, so 128 asks for up to 512 bytes.
    if (XRRGetOutputProperty(display, output, edid, 0, 128, False, False, AnyPropertyType, &type, &format, &count,
                             &after, &data) != Success)
        return {};
    // Only with format 8 does count mean bytes, which is what the parser takes as its size.
    std::string name = format == 8 ? tvc_edid_monitor_name(data, count) : std::string();
    if (data)
        XFree(data);
    return name;
}

// ---- display-change state

std::atomic<bool> g_displayChanged{false};
std::atomic<uint32_t> g_lastRefresh{0};

// wake is a pipe: the thread polls wake[0], and display_change_watch_stop writes to wake[1].
struct Watcher {
    std::thread thread;
    int wake[2] = {-1, -1};
};
std::mutex g_watcherMutex;
Watcher *g_watcher = nullptr;

// What tells one monitor set from another.
std::string signatureOf(const std::vector<TVCMonitorInfo> &monitors)
{
    std::string signature;
    for (const TVCMonitorInfo &m : monitors) {
        // At most 105 characters go in: 20 for the handle, 11 for each of seven ints, and 8
        // separators. List order counts as well, since the lines are joined in that order.
        char line[160];
        snprintf(line, sizeof line, "%llu %d %d %d %d %d %d %d;", static_cast<unsigned long long>(m.handle),
                 m.is_primary, m.rotation, m.output, m.left, m.top, m.width, m.height);
        signature += line;
    }
    return signature;
}

void watch(int wakeFd)
{
    os_set_thread_name("TVCMonitorList::watch");
    Display *display = tvc_x11_open();
    if (!display)
        return;
    int eventBase = 0, errorBase = 0;
    const bool randr = XRRQueryExtension(display, &eventBase, &errorBase);
    if (randr)
        XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
    XFlush(display);
    // Against the list the studio holds, not this thread's first look: a monitor set between the
    // list's reading and this thread's start is a change too.
    std::string signature = signatureOf(TVCMonitorList::instance().get_all());
    for (;;) {
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // Xlib may already hold events in its own queue, where poll cannot see them, so the wait
        // is skipped when some are pending. revents then stays 0 and a stop is noticed in a later
        // round.
        const int ready = XPending(display) ? 1 : poll(fds, 2, 2000);
        if (fds[1].revents)
            break;
        bool changed = false;
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (randr && event.type == eventBase + RRScreenChangeNotify) {
                XRRUpdateConfiguration(&event);
                changed = true;
            }
        }
        if (ready == 0 || changed) {
            const std::string now = signatureOf(tvc_enum_monitors(display));
            changed = changed || now != signature;
            // Stored after an event too, or the next quiet round would report the same change
            // again.
            signature = now;
        }
        if (changed)
            display_change_mark();
    }
    tvc_x11_close(display);
}

} // namespace

Display *tvc_x11_open()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_xMutex);
    if (g_xErrors.empty()) {
        XErrorHandler previous = XSetErrorHandler(onXError);
        // The handler stays installed after the last connection closes, so a later first open can
        // get onXError back as the previous one. Saving that would make it call itself without
        // end.
        if (previous != onXError)
            g_previousHandler = previous;
    }
    g_xErrors[display] = false;
    return display;
}

void tvc_x11_close(Display *display)
{
    if (!display)
        return;
    // Closing still exchanges data with the server, and an error that arrives then must find its
    // entry, so the entry is erased afterwards.
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(g_xMutex);
    g_xErrors.erase(display);
}

bool tvc_x11_take_error(Display *display)
{
    std::lock_guard<std::mutex> lock(g_xMutex);
    auto it = g_xErrors.find(display);
    if (it == g_xErrors.end())
        return false;
    const bool failed = it->second;
    // Cleared on reading, so that one failed request is not blamed on the next step.
    it->second = false;
    return failed;
}

// Tests single bits, so reflection flags in the same mask do not matter: RR_Rotate_90 with
// RR_Reflect_X gives 90.
int rotation_degrees(unsigned int rotation)
{
    if (rotation & RR_Rotate_90)
        return 90;
    if (rotation & RR_Rotate_180)
        return 180;
    if (rotation & RR_Rotate_270)
        return 270;
    return 0;
}

int tvc_connector_hardware_id(const std::string &connector)
{
    // FNV-1a, folded to 31 bits; 0 is kept for "no id".
    uint32_t hash = 2166136261u;
    for (unsigned char c : connector) {
        hash ^= c;
        hash *= 16777619u;
    }
    // Dropping the top bit keeps the id positive in an int: "a" hashes to 3826002220 and becomes
    // 1678518572. Changing the hash changes the id of every connector.
    const int id = int(hash & 0x7fffffffu);
    return id ? id : 1;
}

std::string tvc_edid_monitor_name(const uint8_t *edid, size_t size)
{
    if (!edid || size < 128)
        return {};
    // Four 18-byte descriptors from byte 54; a display descriptor starts with 0 0 0, its tag at 3.
    for (size_t at = 54; at + 18 <= 126; at += 18) {
        const uint8_t *d = edid + at;
        // The loop visits offsets 54, 72, 90 and 108. Timing descriptors and other tags are passed
        // over, and the first name descriptor decides, even when its text is empty.
        if (d[0] || d[1] || d[2] || d[3] != 0xFC)
            continue;
        std::string name;
        // The text takes bytes 5 to 17, at most 13 characters; 0x0A ends a shorter one.
        for (size_t i = 5; i < 18 && d[i] != 0x0A; ++i)
            name += char(d[i]);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name;
    }
    return {};
}

std::vector<TVCMonitorInfo> tvc_enum_monitors(Display *display)
{
    std::vector<TVCMonitorInfo> monitors;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!display || !XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || major < 1 || (major == 1 && minor < 5))
        return monitors;
    const Window root = DefaultRootWindow(display);
    // The Current form returns what the server already knows without probing the outputs, which
    // suits a call the watcher repeats.
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    int count = 0;
    XRRMonitorInfo *list = XRRGetMonitors(display, root, True, &count);
    const int crtcs = resources ? resources->ncrtc : 0;
    int virtualIndex = 0;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo &m = list[i];
        TVCMonitorInfo info;
        info.handle = m.name;
        info.is_primary = m.primary;
        info.adapter = 0;
        info.left = m.x;
        info.top = m.y;
        info.width = m.width;
        info.height = m.height;
        std::string connector = atomName(display, m.name);
        info.name = connector;
        // A monitor may span several outputs; the first one stands for it in name, rotation and
        // CRTC index.
        XRROutputInfo *output = resources && m.noutput > 0 ? XRRGetOutputInfo(display, resources, m.outputs[0]) : nullptr;
        if (output) {
            connector.assign(output->name, size_t(output->nameLen));
            const std::string edid = edidName(display, m.outputs[0]);
            info.name = edid.empty() ? connector : edid;
            // The index in the resources, not the CRTC's XID, becomes the output number. An output
            // without a CRTC matches none and leaves it at -1.
            for (int c = 0; c < crtcs; ++c)
                if (resources->crtcs[c] == output->crtc)
                    info.output = c;
            if (XRRCrtcInfo *crtc = output->crtc ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr) {
                info.rotation = rotation_degrees(crtc->rotation);
                XRRFreeCrtcInfo(crtc);
            }
            XRRFreeOutputInfo(output);
        }
        // With 4 CRTCs, the first monitor without one gets 4 and the next gets 5, so these numbers
        // do not collide with CRTC indexes.
        if (info.output < 0)
            info.output = crtcs + virtualIndex++;
        info.hardware_id = tvc_connector_hardware_id(connector);
        monitors.push_back(info);
    }
    if (list)
        XRRFreeMonitors(list);
    if (resources)
        XRRFreeScreenResources(resources);
    // Stable, so the other monitors keep the server's order and their positions, which find uses
    // as index, do not shuffle between refreshes.
    std::stable_partition(monitors.begin(), monitors.end(), [](const TVCMonitorInfo &m) { return m.is_primary; });
    return monitors;
}

TVCMonitorList &TVCMonitorList::instance()
{
    static TVCMonitorList list;
    return list;
}

// The first use of instance() therefore already finds a filled list, at the cost of an X round
// trip on that thread.
TVCMonitorList::TVCMonitorList()
{
    refresh(true);
}

void TVCMonitorList::refresh(bool log)
{
    Display *display = tvc_x11_open();
    std::vector<TVCMonitorInfo> monitors = tvc_enum_monitors(display);
    tvc_x11_close(display);
    // Locked only after the server was asked, so readers do not wait for X. If no connection could
    // be opened, the list becomes empty.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitors = std::move(monitors);
    if (!log)
        return;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "------------------- monitor list count : %d --------------------",
                   int(m_monitors.size()));
    for (const TVCMonitorInfo &m : m_monitors)
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "Monitor detail. [%s] %dx%d is_primary:%d hardware_id:%d adapter:%d output:%d",
                       m.name.empty() ? "no name" : m.name.c_str(), m.width, m.height, m.is_primary, m.hardware_id,
                       m.adapter, m.output);
}

bool TVCMonitorList::find(int index, int hardware_id, TVCMonitorInfo &out) const
{
    // On a miss the caller is left with adapter and output at -1, for which the duplicator pool
    // gives no worker.
    out = TVCMonitorInfo();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (hardware_id > 0) {
        for (const TVCMonitorInfo &m : m_monitors)
            if (m.hardware_id == hardware_id) {
                out = m;
                return true;
            }
    }
    if (index >= 0 && size_t(index) < m_monitors.size()) {
        out = m_monitors[size_t(index)];
        return true;
    }
    return false;
}

std::vector<TVCMonitorInfo> TVCMonitorList::get_all() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_monitors;
}

void TVCMonitorList::set_all(std::vector<TVCMonitorInfo> monitors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_monitors = std::move(monitors);
}

uint32_t tvc_tick_count()
{
    return uint32_t(os_gettime_ns() / 1000000);
}

void display_change_mark()
{
    g_displayChanged = true;
}

void check_display_change()
{
    const uint32_t now = tvc_tick_count();
    // The flag stays set while the interval runs, so an early change is delayed, not dropped. The
    // unsigned difference survives a wrap of the counter: last 4294966296 and now 1000 give 2000.
    if (!g_displayChanged || now - g_lastRefresh.load() < 2000)
        return;
    // Cleared before the list is read: a change marked during the refresh stays for the next one.
    g_displayChanged = false;
    g_lastRefresh = now;
    TVCMonitorList::instance().refresh(true);
}

bool display_change_watch_start()
{
    std::lock_guard<std::mutex> lock(g_watcherMutex);
    if (g_watcher)
        return true;
    auto *watcher = new Watcher;
    if (pipe(watcher->wake) != 0) {
        delete watcher;
        return false;
    }
    watcher->thread = std::thread(watch, watcher->wake[0]);
    g_watcher = watcher;
    return true;
}

void display_change_watch_stop()
{
    std::lock_guard<std::mutex> lock(g_watcherMutex);
    if (!g_watcher)
        return;
    const char stop = 1;
    if (write(g_watcher->wake[1], &stop, 1) != 1) {
        // A full pipe already wakes the thread.
    }
    // The join runs under g_watcherMutex, so watch must never take that lock. The pipe is closed
    // only afterwards, as the thread polls it until it ends.
    g_watcher->thread.join();
    close(g_watcher->wake[0]);
    close(g_watcher->wake[1]);
    delete g_watcher;
    g_watcher = nullptr;
}

uint32_t system_version()
{
    utsname name = {};
    if (uname(&name) != 0)
        return 0;
    unsigned major = 0, minor = 0;
    if (sscanf(name.release, "%u.%u", &major, &minor) != 2)
        return 0;
    // Release 5.15 gives 1295, and a larger version compares larger as long as the minor number
    // fits in 8 bits.
    return (major << 8) | (minor & 0xff);
}

bool is_win8_or_later()
{
    // Asked once per process: the first answer stays, including false when the display could not
    // be opened.
    static const bool fast = [] {
        Display *display = tvc_x11_open();
        if (!display)
            return false;
        const bool shm = XShmQueryExtension(display);
        tvc_x11_close(display);
        return shm;
    }();
    return fast;
}
