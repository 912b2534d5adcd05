/*
 * Walks the capture devices of each backend, wraps each one in a filter and offers it to a
 * callback until the callback returns false. The public functions are searches built on these
 * walks: Walk() takes the lock and picks the category, and the callback keeps what it was looking
 * for. Finding a video device's audio needs several walks, so that function takes the lock itself
 * and matches devices by hardware keys, then by name.
 */
#include "DeviceRegistry.h"

#include "DShowLog.h"
#include "DeviceRules.h"
#include "PulseAudio.h"
#include "SyntheticCameras.h"
#include "SyntheticFilter.h"
#include "Text.h"
#include "V4L2Filter.h"

#include <mutex>

namespace DShow {

namespace {

// Recursive, so a callback may call back into these functions on the same thread during a walk. It
// also guards g_decklink.
std::recursive_mutex g_enumLock;
bool g_decklink = false;

// What a walk knows of a device beside its filter.
struct Entry {
    std::shared_ptr<SourceFilter> filter;
    std::u16string name;
    std::u16string path;
    std::u16string instanceId;
    // Video: the key its hardware's audio device carries; audio: the keys it carries.
    std::vector<std::string> audioKeys;
};

using EntryProc = std::function<bool(const Entry &entry)>;

// Returns true also when the callback ended the walk, so the result does not tell whether
// something was found. The caller holds g_enumLock.
bool WalkVideo(const EntryProc &callback)
{
    for (V4L2NodeInfo &node : ListV4L2Nodes()) {
        auto filter = std::make_shared<V4L2Filter>(node);
        // A node that cannot be opened is left out of the walk, so it is neither listed nor found
        // by the searches.
        if (!filter->Open())
            continue;
        Entry entry{filter, FromUtf8(node.name), FromUtf8(node.path), node.instanceId, {}};
        if (!node.usbDevice.empty())
            entry.audioKeys.push_back("usb:" + node.usbDevice);
        if (!callback(entry))
            return true;
    }
    for (SyntheticCamera &camera : PresentSyntheticCameras()) {
        Entry entry{nullptr, camera.name, camera.path, camera.instanceId, {}};
        // The key is taken before the camera is moved into its filter below, which may leave its
        // strings empty.
        if (!camera.audioSource.empty())
            entry.audioKeys.push_back("pulse:" + camera.audioSource);
        entry.filter = std::make_shared<SyntheticFilter>(std::move(camera));
        if (!callback(entry))
            return true;
    }
    return true;
}

bool WalkAudio(const EntryProc &callback)
{
    // Decklink audio devices count only beside a Decklink camera.
    g_decklink = false;
    // Worked out anew at the start of each audio walk, so an audio walk also costs a video walk,
    // which opens nodes until a match is found.
    WalkVideo([](const Entry &entry) {
        if (Contains(entry.name, u"Decklink")) {
            g_decklink = true;
            return false;
        }
        return true;
    });
    for (PulseSourceInfo &source : ListPulseSources()) {
        Entry entry;
        entry.name = FromUtf8(source.description);
        entry.path = FromUtf8(source.name);
        if (Contains(entry.name, u"Decklink") && !g_decklink)
            continue;
        // Two keys because video devices carry either kind: "usb:" for a V4L2 node, "pulse:" for a
        // synthetic camera.
        entry.audioKeys.push_back("pulse:" + source.name);
        const std::string usb = UsbDeviceOfSysfsPath(source.sysfsPath);
        if (!usb.empty())
            entry.audioKeys.push_back("usb:" + usb);
        entry.filter = std::make_shared<PulseSourceFilter>(std::move(source));
        if (!callback(entry))
            return true;
    }
    return true;
}

bool Walk(DeviceCategory category, const EntryProc &callback)
{
    std::lock_guard<std::recursive_mutex> lock(g_enumLock);
    return category == DeviceCategory::VideoInput ? WalkVideo(callback) : WalkAudio(callback);
}

} // namespace

bool EnumDevices(DeviceCategory category, const EnumDeviceProc &callback)
{
    return Walk(category, [&callback](const Entry &entry) { return callback(entry.filter, entry.name, entry.path); });
}

bool GetDeviceFilter(DeviceCategory category, const std::u16string &name, const std::u16string &path,
                     std::shared_ptr<SourceFilter> &filter)
{
    std::shared_ptr<SourceFilter> candidate;
    const bool walked = EnumDevices(category, [&](const std::shared_ptr<SourceFilter> &device,
                                                  const std::u16string &deviceName, const std::u16string &devicePath) {
        if (!name.empty() && deviceName != name)
            return true;
        candidate = device;
        // Only an exact path ends the walk; otherwise the last device with the right name stays.
        // With "Cam" at p1 and p2, asking for p1 gives the first and asking for p9 gives the
        // second.
        return !(!devicePath.empty() && !path.empty() && devicePath == path);
    });
    // On failure the caller's filter is left as it was.
    if (!walked || !candidate)
        return false;
    filter = candidate;
    return true;
}

HRESULT GetDeviceFriendlyName(DeviceCategory category, const std::u16string &path, std::u16string &name)
{
    HRESULT result = E_FAIL;
    Walk(category, [&](const Entry &entry) {
        if (entry.path != path)
            return true;
        name = entry.name;
        result = S_OK;
        return false;
    });
    return result;
}

HRESULT GetDeviceInstanceId(const std::u16string &videoPath, std::u16string &instanceId)
{
    HRESULT result = E_FAIL;
    Walk(DeviceCategory::VideoInput, [&](const Entry &entry) {
        if (entry.path != videoPath)
            return true;
        // A device found without an instance id still ends the walk, and the result stays E_FAIL.
        if (!entry.instanceId.empty()) {
            instanceId = entry.instanceId;
            result = S_OK;
        }
        return false;
    });
    return result;
}

bool GetDeviceAudioFilter(const std::u16string &videoPath, std::shared_ptr<SourceFilter> &filter)
{
    // Held over all the walks below, which call WalkVideo() and WalkAudio() directly instead of
    // going through Walk().
    std::lock_guard<std::recursive_mutex> lock(g_enumLock);
    Entry video;
    bool found = false;
    WalkVideo([&](const Entry &entry) {
        if (entry.path != videoPath)
            return true;
        video = entry;
        found = true;
        return false;
    });
    // The check for empty keys also makes the front() below valid. A video entry carries at most
    // one key, so front() is the whole of it.
    if (!found || video.instanceId.empty() || !VendorHasSeparateAudio(video.instanceId) || video.audioKeys.empty())
        return false;
    // The first pass wants the same hardware and a matching name, which picks the right one when a
    // device has several audio sources. The second accepts the first source on the same hardware,
    // whatever its name.
    for (const bool namesMustMatch : {true, false}) {
        bool matched = false;
        WalkAudio([&](const Entry &audio) {
            if (audio.path == videoPath)
                return true;
            bool belongs = false;
            for (const std::string &key : audio.audioKeys)
                belongs = belongs || key == video.audioKeys.front();
            if (!belongs)
                return true;
            if (namesMustMatch && !DeviceNamesMatch(video.name.c_str(), audio.name.c_str()))
                return true;
            filter = audio.filter;
            matched = true;
            return false;
        });
        if (matched)
            return true;
    }
    return false;
}

} // namespace DShow
