/*
 * Moves a filter by several rows and cuts a file name out of a path. The move enumerates the
 * source's filters once to learn the filter's row and the row count, clamps the wanted row to the
 * list, then repeats the single-step stock move for the distance left. No state is kept between
 * calls.
 */
#include "obs-ext-filterlist.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

struct FilterRow {
    obs_source_t *filter = nullptr;
    // Stays -1 when the enumeration does not meet the filter, which ends the move early.
    int row = -1;
    int index = 0;
    int count = 0;
};

void findRow(obs_source_t *, obs_source_t *filter, void *param)
{
    auto *row = static_cast<FilterRow *>(param);
    if (filter == row->filter) {
        row->row = row->index;
    }
    ++row->index;
    ++row->count;
}

} // namespace

void obs_source_filter_set_order_by_index(obs_source_t *source, obs_source_t *filter, int offset)
{
    if (!source || !filter || offset == 0) {
        return;
    }
    FilterRow row;
    row.filter = filter;
    obs_source_enum_filters(source, findRow, &row);
    if (row.row < 0) {
        return;
    }
    // Stock "up" moves a filter towards the first row of the enumeration.
    const int target = offset < 0 ? (row.row + offset < 0 ? 0 : row.row + offset)
                                  : (row.row + offset >= row.count ? row.count - 1 : row.row + offset);
    // With 5 rows, row 3 and offset 4 the target is clamped to 4, so one step down follows; row 0
    // with offset -2 gives no step.
    const obs_order_movement movement = target < row.row ? OBS_ORDER_MOVE_UP : OBS_ORDER_MOVE_DOWN;
    for (int steps = std::abs(target - row.row); steps > 0; --steps) {
        obs_source_filter_set_order(source, filter, movement);
    }
}

const char *obs_get_external_module_display_name(const char *id)
{
    (void)id;
    return nullptr;
}

void os_extract_file_name(const char *path, char *name, size_t size)
{
    if (!name || size == 0) {
        return;
    }
    const char *start = path ? std::strrchr(path, '/') : nullptr;
    start = start ? start + 1 : (path ? path : "");
    // One byte is kept for the terminator: "clip.mp4" with size 5 becomes "clip".
    const size_t length = std::min(std::strlen(start), size - 1);
    std::memcpy(name, start, length);
    name[length] = '\0';
}
