#include "SyntheticCameras.h"

#include "DShowLog.h"
#include "DeviceEvents.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

namespace DShow {

namespace {

std::mutex g_lostMutex;
std::map<std::u16string, uint64_t> g_lost; // path → loss number (a later loss supersedes the return)
uint64_t g_lossCount = 0;

bool ParseFormat(const std::string &text, SyntheticCapability &cap)
{
    static const std::map<std::string, VideoFormat> names = {
        {"ARGB", VideoFormat::ARGB}, {"XRGB", VideoFormat::XRGB}, {"RGB24", VideoFormat::RGB24},
        {"I420", VideoFormat::I420}, {"NV12", VideoFormat::NV12}, {"YV12", VideoFormat::YV12},
        {"Y800", VideoFormat::Y800}, {"YVYU", VideoFormat::YVYU}, {"YUY2", VideoFormat::YUY2},
        {"UYVY", VideoFormat::UYVY}, {"MJPEG", VideoFormat::MJPEG}, {"H264", VideoFormat::H264},
    };
    if (text == "MPEG-TS") {
        cap.transportStream = true;
        cap.format = VideoFormat::H264;
        return true;
    }
    auto it = names.find(text);
    if (it == names.end())
        return false;
    cap.format = it->second;
    return true;
}

int64_t IntervalOf(double fps)
{
    return fps > 0 ? int64_t(std::llround(10000000.0 / fps)) : 333333;
}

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

int IntOr(const nlohmann::json &object, const char *key, int fallback)
{
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<int>() : fallback;
}

SyntheticCamera ParseCamera(const nlohmann::json &entry)
{
    SyntheticCamera camera;
    camera.name = FromUtf8(entry.value("name", std::string("Synthetic camera")));
    camera.path = FromUtf8(entry.value("path", "synthetic:" + ToUtf8(camera.name)));
    camera.instanceId = FromUtf8(entry.value("instanceId", std::string()));
    camera.audioSource = entry.value("audioSource", std::string());
    camera.picture = entry.value("picture", std::string("testsrc2"));
    camera.still = entry.value("still", false);
    camera.pieces = std::max(1, IntOr(entry, "pieces", 1));
    if (auto caps = entry.find("capabilities"); caps != entry.end() && caps->is_array()) {
        for (const auto &item : *caps) {
            if (!item.is_object())
                continue;
            SyntheticCapability cap;
            if (!ParseFormat(item.value("format", std::string("YUY2")), cap)) {
                LogWarning("Synthetic camera '%s': unknown format '%s'", ToUtf8(camera.name).c_str(),
                           item.value("format", std::string()).c_str());
                continue;
            }
            const int width = IntOr(item, "width", cap.transportStream ? 720 : 640);
            const int height = IntOr(item, "height", 480);
            cap.minWidth = IntOr(item, "minWidth", width);
            cap.maxWidth = IntOr(item, "maxWidth", width);
            cap.minHeight = IntOr(item, "minHeight", height);
            cap.maxHeight = IntOr(item, "maxHeight", height);
            cap.stepWidth = std::max(1, IntOr(item, "stepWidth", 1));
            cap.stepHeight = std::max(1, IntOr(item, "stepHeight", 1));
            const double fps = item.value("fps", 30.0);
            cap.minInterval = IntervalOf(item.value("maxFps", fps));
            cap.maxInterval = IntervalOf(item.value("minFps", fps));
            cap.videoPid = IntOr(item, "videoPid", cap.videoPid);
            cap.audioPid = IntOr(item, "audioPid", cap.audioPid);
            camera.caps.push_back(cap);
        }
    }
    if (camera.caps.empty())
        camera.caps = DefaultCamera().caps;
    if (auto audio = entry.find("audio"); audio != entry.end() && audio->is_object()) {
        camera.audio.present = true;
        camera.audio.frequency = audio->value("frequency", 440.0);
        camera.audio.sampleRate = IntOr(*audio, "sampleRate", 48000);
        camera.audio.channels = IntOr(*audio, "channels", 2) == 1 ? 1 : 2;
        const std::string codec = audio->value("format", std::string("PCM"));
        camera.audio.codec = codec == "AAC"   ? SyntheticAudio::Codec::Aac
                             : codec == "AC3" ? SyntheticAudio::Codec::Ac3
                                              : SyntheticAudio::Codec::Pcm16;
    }
    if (auto faults = entry.find("faults"); faults != entry.end() && faults->is_object()) {
        SyntheticFaults &f = camera.faults;
        const std::string start = faults->value("start", std::string());
        f.start = start == "inuse" ? SyntheticFaults::Start::InUse
                  : start == "error" ? SyntheticFaults::Start::Error
                                     : SyntheticFaults::Start::Success;
        f.startDelayMs = std::max(0, IntOr(*faults, "startDelayMs", 0));
        f.absent = faults->value("absent", false);
        f.noTimes = faults->value("noTimes", false);
        if (auto loss = faults->find("loss"); loss != faults->end() && loss->is_object()) {
            f.lossAfterMs = IntOr(*loss, "afterMs", 0);
            f.returnAfterMs = IntOr(*loss, "returnAfterMs", -1);
        }
        if (auto stall = faults->find("stall"); stall != faults->end() && stall->is_object()) {
            f.stallAfterFrames = IntOr(*stall, "afterFrames", 0);
            f.stallForMs = IntOr(*stall, "forMs", -1);
        }
        if (auto change = faults->find("formatChange"); change != faults->end() && change->is_object()) {
            f.changeAfterFrames = IntOr(*change, "afterFrames", 0);
            f.changeWidth = IntOr(*change, "width", 0);
            f.changeHeight = IntOr(*change, "height", 0);
        }
    }
    if (auto inputs = entry.find("inputs"); inputs != entry.end() && inputs->is_array()) {
        for (const auto &input : *inputs) {
            if (input.is_string())
                camera.inputs.push_back(input.get<std::string>());
        }
    }
    return camera;
}

} // namespace

std::string SyntheticCamerasFile()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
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
    nlohmann::json document = nlohmann::json::parse(file, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        LogWarning("Synthetic cameras: %s is not a JSON object, the test pattern camera stands in",
                   SyntheticCamerasFile().c_str());
        return {DefaultCamera()};
    }
    std::vector<SyntheticCamera> cameras;
    if (auto list = document.find("cameras"); list != document.end() && list->is_array()) {
        for (const auto &entry : *list) {
            if (entry.is_object())
                cameras.push_back(ParseCamera(entry));
        }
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
    const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(camera.faults.returnAfterMs);
    std::thread([camera, loss, at] {
        std::this_thread::sleep_until(at);
        {
            std::lock_guard<std::mutex> lock(g_lostMutex);
            auto it = g_lost.find(camera.path);
            if (it == g_lost.end() || it->second != loss)
                return;
            g_lost.erase(it);
        }
        DeviceEvents::Post(DeviceEvent{DeviceEvent::Kind::Inserted, true, camera.name, camera.path});
    }).detach();
}

} // namespace DShow
