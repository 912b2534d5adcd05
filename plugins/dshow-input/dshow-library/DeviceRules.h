#pragma once
// The text rules about device identities: instance ids from device paths, the makers whose
// cards show their audio as a separate device, and when a video and an audio name match.

#include "DShowTypes.h"

#include <string>
#include <vector>

namespace DShow {

// "\\?\usb#vid_0fd9&pid_0066&mi_00#7&1&0000#{guid}" → "USB\VID_0FD9&PID_0066&MI_00\7&1&0000".
DSHOW_EXPORT HRESULT DevicePathToInstanceId(const char16_t *path, std::u16string &instanceId);
DSHOW_EXPORT bool VendorHasSeparateAudio(const std::u16string &instanceId);
DSHOW_EXPORT bool DeviceNamesMatch(const char16_t *videoName, const char16_t *audioName);

// The choice of one device by name and path among a walk's devices, in walk order: an exact name
// and path match wins; else the last whose name matched (an empty name matches every device).
// -1 when none.
DSHOW_EXPORT int SelectDevice(const std::vector<std::pair<std::u16string, std::u16string>> &devices,
                              const std::u16string &name, const std::u16string &path);

} // namespace DShow
