#pragma once
// Capture devices whose names and paths try the device id text ("video_device_id"), for the
// tests of each of its users, and the ids the two encoders of earlier versions wrote for them.

#include <string>
#include <vector>

namespace tvc::test {

struct DeviceIdCase {
    const char *row;
    const char *name; // UTF-8
    const char *path;
};

inline const std::vector<DeviceIdCase> &deviceIdCases()
{
    static const std::vector<DeviceIdCase> cases = {
        {"plain", "Test pattern camera", "synthetic:Test pattern camera"},
        // Linux names a card "<product>: <product>"; by-path names hold colons too.
        {"colon in the name", "Integrated Camera: Integrated C", "/dev/v4l/by-path/pci-0000:00:14.0-usb-0:8:1.0-video-index0"},
        {"hash", "Cam #1", "usb#vid_046d&pid_0825#6&1"},
        {"escapes as text", "A#3AB#22", "p#3A#22q"},
        {"spaces and non-ASCII", "Kamera für Büro  ü", "/dev/v4l/by-id/usb-Größe 1"},
        {"empty path", "Desk: left", ""},
        {"colons only", ":", "::"},
    };
    return cases;
}

// Earlier versions' ids. The capture plug-in escaped both parts ('#' first, then ':'), as the
// codec does; the camera plug-in escaped only the path.
inline std::string escapedPart(const std::string &part)
{
    std::string out;
    for (char c : part)
        out += c == '#' ? std::string("#22") : c == ':' ? std::string("#3A") : std::string(1, c);
    return out;
}
inline std::string capturePluginId(const char *name, const char *path)
{
    return escapedPart(name) + ":" + escapedPart(path);
}
inline std::string cameraPluginId(const char *name, const char *path)
{
    return std::string(name) + ":" + escapedPart(path);
}

} // namespace tvc::test
