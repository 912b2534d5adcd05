/*
 * Turns a JSON settings file into camera descriptions and keeps the list of cameras that are lost
 * at the moment. A read parses the file entry by entry: ParseCamera fills one camera and calls
 * ParseCapability for its formats, and a wrong entry is logged and dropped while the others stay.
 * PresentSyntheticCameras then leaves out the absent and the lost ones. LoseSyntheticCamera and
 * the thread it starts for the return change the lost list under g_lostMutex, and each posts its
 * device event only after the list has changed.
 */
#include "SyntheticCameras.h"

#include "DShowLog.h"
#include "DeviceEvents.h"
#include "JsonMembers.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace DShow {

namespace {

// Guards g_lost and g_lossCount: the thread that loses a camera, the threads that bring one back
// and the callers that list cameras all touch them.
std::mutex g_lostMutex;
std::map<std::u16string, uint64_t> g_lost; // path → loss number (a later loss supersedes the return)
uint64_t g_lossCount = 0;

// Matches the name exactly, case included; an unknown name returns false and leaves the capability
// as it was.
bool ParseFormat(const std::string &text, SyntheticCapability &cap)
{
    // A plain table, never destroyed: the device-events thread is detached and may still read the
    // cameras' file while the process runs its exit destructors.
    struct Name {
        const char *text;
        VideoFormat format;
    };
    static constexpr Name names[] = {
        {"ARGB", VideoFormat::ARGB}, {"XRGB", VideoFormat::XRGB}, {"RGB24", VideoFormat::RGB24},
        {"I420", VideoFormat::I420}, {"NV12", VideoFormat::NV12}, {"YV12", VideoFormat::YV12},
        {"Y800", VideoFormat::Y800}, {"YVYU", VideoFormat::YVYU}, {"YUY2", VideoFormat::YUY2},
        {"UYVY", VideoFormat::UYVY}, {"MJPEG", VideoFormat::MJPEG}, {"H264", VideoFormat::H264},
    };
    // A transport stream is a container, so it sets a flag of its own and takes H264 as the format
    // of the video inside.
    if (text == "MPEG-TS") {
        cap.transportStream = true;
        cap.format = VideoFormat::H264;
        return true;
    }
    for (const Name &name : names) {
        if (text == name.text) {
            cap.format = name.format;
            return true;
        }
    }
    return false;
}

// Frame interval in units of 100 ns, rounded to the nearest: 30 fps gives 333333 and 60 fps gives
// 166667. A rate of zero or less falls back to 333333 instead of dividing by zero.
int64_t IntervalOf(double fps)
{
    return fps > 0 ? int64_t(std::llround(10000000.0 / fps)) : 333333;
}

// Three formats at two sizes make six capabilities. Their order counts, because a pin offers its
// first capability as the default, here YUY2 at 1280x720. The least interval belongs to the
// highest rate: 333333 for 30 fps, up to 2000000 for 5 fps.
SyntheticCamera DefaultCamera()
{
    SyntheticCamera camera;
    camera.name = u"Test pattern camera";
    camera.path = u"synthetic:test-pattern-camera";
    for (VideoFormat format : {VideoFormat::YUY2, VideoFormat::NV12, VideoFormat::MJPEG}) {
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{640, 480}}) {
            SyntheticCapability cap;
            cap.format = format;
            cap.minWidth = cap.maxWidth = w;
            cap.minHeight = cap.maxHeight = h;
            cap.minInterval = IntervalOf(30);
            cap.maxInterval = IntervalOf(5);
            camera.caps.push_back(cap);
        }
    }
    camera.audio.present = true;
    return camera;
}

constexpr int64_t kMaxSide = 8192;
// One day in milliseconds, 86400000, which still fits the int fields the values are cast to.
constexpr int64_t kMaxMs = 24 * 3600 * 1000;
// The lowest rate gives an interval of 1000000000, which still fits the int denominator that
// PictureSource::Open makes of it.
constexpr double kMinFps = 0.01;
constexpr double kMaxFps = 1000;

// One capability; false (with the error) when a member is wrong.
bool ParseCapability(const nlohmann::json &item, SyntheticCapability &cap, std::string &error)
{
    JsonMembers members(item);
    const std::string format = members.Text("format", "YUY2");
    // The format comes first because the default width below depends on transportStream. Ok() is
    // asked before the name is judged, so a "format" of the wrong kind is reported as such and not
    // as an unknown name.
    if (members.Ok() && !ParseFormat(format, cap)) {
        error = "unknown format '" + format + "'";
        return false;
    }
    const int width = int(members.Integer("width", cap.transportStream ? 720 : 640, 1, kMaxSide));
    const int height = int(members.Integer("height", 480, 1, kMaxSide));
    // Each bound falls back to the plain size, so "width" alone describes a fixed width and the
    // bounds are needed only for a range.
    cap.minWidth = int(members.Integer("minWidth", width, 1, kMaxSide));
    cap.maxWidth = int(members.Integer("maxWidth", width, 1, kMaxSide));
    cap.minHeight = int(members.Integer("minHeight", height, 1, kMaxSide));
    cap.maxHeight = int(members.Integer("maxHeight", height, 1, kMaxSide));
    cap.stepWidth = int(members.Integer("stepWidth", 1, 1, kMaxSide));
    cap.stepHeight = int(members.Integer("stepHeight", 1, 1, kMaxSide));
    const double fps = members.Number("fps", 30.0, kMinFps, kMaxFps);
    // Rate and interval run opposite ways: the greatest rate gives the least interval. With
    // "maxFps" 60 and nothing else the range is 166667 to 333333, since "minFps" falls back to the
    // 30 of "fps".
    cap.minInterval = IntervalOf(members.Number("maxFps", fps, kMinFps, kMaxFps));
    cap.maxInterval = IntervalOf(members.Number("minFps", fps, kMinFps, kMaxFps));
    // Packet identifiers in an MPEG transport stream have 13 bits, hence the limit 0x1FFF.
    cap.videoPid = int(members.Integer("videoPid", cap.videoPid, 0, 0x1FFF));
    cap.audioPid = int(members.Integer("audioPid", cap.audioPid, 0, 0x1FFF));
    if (!members.Ok()) {
        error = members.Error();
        return false;
    }
    // Defaults can cause this too: "maxFps" 10 alone gives a least interval of 1000000 against a
    // greatest of 333333, and the capability is refused.
    if (cap.minWidth > cap.maxWidth || cap.minHeight > cap.maxHeight || cap.minInterval > cap.maxInterval) {
        error = "its least size or rate lies above its greatest";
        return false;
    }
    return true;
}

// One entry of "cameras"; false (with the error) when a member is wrong.
bool ParseCamera(const nlohmann::json &entry, SyntheticCamera &camera, std::string &error)
{
    // The error text must be empty on entry, because the faults section below takes any text in it
    // as a failure.
    JsonMembers members(entry);
    camera.name = FromUtf8(members.Text("name", "Synthetic camera"));
    // The path is the key under which a loss is recorded, so entries that share a name and give no
    // path are lost and return together.
    camera.path = FromUtf8(members.Text("path", "synthetic:" + ToUtf8(camera.name)));
    camera.instanceId = FromUtf8(members.Text("instanceId", std::string()));
    camera.audioSource = members.Text("audioSource", std::string());
    camera.picture = members.Text("picture", "testsrc2");
    camera.still = members.Bool("still", false);
    camera.pieces = int(members.Integer("pieces", 1, 1, 64));
    if (const nlohmann::json *caps = members.Array("capabilities")) {
        for (const auto &item : *caps) {
            SyntheticCapability cap;
            std::string capError;
            // A wrong capability costs only itself, whereas a wrong member elsewhere in the entry
            // costs the whole camera.
            if (!ParseCapability(item, cap, capError)) {
                LogWarning("Synthetic camera '%s': a capability is skipped: %s", ToUtf8(camera.name).c_str(),
                           capError.c_str());
                continue;
            }
            camera.caps.push_back(cap);
        }
    }
    // Reached without a "capabilities" list, and also when every item in it was skipped, so a
    // camera never ends up without a format.
    if (camera.caps.empty())
        camera.caps = DefaultCamera().caps;
    if (const nlohmann::json *audio = members.Object("audio")) {
        JsonMembers sound(*audio);
        camera.audio.present = true;
        camera.audio.frequency = sound.Number("frequency", 440.0, 0, 24000);
        camera.audio.sampleRate = int(sound.Integer("sampleRate", 48000, 8000, 192000));
        // Mono stays mono; 2 to 8 channels all become stereo.
        camera.audio.channels = sound.Integer("channels", 2, 1, 8) == 1 ? 1 : 2;
        const std::string codec = sound.Text("format", "PCM");
        camera.audio.codec = codec == "AAC"   ? SyntheticAudio::Codec::Aac
                             : codec == "AC3" ? SyntheticAudio::Codec::Ac3
                                              : SyntheticAudio::Codec::Pcm16;
        if (!sound.Ok()) {
            error = "audio: " + sound.Error();
            return false;
        }
    }
    if (const nlohmann::json *faults = members.Object("faults")) {
        JsonMembers fault(*faults);
        SyntheticFaults &f = camera.faults;
        const std::string start = fault.Text("start", std::string());
        f.start = start == "inuse" ? SyntheticFaults::Start::InUse
                  : start == "error" ? SyntheticFaults::Start::Error
                                     : SyntheticFaults::Start::Success;
        f.startDelayMs = int(fault.Integer("startDelayMs", 0, 0, kMaxMs));
        f.absent = fault.Bool("absent", false);
        f.noTimes = fault.Bool("noTimes", false);
        if (const nlohmann::json *loss = fault.Object("loss")) {
            JsonMembers at(*loss);
            // The presence of the object switches the fault on: an empty "loss" means a loss at
            // once, while without the object lossAfterMs keeps its -1 and nothing is lost. "stall"
            // works the same way with its frame count.
            f.lossAfterMs = int(at.Integer("afterMs", 0, 0, kMaxMs));
            f.returnAfterMs = int(at.Integer("returnAfterMs", -1, -1, kMaxMs));
            if (!at.Ok())
                error = "faults: loss: " + at.Error();
        }
        if (const nlohmann::json *stall = fault.Object("stall")) {
            JsonMembers at(*stall);
            f.stallAfterFrames = int(at.Integer("afterFrames", 0, 0, std::numeric_limits<int32_t>::max()));
            f.stallForMs = int(at.Integer("forMs", -1, -1, kMaxMs));
            // The first error found is the one kept.
            if (!at.Ok() && error.empty())
                error = "faults: stall: " + at.Error();
        }
        if (const nlohmann::json *change = fault.Object("formatChange")) {
            JsonMembers at(*change);
            f.changeAfterFrames = int(at.Integer("afterFrames", 0, 0, std::numeric_limits<int32_t>::max()));
            // A width or height left at 0 keeps the change from happening, as the generator asks
            // for both to be above zero.
            f.changeWidth = int(at.Integer("width", 0, 0, kMaxSide));
            f.changeHeight = int(at.Integer("height", 0, 0, kMaxSide));
            if (!at.Ok() && error.empty())
                error = "faults: formatChange: " + at.Error();
        }
        if (!fault.Ok() && error.empty())
            error = "faults: " + fault.Error();
        if (!error.empty())
            return false;
    }
    if (const nlohmann::json *inputs = members.Array("inputs")) {
        for (const auto &input : *inputs) {
            // Checked before get, which throws for a value that is not a string.
            if (!input.is_string()) {
                error = "'inputs' holds an entry that is not a text";
                return false;
            }
            camera.inputs.push_back(input.get<std::string>());
        }
    }
    if (!members.Ok()) {
        error = members.Error();
        return false;
    }
    return true;
}

} // namespace

std::string SyntheticCamerasFile()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A variable that is set but empty counts as unset.
    if (config && *config) {
        folder = config;
    } else {
        const char *home = std::getenv("HOME");
        folder = std::string(home ? home : "") + "/.config";
    }
    return folder + "/TalvoCast/synthetic-cameras.json";
}

std::vector<SyntheticCamera> ReadSyntheticCameras()
{
    std::ifstream file(SyntheticCamerasFile());
    if (!file)
        return {DefaultCamera()};
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // check catches.
    nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        LogWarning("Synthetic cameras: %s is not a JSON object, the test pattern camera stands in",
                   SyntheticCamerasFile().c_str());
        return {DefaultCamera()};
    }
    std::vector<SyntheticCamera> cameras;
    JsonMembers members(document);
    const nlohmann::json *list = members.Array("cameras");
    if (!members.Ok())
        LogWarning("Synthetic cameras: %s: %s", SyntheticCamerasFile().c_str(), members.Error().c_str());
    // An object without a usable "cameras" array means no cameras at all; the test pattern camera
    // stands in only for a missing or unreadable file.
    if (!list)
        return cameras;
    for (size_t i = 0; i < list->size(); ++i) {
        SyntheticCamera camera;
        std::string error;
        if (!ParseCamera((*list)[i], camera, error)) {
            LogWarning("Synthetic cameras: entry %zu of %s is skipped: %s", i + 1, SyntheticCamerasFile().c_str(),
                       error.c_str());
            continue;
        }
        cameras.push_back(std::move(camera));
    }
    return cameras;
}

std::vector<SyntheticCamera> PresentSyntheticCameras()
{
    std::vector<SyntheticCamera> present;
    for (SyntheticCamera &camera : ReadSyntheticCameras()) {
        if (!camera.faults.absent && !SyntheticCameraLost(camera.path))
            present.push_back(std::move(camera));
    }
    return present;
}

bool SyntheticCameraLost(const std::u16string &path)
{
    std::lock_guard<std::mutex> lock(g_lostMutex);
    return g_lost.count(path) != 0;
}

// Records the loss before the event goes out, so a listener that lists the cameras in response no
// longer finds this one. The event is posted with the mutex released, since listing takes it as
// well.
void LoseSyntheticCamera(const SyntheticCamera &camera)
{
    uint64_t loss = 0;
    {
        std::lock_guard<std::mutex> lock(g_lostMutex);
        loss = ++g_lossCount;
        g_lost[camera.path] = loss;
    }
    DeviceEvents::Post(DeviceEvent{DeviceEvent::Kind::Removed, true, camera.name, camera.path});
    if (camera.faults.returnAfterMs < 0)
        return;
    // Fixed before the thread starts, so the time it takes to start does not lengthen the absence.
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(camera.faults.returnAfterMs);
    // The thread works on copies, as it may outlive the caller and its camera.
    std::thread([camera, loss, at] {
        std::this_thread::sleep_until(at);
        {
            std::lock_guard<std::mutex> lock(g_lostMutex);
            auto it = g_lost.find(camera.path);
            // If the camera was lost again meanwhile, say as loss 2 while this thread waits for
            // loss 1, the entry no longer matches and only the later thread may bring it back.
            if (it == g_lost.end() || it->second != loss)
                return;
            g_lost.erase(it);
        }
        DeviceEvents::Post(DeviceEvent{DeviceEvent::Kind::Inserted, true, camera.name, camera.path});
    }).detach();
}

} // namespace DShow
