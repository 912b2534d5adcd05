#include "FilterTypeList.h"

#include <obs.hpp>

#include <algorithm>
#include <cstring>

namespace {

const std::vector<FilterTypeGroup> &fixedGroups()
{
    static const std::vector<FilterTypeGroup> groups{
        {{"noise_gate_filter", "Filter.tooptip.noise.gate"},
         {"noise_suppress_filter", "Filter.tooptip.noise.suppression"},
         {"compressor_filter", "Filter.tooptip.compressor"},
         {"limiter_filter", "Filter.tooptip.limiter"},
         {"expander_filter", "Filter.tooptip.expander"},
         {"gain_filter", "Filter.tooptip.gain"},
         {"invert_polarity_filter", "Filter.tooptip.invert.polarity"},
         {"async_delay_filter", "Filter.tooptip.video.delay"},
         {"vst_filter", "Filter.tooptip.vst.plugin"}},
        {{"chroma_key_filter", "Filter.tooptip.chromakey"},
         {"color_key_filter", "Filter.tooptip.colorkey"},
         {"luma_key_filter", "Filter.tooptip.lumakey"},
         {"clut_filter", "Filter.tooptip.colorfilter"},
         {"color_filter", "Filter.tooptip.colorcorrection"},
         {"sharpness_filter", "Filter.tooptip.sharpen"},
         {"scale_filter", "Filter.tooptip.scale.aspectradio"},
         {"crop_filter", "Filter.tooptip.corp.pad"},
         {"scroll_filter", "Filter.tooptip.scroll"},
         {"mask_filter", "Filter.tooptip.image.mask"},
         {"gpu_delay", "Filter.tooptip.render.delay"},
         {"premultiplied_alpha_filter", "Ndi.Filter.FixAlphaBlending.ToolTip"}},
    };
    return groups;
}

// Only the video, audio and asynchronous bits decide: a stock colour-space bit such as
// OBS_SOURCE_SRGB says nothing about whether a filter applies to a source.
constexpr uint32_t kKindFlags = OBS_SOURCE_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC;

bool fitsSource(uint32_t typeFlags, uint32_t sourceFlags)
{
    uint32_t required = typeFlags & kKindFlags;
    const bool audioOnly = (required & OBS_SOURCE_AUDIO) && !(required & OBS_SOURCE_VIDEO);
    if (audioOnly) {
        required &= ~uint32_t(OBS_SOURCE_ASYNC);
    }
    return (required & sourceFlags) == required;
}

bool fitsMenu(uint32_t typeFlags, uint32_t sourceFlags, bool asynchronous)
{
    const bool audioOrAsync = typeFlags & (OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC);
    if (!asynchronous) {
        return !audioOrAsync;
    }
    if (!audioOrAsync || !(sourceFlags & (OBS_SOURCE_AUDIO | OBS_SOURCE_ASYNC))) {
        return false;
    }
    return !(typeFlags & OBS_SOURCE_VIDEO) || (sourceFlags & OBS_SOURCE_VIDEO);
}

// Filter ids compare unversioned: "chroma_key_filter_v2" holds the place of "chroma_key_filter".
std::string unversioned(const std::string &id)
{
    const size_t mark = id.rfind("_v");
    if (mark == std::string::npos || mark + 2 >= id.size())
        return id;
    for (size_t i = mark + 2; i < id.size(); ++i) {
        if (id[i] < '0' || id[i] > '9')
            return id;
    }
    return id.substr(0, mark);
}

} // namespace

void GetFilterTypeList(QWidget *, bool asynchronous, uint32_t sourceFlags, std::vector<FilterTypeGroup> &groups,
                       std::vector<std::string> &others)
{
    groups.clear();
    others.clear();
    std::vector<std::string> present;
    const char *id = nullptr;
    for (size_t index = 0; obs_enum_filter_types(index, &id); ++index) {
        const uint32_t caps = obs_get_source_output_flags(id);
        if ((caps & (OBS_SOURCE_DEPRECATED | OBS_SOURCE_CAP_DISABLED)) ||
            std::strcmp(id, "noise_suppress_filter_rnnoise") == 0 || !fitsSource(caps, sourceFlags)) {
            continue;
        }
        bool grouped = false;
        for (const FilterTypeGroup &group : fixedGroups()) {
            for (const auto &entry : group) {
                grouped = grouped || entry.first == unversioned(id);
            }
        }
        if (grouped) {
            present.emplace_back(id);
        } else if (fitsMenu(caps, sourceFlags, asynchronous)) {
            others.emplace_back(id);
        }
    }
    for (const FilterTypeGroup &group : fixedGroups()) {
        FilterTypeGroup kept;
        for (const auto &entry : group) {
            const auto found = std::find_if(present.begin(), present.end(),
                                            [&entry](const std::string &id) { return unversioned(id) == entry.first; });
            if (found != present.end() &&
                fitsMenu(obs_get_source_output_flags(found->c_str()), sourceFlags, asynchronous)) {
                kept.emplace_back(*found, entry.second);
            }
        }
        if (!kept.empty()) {
            groups.push_back(kept);
        }
    }
}
