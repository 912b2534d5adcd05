/*
 * Turns stored settings and reported device capabilities into decisions: which listed device an id
 * names, whether a capability can serve a size, format and frame interval, and whether to buffer.
 * MatchCaps runs the capability tests, and ResolutionAvailable is a narrowed call of it. Device
 * ids are UTF-8 text while the device lists hold UTF-16, so the id functions convert at their
 * edge. Nothing here keeps state between calls, and intervals count units of 100 ns.
 */
#include "dshow-settings.h"

#include "DeviceIdText.h"
#include "Text.h"
#include "tvc-module-frame.h"

#include <obs.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace dshowinput {

using DShow::VideoFormat;

namespace {

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. from must not be empty, or the loop would not end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, and bytes of a UTF-8 name can be
    // negative as plain char, hence the unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Only the first argument's case is handled by Lower; the part searched for must be written in
// lower case.
bool Contains(const std::string &lowerText, const char *lowerPart)
{
    return lowerText.find(lowerPart) != std::string::npos;
}

// |a - b| without overflow for the full 64-bit range.
unsigned __int128 Distance(int64_t a, int64_t b)
{
    // With nearest still at INT64_MAX, an interval of -2 would already overflow a 64-bit
    // subtraction.
    const __int128 d = static_cast<__int128>(a) - static_cast<__int128>(b);
    return static_cast<unsigned __int128>(d < 0 ? -d : d);
}

} // namespace

std::string EncodeDeviceId(const std::u16string &name, const std::u16string &path)
{
    return DShow::EncodeDeviceId(DShow::ToUtf8(name), DShow::ToUtf8(path));
}

bool DecodeDeviceId(const std::string &id, std::u16string &name, std::u16string &path)
{
    std::string nameText, pathText;
    if (!DShow::DecodeDeviceId(id, nameText, pathText))
        return false;
    name = DShow::FromUtf8(nameText);
    // An empty path part leaves the caller's path as it was, so callers should pass in an empty
    // string.
    if (!pathText.empty())
        path = DShow::FromUtf8(pathText);
    return true;
}

const DShow::VideoDevice *FindVideoDevice(const std::vector<DShow::VideoDevice> &devices, const std::string &id)
{
    const auto found = DShow::FindDeviceById(
        devices.begin(), devices.end(), id, [](const DShow::VideoDevice &d) { return DShow::ToUtf8(d.name); },
        [](const DShow::VideoDevice &d) { return DShow::ToUtf8(d.path); });
    // The pointer refers into the caller's vector and is valid only as long as its elements stay
    // in place.
    return found == devices.end() ? nullptr : &*found;
}

bool MatchCaps(const DShow::VideoDevice &device, int tests, int cx, int cy, int64_t interval, VideoFormat format,
               CapsMatch *match)
{
    CapsMatch local;
    CapsMatch &m = match ? *match : local;
    m = CapsMatch();
    bool any = false;
    for (const DShow::VideoCaps &caps : device.caps) {
        if ((tests & CapsResolution) &&
            !(caps.minCX <= cx && cx <= caps.maxCX && caps.minCY <= cy && cy <= caps.maxCY))
            continue;
        if ((tests & CapsFormat) && !(format == VideoFormat::Any || caps.format == VideoFormat::Any ||
                                       caps.format == format))
            continue;
        // Set before the interval test, so a caller can tell a missing size or format from a rate
        // out of range.
        m.formatFound = true;
        if (tests & CapsNearestInterval) {
            // The inner max keeps clamp's upper bound from falling below its lower one, which
            // would be undefined behaviour.
            const int64_t nearest = std::clamp(interval, caps.minInterval, std::max(caps.minInterval, caps.maxInterval));
            if (Distance(interval, m.nearest) > Distance(interval, nearest))
                m.nearest = nearest;
        }
        // -1 and 0 accept every rate. Otherwise 20 units of slack absorb rounding: a fixed 333333
        // accepts 333313 to 333353.
        if ((tests & CapsInterval) && !(interval == -1 || interval == 0 ||
                                         (caps.minInterval - 20 <= interval && interval <= caps.maxInterval + 20)))
            continue;
        any = true;
    }
    return any;
}

bool ResolutionAvailable(const DShow::VideoDevice &device, int cx, int cy)
{
    return MatchCaps(device, CapsResolution, cx, cy, 0, VideoFormat::Any);
}

const VideoFormat kFormatRows[13] = {
    VideoFormat::Any,  VideoFormat::ARGB, VideoFormat::XRGB, VideoFormat::I420, VideoFormat::NV12,
    VideoFormat::YV12, VideoFormat::Y800, VideoFormat::YVYU, VideoFormat::YUY2, VideoFormat::UYVY,
    VideoFormat::HDYC, VideoFormat::MJPEG, VideoFormat::H264,
};

const char *FormatKey(VideoFormat format)
{
    switch (format) {
    case VideoFormat::Any: return "VideoFormat.Any";
    case VideoFormat::ARGB: return "ARGB";
    case VideoFormat::XRGB: return "XRGB";
    case VideoFormat::I420: return "I420";
    case VideoFormat::NV12: return "NV12";
    case VideoFormat::YV12: return "YV12";
    case VideoFormat::Y800: return "Y800";
    case VideoFormat::YVYU: return "YVYU";
    case VideoFormat::YUY2: return "YUY2";
    case VideoFormat::UYVY: return "UYVY";
    case VideoFormat::HDYC: return "HDYC";
    case VideoFormat::MJPEG: return "MJPEG";
    case VideoFormat::H264: return "H264";
    default: return "";
    }
}

std::string GetFormatName(VideoFormat format)
{
    const char *key = FormatKey(format);
    if (*key)
        return tvc::plugin::text(key);
    return ReplaceAll(tvc::plugin::text("VideoFormat.Unknown"), "%1", std::to_string(static_cast<int>(format)));
}

int64_t OutputFrameInterval()
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi) || ovi.fps_num == 0)
        return 0;
    // A rate of 30000/1001 gives 1001 * 10000000 / 30000 = 333666, rounded down; the product needs
    // 64 bits.
    return static_cast<int64_t>(uint64_t(ovi.fps_den) * 10000000ull / uint64_t(ovi.fps_num));
}

bool UseBuffering(int buffering, VideoFormat format, const std::string &deviceName)
{
    if (buffering == 1)
        return true;
    if (buffering != 0)
        return false;
    // Depends on the enum's numeric order: formats numbered above MJPEG, such as H264, are
    // buffered whatever the device is called.
    if (static_cast<int>(format) > static_cast<int>(VideoFormat::MJPEG))
        return true;
    const std::string name = Lower(deviceName);
    return (Contains(name, "elgato") && !Contains(name, "facecam")) || Contains(name, "stream engine");
}

bool UseDecoupled(const std::string &deviceName)
{
    return Contains(Lower(deviceName), "gv-usb2");
}

bool ParseResolution(const char *text, int &cx, int &cy)
{
    if (!text || !*text)
        return false;
    // Text after the second number is ignored, and cx may already be written when the second
    // number is missing.
    return std::sscanf(text, "%dx%d", &cx, &cy) == 2;
}

} // namespace dshowinput
