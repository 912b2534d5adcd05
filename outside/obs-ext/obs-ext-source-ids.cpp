/*
 * Looks an id up by exact, case-sensitive comparison; the result is either a static string or the
 * caller's own pointer, so it must not be freed and may live only as long as the argument.
 */
#include "obs-ext-source-ids.h"

#include <cstring>

namespace {

const struct {
    const char *windows;
    const char *local;
} kSourceIds[] = {
    {"wasapi_input_capture", "pulse_input_capture"},
    {"wasapi_output_capture", "pulse_output_capture"},
    {"text_gdiplus", "text_ft2_source_v2"},
    {"text_gdiplus_v2", "text_ft2_source_v2"},
    {"window_capture", "xcomposite_input"},
    {"monitor_capture", "xshm_input"},
};

} // namespace

const char *tvc_linux_source_id(const char *id)
{
    if (!id)
        return id;
    for (const auto &entry : kSourceIds) {
        if (strcmp(entry.windows, id) == 0)
            return entry.local;
    }
    return id;
}
