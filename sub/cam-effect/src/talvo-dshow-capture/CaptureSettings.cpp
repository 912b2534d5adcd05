#include "CaptureSettings.h"

#include "DeviceIdText.h"
#include "MediaType.h"
#include "Text.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace capture {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

nlohmann::json WithoutRenderKeys(const nlohmann::json &settings)
{
    nlohmann::json copy = settings;
    if (copy.is_object()) {
        for (const std::string &key : RenderOnlyKeys())
            copy.erase(key);
    }
    return copy;
}

} // namespace

const std::vector<std::string> &RenderOnlyKeys()
{
    static const std::vector<std::string> keys = {"deactivate_when_not_showing", "color_space", "color_range",
                                                  "video_delay", "video_delay_ms"};
    return keys;
}

bool SettingsNeedRestart(const nlohmann::json &oldSettings, const nlohmann::json &newSettings)
{
    if (oldSettings.is_null())
        return true;
    const nlohmann::json oldCopy = WithoutRenderKeys(oldSettings);
    const nlohmann::json newCopy = WithoutRenderKeys(newSettings);
    if (!oldCopy.is_object() || !newCopy.is_object())
        return oldCopy != newCopy;
    if (oldCopy.size() != newCopy.size())
        return true;
    for (const auto &[key, value] : oldCopy.items()) {
        const auto it = newCopy.find(key);
        if (it == newCopy.end() || *it != value)
            return true;
    }
    return false;
}

std::optional<DShow::DeviceId> DecodeDeviceId(const std::string &text)
{
    std::string name, path;
    if (!DShow::DecodeDeviceId(text, name, path))
        return std::nullopt;
    DShow::DeviceId id;
    id.name = DShow::FromUtf8(name);
    id.path = DShow::FromUtf8(path);
    return id;
}

const DShow::VideoDevice *FindVideoDevice(const std::vector<DShow::VideoDevice> &devices, const std::string &text)
{
    const auto found = DShow::FindDeviceById(
        devices.begin(), devices.end(), text, [](const DShow::VideoDevice &d) { return DShow::ToUtf8(d.name); },
        [](const DShow::VideoDevice &d) { return DShow::ToUtf8(d.path); });
    return found == devices.end() ? nullptr : &*found;
}

CapsMatch MatchVideoCaps(const DShow::VideoDevice &device, int width, int height, DShow::VideoFormat format,
                         int64_t wantedInterval)
{
    CapsMatch result;
    const auto distance = [](int64_t a, int64_t b) {
        // Wide enough for the INT64_MAX start.
        const __int128 d = __int128(a) - __int128(b);
        return d < 0 ? -d : d;
    };
    for (const DShow::VideoCaps &caps : device.caps) {
        if (width < caps.minCX || width > caps.maxCX || height < caps.minCY || height > caps.maxCY)
            continue;
        if (format != DShow::VideoFormat::Any && caps.format != DShow::VideoFormat::Any && caps.format != format)
            continue;
        result.formatMatched = true;
        int64_t candidate = wantedInterval;
        if (candidate < caps.minInterval)
            candidate = caps.minInterval;
        else if (candidate > caps.maxInterval)
            candidate = caps.maxInterval;
        if (distance(wantedInterval, candidate) < distance(wantedInterval, result.bestInterval))
            result.bestInterval = candidate;
        if (wantedInterval == 0 || wantedInterval == -1 ||
            (wantedInterval >= caps.minInterval - 20 && wantedInterval <= caps.maxInterval + 20))
            result.matched = true;
    }
    return result;
}

bool IsBufferedByDefault(const DShow::VideoConfig &config)
{
    if (int(config.format) > 400)
        return true;
    const std::u16string name = DShow::AsciiLower(config.name);
    return (DShow::Contains(name, u"elgato") && DShow::Contains(name, u"facecam")) ||
           DShow::Contains(name, u"stream engine");
}

std::string VideoFormatName(DShow::VideoFormat format)
{
    // The device layer names more formats than the capture's table of 13 does.
    static const std::set<int> named = {0, 100, 101, 200, 201, 202, 203, 300, 301, 302, 303, 400, 401};
    if (named.count(int(format)))
        return DShow::VideoFormatName(format);
    return "UNKNOWN_FORMAT(" + std::to_string(int(format)) + ")";
}

std::string AudioFormatName(DShow::AudioFormat format)
{
    const char *name = DShow::AudioFormatName(format);
    return name ? std::string(name) : std::to_string(int(format));
}

std::string AudioModeName(int mode)
{
    switch (mode) {
    case 0: return "Capture";
    case 1: return "DirectSound";
    case 2: return "WaveOut";
    default: return std::string();
    }
}

int ColorSpaceOf(const std::string &text, DShow::VideoFormat format)
{
    const std::string lower = Lower(text);
    if (lower == "709")
        return 2;
    if (lower == "601")
        return 1;
    return format == DShow::VideoFormat::HDYC ? 2 : 1;
}

int ColorRangeOf(const std::string &text)
{
    const std::string lower = Lower(text);
    return lower == "full" ? 2 : lower == "partial" ? 1 : 0;
}

} // namespace capture
