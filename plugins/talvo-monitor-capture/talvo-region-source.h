#pragma once
// The source talvo_region_source: a rectangle of the virtual desktop, composed on the GPU from the
// shared workers, one piece per monitor, or by the plain capture for at least 2000 ms after a
// composition failed. Its capture-valid flag tells whether the rectangle lies on any monitor.

#include "monitor-cursor-gdi.h"
#include "monitor-info.h"

#include <obs.h>

#include <vector>

struct TVCRegionPiece {
    int hardware_id = 0;
    int rotation = 0;
    int adapter = -1;
    int output = -1;
    // In the monitor's own coordinates (right and bottom exclusive).
    int source_left = 0, source_top = 0, source_right = 0, source_bottom = 0;
    // In the region's coordinates.
    int dest_left = 0, dest_top = 0, dest_right = 0, dest_bottom = 0;
};

// As for whole monitors (monitor-info.h): grabs of the root need no turn.
inline int tvc_grab_rotation(const TVCRegionPiece &)
{
    return 0;
}

// The parts of the rectangle on each monitor, in list order.
std::vector<TVCRegionPiece> tvc_split_region(const std::vector<TVCMonitorInfo> &monitors, int left, int top,
                                             int width, int height);
// The size of a frame of fw × fh turned by the rotation.
void tvc_rotated_size(int rotation, int fw, int fh, int *tw, int *th);

struct talvo_region_gpu {
    virtual ~talvo_region_gpu();
    bool try_compose(const std::vector<TVCRegionPiece> &pieces, int width, int height);
    bool create_output_texture(int width, int height);
    bool compose(const std::vector<TVCRegionPiece> &pieces);
    gs_texture_t *create_rotate_texture(gs_texture_t *frame, int rotation);
    void destroy_textures();

    obs_source_t *source = nullptr;
    uint32_t retry_tick = 0;
    gs_texrender_t *output = nullptr;
    gs_texrender_t *rotation = nullptr;
    int output_width = 0;
    int output_height = 0;
    bool composed = false;
};

struct talvo_region_source {
    virtual ~talvo_region_source() = default;

    obs_source_t *source = nullptr;
    int left = 0, top = 0, width = 0, height = 0;
    bool capture_cursor = true;
    TVCGdiCapture gdi;
    talvo_region_gpu gpu;
    TVCCursorCapture cursor;
    int capture_type = 0; // 0 none yet, 1 plain, 2 GPU
};

void register_talvo_region_source();
