#pragma once
// The rules of the capture settings that need no device: the render-only keys and the restart
// comparison, encoded device ids, capability matching, the buffering default and the names of
// the format codes.

#include "DeviceConfig.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace capture {

// "deactivate_when_not_showing", "color_space", "color_range", "video_delay", "video_delay_ms".
const std::vector<std::string> &RenderOnlyKeys();

// True when anything but the render-only keys changed (always for a null old value).
bool SettingsNeedRestart(const nlohmann::json &oldSettings, const nlohmann::json &newSettings);

// The device id text of DeviceIdText.h as wide name and path; empty when rejected.
std::optional<DShow::DeviceId> DecodeDeviceId(const std::string &text);
// The device of the list that the id text names (ids stored by older versions included); null
// when none.
const DShow::VideoDevice *FindVideoDevice(const std::vector<DShow::VideoDevice> &devices, const std::string &text);

struct CapsMatch {
    bool matched = false;      // the wanted interval lies within a fitting capability (±20)
    bool formatMatched = false; // some capability of that size fits the format
    int64_t bestInterval = INT64_MAX;
};
CapsMatch MatchVideoCaps(const DShow::VideoDevice &device, int width, int height,
                                                 DShow::VideoFormat format, int64_t wantedInterval);

bool IsBufferedByDefault(const DShow::VideoConfig &config);

std::string VideoFormatName(DShow::VideoFormat format);
std::string AudioFormatName(DShow::AudioFormat format);
// "Capture", "DirectSound", "WaveOut"; empty for other modes.
std::string AudioModeName(int mode);

// Colour space and range numbers of the sink from the settings' texts.
int ColorSpaceOf(const std::string &text, DShow::VideoFormat format);
int ColorRangeOf(const std::string &text);

} // namespace capture
