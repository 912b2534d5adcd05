#pragma once
// The process's one watch of capture devices coming and going: V4L2 nodes through one udev
// monitor, the synthetic cameras' scripted losses and returns, and cameras written into (or
// taken out of) the synthetic cameras' file while the process runs. Every user of the library
// (running devices, device lists of a source, the camera session) subscribes here instead of
// watching for itself.

#include "dshow-library_global.h"

#include <cstdint>
#include <functional>
#include <string>

namespace DShow {

struct DeviceEvent {
    enum class Kind { Removed, Inserted };
    Kind kind = Kind::Removed;
    bool video = true;
    std::u16string name;
    // The device path a configuration names: the node's by-path name, or the synthetic entry's.
    std::u16string path;
};

using DeviceEventProc = std::function<void(const DeviceEvent &event)>;

class DSHOW_EXPORT DeviceEvents {
public:
    // Callbacks run on the watch thread, one at a time. The udev monitor starts with the first
    // subscription. Returns a token for Unsubscribe.
    static uint64_t Subscribe(DeviceEventProc callback);
    // After it returns the callback is not running and never runs again (also when called from
    // inside a callback, for the others).
    static void Unsubscribe(uint64_t token);
    // Hands an event to every subscriber on the watch thread (the synthetic cameras use it).
    static void Post(const DeviceEvent &event);
    // Waits until every event posted before the call, and every change of the cameras' file
    // made before it, has been handed out.
    static void Flush();
};

} // namespace DShow
