#pragma once
// The device walks over every backend: video-input devices (V4L2 nodes, then the synthetic
// cameras) and audio-input devices (PulseAudio sources, a Decklink-named one only beside a
// Decklink camera), the choice of one device by name and path, and the audio device that belongs
// to a video device's hardware. Walks are serialised by one recursive lock.

#include "Filter.h"

#include <memory>

namespace DShow {

enum class DeviceCategory { VideoInput, AudioInput };

// The filter is shared: a callback that keeps it keeps a reference.
using EnumDeviceProc = std::function<bool(const std::shared_ptr<SourceFilter> &filter, const std::u16string &name,
                                          const std::u16string &path)>;

DSHOW_EXPORT bool EnumDevices(DeviceCategory category, const EnumDeviceProc &callback);
DSHOW_EXPORT bool GetDeviceFilter(DeviceCategory category, const std::u16string &name, const std::u16string &path,
                                  std::shared_ptr<SourceFilter> &filter);
DSHOW_EXPORT bool GetDeviceAudioFilter(const std::u16string &videoPath, std::shared_ptr<SourceFilter> &filter);
DSHOW_EXPORT HRESULT GetDeviceFriendlyName(DeviceCategory category, const std::u16string &path, std::u16string &name);
// A video device's instance id (udev for a node, the entry's for a synthetic camera).
DSHOW_EXPORT HRESULT GetDeviceInstanceId(const std::u16string &videoPath, std::u16string &instanceId);

} // namespace DShow
