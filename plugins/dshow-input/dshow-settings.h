#pragma once
// The camera source's settings rules: device id texts, capability matching, format names, the
// output frame interval and the buffering choice.
#include "DeviceConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dshowinput {

// The device id texts of DeviceIdText.h over the library's wide names.
std::string EncodeDeviceId(const std::u16string &name, const std::u16string &path);
// False for an empty text or one without ":"; path is set only when its part is not empty.
bool DecodeDeviceId(const std::string &id, std::u16string &name, std::u16string &path);
// The device of the list that id names (ids stored by older versions included); null when none.
const DShow::VideoDevice *FindVideoDevice(const std::vector<DShow::VideoDevice> &devices, const std::string &id);

enum CapsTest : int {
    CapsResolution = 1,
    CapsFormat = 2,
    CapsNearestInterval = 4,
    CapsInterval = 8,
    CapsAll = 15,
};
struct CapsMatch {
    bool formatFound = false;
    int64_t nearest = INT64_MAX;
};
// Whether a capability passes every test asked; match (may be null) gets the side results.
bool MatchCaps(const DShow::VideoDevice &device, int tests, int cx, int cy, int64_t interval,
               DShow::VideoFormat format, CapsMatch *match = nullptr);
bool ResolutionAvailable(const DShow::VideoDevice &device, int cx, int cy);

// The format's module-text key ("VideoFormat.Any", "YUY2", ...); empty for a value not listed.
const char *FormatKey(DShow::VideoFormat format);
// The display name: the module text of the key, or "VideoFormat.Unknown" with %1 replaced.
std::string GetFormatName(DShow::VideoFormat format);
// The formats of the table in order.
extern const DShow::VideoFormat kFormatRows[13];

// libobs's current frame interval in 100 ns, 0 without video.
int64_t OutputFrameInterval();

// "buffering": 0 automatic, 1 buffered, others unbuffered.
bool UseBuffering(int buffering, DShow::VideoFormat format, const std::string &deviceName);
bool UseDecoupled(const std::string &deviceName);

// Reads "%dx%d"; false for a null or empty text or one that does not read as two integers.
bool ParseResolution(const char *text, int &cx, int &cy);

} // namespace dshowinput
