#pragma once
// The process-wide monitor list of talvo-monitor-capture on X11 (RandR 1.5 monitors, primary
// first), the display-change tracking that refreshes it, and the facts of the system the sources
// ask before they use the fast path.
//
// Linux forms: `handle` is the RandR monitor's name atom; `name` comes from the output's EDID,
// else the output's name, else (a monitor without output) the monitor's name; `hardware_id` is a
// positive 31-bit number made from the connector name (the output's, else the monitor's), so it
// holds across restarts and reordering; `rotation` is the CRTC's; `adapter` is 0 (one X screen)
// and `output` the CRTC index, or, for a monitor without a CRTC, its place after the CRTCs.

#include <X11/Xlib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct TVCMonitorInfo {
    uint64_t handle = 0;
    std::string name;
    bool is_primary = false;
    int rotation = 0;
    int hardware_id = 0;
    int adapter = -1;
    int output = -1;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class TVCMonitorList {
public:
    static TVCMonitorList &instance();
    virtual ~TVCMonitorList() = default;

    // Rebuilds the list from the X server; with log, the list goes to the log.
    void refresh(bool log);
    // By hardware id when it is above 0 and found, else by position; out is reset first.
    bool find(int index, int hardware_id, TVCMonitorInfo &out) const;
    std::vector<TVCMonitorInfo> get_all() const;
    // The list as given, for tests of what reads it.
    void set_all(std::vector<TVCMonitorInfo> monitors);

private:
    TVCMonitorList();
    mutable std::mutex m_mutex;
    std::vector<TVCMonitorInfo> m_monitors;
};

// The monitors of the display's default screen, primary first. Empty without RandR 1.5.
std::vector<TVCMonitorInfo> tvc_enum_monitors(Display *display);

// RandR's rotation bits to degrees (0, 90, 180, 270).
int rotation_degrees(unsigned int rotation);
// The turn a grab of the monitor needs to stand upright: 0 here, as the X server keeps the root
// window in desktop orientation and rotates only at scan-out. The sources' rotation steps take
// this, not `rotation`.
inline int tvc_grab_rotation(const TVCMonitorInfo &)
{
    return 0;
}
// The stable id of a connector name: positive, below 2^31.
int tvc_connector_hardware_id(const std::string &connector);
// The monitor name descriptor (0xFC) of an EDID block; empty when it has none.
std::string tvc_edid_monitor_name(const uint8_t *edid, size_t size);

// Called first by every tick of both sources: a display change seen by the watcher refreshes the
// list (logged), at most once every 2000 ms.
void check_display_change();
// The watcher: a thread on its own X connection that marks RandR screen changes, and monitor
// sets that changed without one (RandR sends none for client-set monitors), checked every 2 s.
bool display_change_watch_start();
void display_change_watch_stop();
// Marks a display change as the watcher does (tests, and the watcher itself).
void display_change_mark();
// Milliseconds of the monotonic clock, 32 bits, as the tick counters compare them.
uint32_t tvc_tick_count();

// (major << 8) | minor of the running kernel; 0 when unknown.
uint32_t system_version();
// The fast path exists: the X server has MIT-SHM with shared pixmaps or images.
bool is_win8_or_later();

// X connections of the plug-in: an error on one of them is recorded for that connection and
// never ends the process; errors on other connections go to the handler that was there before.
Display *tvc_x11_open();
void tvc_x11_close(Display *display);
// Whether an error arrived on the connection since the last call (after XSync).
bool tvc_x11_take_error(Display *display);
