#pragma once
// The source talvo_monitor_capture: one whole monitor, by the fast path (the shared workers), or by
// the plain capture when that delivers nothing. Windows Graphics Capture has no counterpart here:
// its method is never supported, its item is disabled, and choosing it falls back to the plain
// capture with one warning.

#include "monitor-cursor-gdi.h"
#include "monitor-duplicator-pool.h"
#include "monitor-info.h"

#include <obs.h>

#include <memory>
#include <mutex>

enum TVCMonitorMethod { TVC_METHOD_D3D11 = 1, TVC_METHOD_WGC = 2, TVC_METHOD_GDI = 3 };

const char *tvc_monitor_method_name(int method);
// The translation the drawing applies to a rotated frame of width × height before rotating it.
void tvc_rotation_offset(int rotation, int width, int height, float *x, float *y);

struct talvo_monitor_source {
    virtual ~talvo_monitor_source() = default;

    obs_source_t *source = nullptr;
    TVCMonitorInfo current;
    int monitor_id = 0;
    int monitor_index = -1;
    int method = TVC_METHOD_D3D11;
    int used_method = TVC_METHOD_D3D11;
    int reported_method = 0;
    bool capture_cursor = true;
    bool monitor_missing = false;
    uint32_t retry_tick = 0;
    std::shared_ptr<TVCDuplicatorInstance> duplicator;
    std::shared_ptr<TVCGdiCapture> gdi;
    std::shared_ptr<TVCCursorCapture> cursor;
    bool method_warned = false;
    bool wgc_failed = false;
    bool wgc_supported = false;

    // Settings the properties view applied off the video thread, taken by the next tick.
    std::mutex pending_mutex;
    obs_data_t *pending = nullptr;
};

void register_talvo_monitor_source();
