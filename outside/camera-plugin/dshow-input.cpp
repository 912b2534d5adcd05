#include "dshow-input.h"

#include "obs-ext-camera-keys.h"
#include "CircleBufferIPC.h"
#include "DeviceIdText.h"
#include "JsonMembers.h"
#include "obs-ext-camera.h"
#include "obs-ext-canvas.h"
#include "obs-ext-capture.h"
#include "obs-ext-notify.h"
#include "obs-ext-properties.h"
#include "obs-ext-records.h"
#include "NamedEvent.h"
#include "PipeIO.h"
#include "PipeMessageType.h"
#include "SessionSpawn.h"
#include "SharedFramePool.h"
#include "segmentation-channel.h"
#include "virtual-background.h"

#include <obs-module.h>
#include <obs.hpp>
#include <util/platform.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kSampleFormatFloatPlanar = 8; // FFmpeg's AV_SAMPLE_FMT_FLTP

// The threads that collect an ended session's exit and drop what it left of its frame pools. They
// run this module's code and log, so none may outlive the module: each is joined, the finished
// ones whenever another starts, the rest at the module's unload.
struct SessionReaper {
    pid_t pid = 0;
    std::shared_ptr<std::atomic<bool>> done;
    std::thread thread;
};
std::mutex g_reapersLock;
// Never destroyed: a process that ends without unloading the module (a test's, one that exits at
// once) must not end a running reaper's thread object, which would terminate it.
std::vector<SessionReaper> &g_reapersList()
{
    static auto *reapers = new std::vector<SessionReaper>;
    return *reapers;
}

// Set by the module's unload, which joins the reapers: none may start after it.
bool g_reapersJoined = false;

void collectSession(pid_t pid, const std::string &guid, const std::vector<std::uint64_t> &handles)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    blog(LOG_INFO, "[dshow_input] session %d ended with %d", int(pid), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    for (std::uint64_t handle : handles)
        DropSharedFramePool(guid, handle);
}

void reapSession(pid_t pid, const std::string &guid, const std::vector<std::uint64_t> &handles)
{
    std::unique_lock<std::mutex> lock(g_reapersLock);
    if (g_reapersJoined) {
        // A camera that libobs destroys after the unload (its destruction queue running on beside
        // obs_shutdown): its session is ended and collected here, as the unload does.
        lock.unlock();
        ::kill(pid, SIGKILL);
        collectSession(pid, guid, handles);
        return;
    }
    // Started under the lock, so that the unload joins it.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([pid, guid, handles, done] {
        collectSession(pid, guid, handles);
        *done = true;
    });
    std::vector<SessionReaper> &reapers = g_reapersList();
    for (auto it = reapers.begin(); it != reapers.end();) {
        if (*it->done) {
            it->thread.join();
            it = reapers.erase(it);
        } else {
            ++it;
        }
    }
    reapers.push_back({pid, done, std::move(thread)});
}

// 64 random bits, short: the session names its events with it, and an event's socket path
// (runtime folder, name, suffix) must fit the 108 bytes of a Unix socket address.
std::string newGuid()
{
    std::random_device random;
    char text[24];
    std::snprintf(text, sizeof text, "{%08x%08x}", random(), random());
    return text;
}

// The session program lies in the studio's program folder, the parent of the plug-in folder.
std::string sessionProgram()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&register_dshow_input), &info) || !info.dli_fname)
        return std::string();
    // The studio loads its plug-ins by a path relative to its folder.
    char *real = realpath(info.dli_fname, nullptr);
    if (!real)
        return std::string();
    std::string path = real;
    std::free(real);
    path = path.substr(0, path.find_last_of('/'));
    return path.substr(0, path.find_last_of('/')) + "/camfx-session";
}

// A camera of the session's device list, with the frame sizes its capabilities name.
struct CameraDevice {
    std::string name;
    std::string path;
    std::vector<std::pair<int, int>> sizes; // widest first
};

// The session's device list ("device_list" of a device response); an entry with a member of a
// wrong kind is logged and left out.
std::vector<CameraDevice> ReadDeviceList(const nlohmann::json &response)
{
    std::vector<CameraDevice> devices;
    DShow::JsonMembers members(response);
    const nlohmann::json *list = members.Array("device_list");
    if (!members.Ok())
        blog(LOG_WARNING, "[dshow_input] the session's device list is refused: %s", members.Error().c_str());
    if (!list)
        return devices;
    for (const nlohmann::json &entry : *list) {
        DShow::JsonMembers device(entry);
        CameraDevice camera;
        camera.name = device.Text("name", std::string());
        camera.path = device.Text("path", std::string());
        std::set<std::pair<int, int>, std::greater<>> sizes;
        if (const nlohmann::json *caps = device.Array("caps_list")) {
            for (const nlohmann::json &item : *caps) {
                DShow::JsonMembers cap(item);
                const int minCX = int(cap.Integer("minCX", 0, 0, 16384)), minCY = int(cap.Integer("minCY", 0, 0, 16384));
                const int maxCX = int(cap.Integer("maxCX", 0, 0, 16384)), maxCY = int(cap.Integer("maxCY", 0, 0, 16384));
                if (!cap.Ok()) {
                    blog(LOG_WARNING, "[dshow_input] a capability of '%s' is left out: %s", camera.name.c_str(),
                         cap.Error().c_str());
                    continue;
                }
                for (const auto &size : {std::pair{minCX, minCY}, std::pair{maxCX, maxCY}})
                    if (size.first > 0 && size.second > 0)
                        sizes.insert(size);
            }
        }
        if (!device.Ok() || camera.name.empty()) {
            blog(LOG_WARNING, "[dshow_input] a camera of the session's list is left out: %s",
                 device.Ok() ? "it has no name" : device.Error().c_str());
            continue;
        }
        camera.sizes.assign(sizes.begin(), sizes.end());
        devices.push_back(std::move(camera));
    }
    return devices;
}

// What the properties' callbacks read: the devices as the properties were made.
struct PropertiesDevices {
    std::vector<CameraDevice> devices;

    // Ids stored by older versions (the name unescaped) name their camera as well.
    const CameraDevice *Find(const char *id) const
    {
        const auto found = DShow::FindDeviceById(
            devices.begin(), devices.end(), id ? id : "", [](const CameraDevice &d) { return d.name; },
            [](const CameraDevice &d) { return d.path; });
        return found == devices.end() ? nullptr : &*found;
    }
};

std::string sizeText(const std::pair<int, int> &size)
{
    return std::to_string(size.first) + "x" + std::to_string(size.second);
}

// The chosen camera's sizes in "resolution"; a custom size it does not offer becomes its widest.
bool OnDeviceModified(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    const CameraDevice *device =
        static_cast<const PropertiesDevices *>(priv)->Find(obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID));
    obs_property_t *list = obs_properties_get(props, TVC_CAMERA_RESOLUTION);
    obs_property_list_clear(list);
    if (!device)
        return true;
    // An id of an older version becomes the list's own, so the window shows the camera chosen.
    const std::string id = DShow::EncodeDeviceId(device->name, device->path);
    if (id != obs_data_get_string(settings, TVC_CAMERA_DEVICE_ID))
        obs_data_set_string(settings, TVC_CAMERA_DEVICE_ID, id.c_str());
    bool offered = false;
    const std::string current = obs_data_get_string(settings, TVC_CAMERA_RESOLUTION);
    for (const auto &size : device->sizes) {
        const std::string text = sizeText(size);
        obs_property_list_add_string(list, text.c_str(), text.c_str());
        offered = offered || text == current;
    }
    if (!offered && !device->sizes.empty() && obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1)
        obs_data_set_string(settings, TVC_CAMERA_RESOLUTION, sizeText(device->sizes.front()).c_str());
    return true;
}

bool OnResTypeModified(void *, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    obs_property_set_enabled(obs_properties_get(props, TVC_CAMERA_RESOLUTION), obs_data_get_int(settings, TVC_CAMERA_RES_TYPE) == 1);
    return true;
}

// The session's reports as the source's notifications (message, sub code), in the numbers the
// studio's main window knows for a camera.
constexpr int kNoticeEffectInited = 6;
constexpr int kNoticeSessionFailed = 15;
// The chosen background resource cannot be shown.
constexpr int kNoticeBackgroundFailed = 5;

// The other commands share the private settings and their "method" (the reduced command of a
// background gone keeps whatever was stored): the keys tell.
bool HoldsBackground(obs_data_t *settings)
{
    return obs_data_has_user_value(settings, "background_select_type");
}

bool exceptionNotice(int exceptionType, int subCode, int &message, int &code)
{
    // Face SDK, render device, frames stopped (a device error), beauty not applied, then the
    // renderer's further events under their own numbers.
    static const int kMessages[] = {0, 1, 2, 3, 4, 8, 10, 11};
    if (exceptionType < 1 || exceptionType > 7)
        return false;
    message = kMessages[exceptionType];
    code = exceptionType == 1 ? subCode : 0;
    return true;
}

class CameraSource : public PipeCallback {
public:
    CameraSource(obs_data_t *settings, obs_source_t *source)
        : m_source(source)
        , m_guid(newGuid())
    {
        obs_source_declare_image_status(source);
        obs_source_declare_notify_signals(source, true);
        m_alive = tvc::platform::NamedEvent::create(QString::fromStdString(m_guid + "camera_source_alive"));
        // The session's device status file, one per source, in the plug-in's configuration folder.
        char *folder = obs_module_config_path("");
        char *file = obs_module_config_path(("status-" + m_guid + ".json").c_str());
        if (folder && file) {
            os_mkdirs(folder);
            m_statusFile = file;
        }
        bfree(folder);
        bfree(file);
        StartSession();
        Update(settings);
        m_frames = std::thread(&CameraSource::FrameThread, this);
    }

    ~CameraSource() override
    {
        m_stop = true;
        if (m_frames.joinable())
            m_frames.join();
        m_io.Close();
        // A session that died left its frame pools in shared memory; a live one holds them still.
        for (std::uint64_t handle : m_poolHandles)
            DropSharedFramePool(m_guid, handle);
        // Without its alive event the session ends by itself; its exit is collected aside, and
        // what it left of its pools then goes (a session may die on its way out).
        m_alive.reset();
        if (m_pid > 0)
            reapSession(m_pid, m_guid, m_poolHandles);
    }

    void Update(obs_data_t *settings)
    {
        const char *json = obs_data_get_json(settings);
        Send(PIPE_MSG_DSHOW_CONFIG, json ? json : "{}");
        const bool active = obs_data_get_bool(settings, TVC_CAMERA_ACTIVE);
        Send(PIPE_MSG_DSHOW_ACTIVE, nlohmann::json{{"active_flag", active}}.dump());
    }

    obs_properties_t *Properties()
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *list = obs_properties_add_list(props, TVC_CAMERA_DEVICE_ID, obs_module_text("Device"),
                                                       OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
        auto *devices = new PropertiesDevices;
        tvc_properties_set_param(props, devices, [](void *param) { delete static_cast<PropertiesDevices *>(param); });
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The session's list as it is now (devices come and go): asked for each window and
            // waited for a while, longer before its first list, without which no camera is offered.
            if (m_pid > 0 && !m_sessionLost) {
                const std::uint64_t asked = m_deviceLists;
                const auto patience = asked == 0 ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(1000);
                lock.unlock();
                Send(PIPE_MSG_VIDEO_DEVICE_REQUEST, "{}");
                lock.lock();
                m_devicesArrived.wait_for(lock, patience, [this, asked] { return m_deviceLists > asked; });
            }
            devices->devices = m_devices;
        }
        for (const CameraDevice &device : devices->devices)
            obs_property_list_add_string(list, device.name.c_str(), DShow::EncodeDeviceId(device.name, device.path).c_str());
        obs_property_set_modified_callback2(list, OnDeviceModified, devices);
        obs_properties_add_bool(props, TVC_CAMERA_ACTIVE, obs_module_text("Active"));
        // The device's own settings window, which the session's capture opens.
        obs_property_t *buttons = obs_properties_add_button_group(props, "button group", "");
        obs_property_button_group_add_item(buttons, "video_config", obs_module_text("VideoConfig"), true, nullptr);
        obs_property_button_group_set_clicked_callback(props, buttons,
                                                       [](obs_properties_t *, obs_property_t *, void *data, size_t) {
                                                           if (data)
                                                               static_cast<CameraSource *>(data)->OpenDeviceDialog();
                                                           return false;
                                                       });
        // The device's default format, or a size of its own.
        obs_property_t *resType = obs_properties_add_list(props, TVC_CAMERA_RES_TYPE, obs_module_text("ResFPSType"),
                                                          OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_INT);
        obs_property_list_add_int(resType, obs_module_text("ResFPSType.DevPreferred"), 0);
        obs_property_list_add_int(resType, obs_module_text("ResFPSType.Custom"), 1);
        obs_property_set_modified_callback2(resType, OnResTypeModified, devices);
        obs_properties_add_list(props, TVC_CAMERA_RESOLUTION, obs_module_text("Resolution"), OBS_COMBO_TYPE_LIST,
                                OBS_COMBO_FORMAT_STRING);
        return props;
    }

    void OpenDeviceDialog()
    {
        Send(PIPE_MSG_OPEN_DIALOG,
             nlohmann::json{{"dialog_type", 0}, {"parent_window", m_ownerWindow.load()}}.dump());
    }

    // libobs gives a loaded source its private settings after create; the loader calls this
    // once they are there, on its own thread, which is the one the studio's commands come from.
    void Load()
    {
        OBSDataAutoRelease stored = obs_source_get_private_settings(m_source);
        if (HoldsBackground(stored))
            Segmentation(stored);
    }

    // The graphics adapter the studio renders on; the renderer follows it when it changes.
    void Tick()
    {
        const std::uint64_t luid = gs_adapter_get_luid();
        if (m_luid.exchange(luid) == luid)
            return;
        Send(PIPE_MSG_D3D11_CONFIG, nlohmann::json{{"low_part", std::uint32_t(luid & 0xFFFFFFFFu)},
                                                   {"high_part", std::int32_t(std::uint32_t(luid >> 32))}}
                                        .dump());
    }

    // The studio's effect commands go to the session as they are; it reads their switch keys.
    bool Command(obs_data_t *command)
    {
        const char *method = obs_data_get_string(command, "method");
        if (std::strcmp(method, "owner") == 0) {
            // The window the device's settings window belongs to; 0 when its panel lets go.
            m_ownerWindow = std::uint64_t(obs_data_get_int(command, "hwnd"));
            return true;
        }
        const char *json = obs_data_get_json(command);
        std::uint32_t type = 0;
        if (std::strcmp(method, "beauty") == 0)
            type = PIPE_MSG_BEAUTY_CONFIG;
        else if (std::strcmp(method, "auto_beauty") == 0)
            type = PIPE_MSG_AUTO_BEAUTY_CONFIG;
        else if (std::strcmp(method, "segmentation") == 0)
            return Segmentation(command);
        if (!type || !json)
            return false;
        Send(type, json);
        return true;
    }

    // The studio keeps the virtual background in the private settings and hands them over whole.
    void PrivateUpdate(obs_data_t *settings)
    {
        if (HoldsBackground(settings))
            Segmentation(settings);
    }

    bool Segmentation(obs_data_t *settings)
    {
        const SegmentationKeys keys = SegmentationKeys::read(settings);
        m_segmentation.Choose(keys);
        m_background.Apply(keys);
        return true;
    }

    // "background_failure": the background that the notice of that "code" is about, as its
    // command named it ("path", "stop_motion_file_path"); "found" false for a code not kept.
    void PrivateData(obs_data_t *query)
    {
        if (std::strcmp(obs_data_get_string(query, "method"), "background_failure") != 0)
            return;
        std::string path, stillPath;
        const bool found = m_segmentation.Failure(int(obs_data_get_int(query, "code")), path, stillPath);
        obs_data_set_bool(query, "found", found);
        obs_data_set_string(query, "path", path.c_str());
        obs_data_set_string(query, "stop_motion_file_path", stillPath.c_str());
    }

    void OnPipeError(PipeErrorType type, std::uint32_t code) override
    {
        // Our own Close cancels the reader; that is no error.
        if (m_stop || (type == PIPE_ERROR_READ && code == ECANCELED))
            return;
        blog(LOG_WARNING, "[dshow_input] pipe error %s code %u", GetPipeErrorName(type), code);
        // A session that is gone takes the camera's effects with it; said once.
        if (!m_sessionLost.exchange(true))
            obs_source_send_notify(m_source, kNoticeSessionFailed, int(type));
    }
    void OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body) override
    {
        if (header.type != PIPE_MSG_HEARTBEAT)
            blog(LOG_INFO, "[dshow_input] '%s' from the session: %s", obs_source_get_name(m_source),
                 GetPipeMessageTypeName(header.type).c_str());
        if (header.type == PIPE_MSG_SENSETIME_INITED) {
            obs_source_send_notify(m_source, kNoticeEffectInited, 0);
            return;
        }
        if (!body)
            return;
        const std::string text(body.get(), strnlen(body.get(), header.length));
        const nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
        DShow::JsonMembers members(value);
        // A report with a member of a wrong kind is logged and dropped.
        const auto refused = [&] {
            if (members.Ok())
                return false;
            blog(LOG_WARNING, "[dshow_input] '%s' from the session is dropped: %s",
                 GetPipeMessageTypeName(header.type).c_str(), members.Error().c_str());
            return true;
        };
        // The session's device reports become the source's capture state and image status.
        if (header.type == PIPE_MSG_DSHOW_VALID) {
            const bool valid = members.Bool("valid_flag", false);
            const int code = int(members.Integer("valid_error_code", 0));
            if (refused())
                return;
            obs_source_set_capture_valid(m_source, valid, code);
            // A command sent before the session had its renderer was dropped there: the
            // capture runs now, so its renderer does.
            if (valid)
                m_segmentation.Resend();
            return;
        }
        if (header.type == PIPE_MSG_IMAGE_NORMAL) {
            const bool normal = members.Bool("image_normal_flag", false);
            if (!refused())
                obs_source_set_image_status(m_source, normal);
            return;
        }
        if (header.type == PIPE_MSG_EXCEPTION) {
            const int type = int(members.Integer("exception_type", 0));
            const int subCode = int(members.Integer("sub_code", 0));
            int message = 0, code = 0;
            if (refused())
                return;
            if (exceptionNotice(type, subCode, message, code))
                obs_source_send_notify(m_source, message, code);
            else
                blog(LOG_WARNING, "[dshow_input] unknown exception from the session: %s", text.c_str());
            return;
        }
        if (refused())
            return;
        if (header.type != PIPE_MSG_VIDEO_DEVICE_RESPONSE)
            return;
        std::vector<CameraDevice> devices = ReadDeviceList(value);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices = std::move(devices);
        ++m_deviceLists;
        m_devicesArrived.notify_all();
    }
    void OnPipeMessageSent(const PipeMessageHeader &header, const std::string &body) override
    {
        blog(LOG_DEBUG, "[dshow_input] '%s' to the session: %s %s", obs_source_get_name(m_source),
             GetPipeMessageTypeName(header.type).c_str(), body.c_str());
    }

private:
    void StartSession()
    {
        const std::string program = sessionProgram();
        if (!m_pipes.Create() || program.empty())
            return;
        int childWrite = -1, childRead = -1;
        m_pipes.GetChildHandles(childWrite, childRead);
        obs_video_info ovi{};
        obs_get_video_info(&ovi);
        m_pid = SpawnSessionProcess(program,
                                    {m_guid, "1.0.0", "", "", "", m_statusFile, "0",
                                     obs_source_get_name(m_source), std::to_string(::getpid()),
                                     std::to_string(childRead), std::to_string(childWrite), "", "", "", "0", "0"},
                                    {childRead, childWrite});
        m_pipes.CloseChildHandles();
        if (m_pid <= 0) {
            blog(LOG_ERROR, "[dshow_input] the effect session %s could not start", program.c_str());
            m_sessionLost = true;
            obs_source_send_notify(m_source, kNoticeSessionFailed, 0);
            return;
        }
        m_io.OpenServer(m_pipes, this);
        m_pipes.Close();

        obs_audio_info oai{};
        obs_get_audio_info(&oai);
        Send(PIPE_MSG_AUDIO_CONFIG, nlohmann::json{{"audio_format", kSampleFormatFloatPlanar},
                                                   {"audio_channel", get_audio_channels(oai.speakers)},
                                                   {"audio_samplerate", oai.samples_per_sec}}
                                        .dump());
        if (ovi.fps_den)
            Send(PIPE_MSG_RENDER_FPS, nlohmann::json{{"render_fps", ovi.fps_num / ovi.fps_den}}.dump());
        Tick();
    }

    void Send(std::uint32_t type, const std::string &body)
    {
        m_io.Send({kPipeMessageMagic, type, std::uint32_t(body.size() + 1)}, body.c_str(), false);
    }

    // The session's newest pools, for the clean-up after it; those it replaced it removed itself.
    void notePool(std::uint64_t handle)
    {
        if (std::find(m_poolHandles.cbegin(), m_poolHandles.cend(), handle) != m_poolHandles.cend())
            return;
        if (m_poolHandles.size() == kPoolsKept)
            m_poolHandles.erase(m_poolHandles.begin());
        m_poolHandles.push_back(handle);
    }

    void FrameThread()
    {
        SharedHandleBuffer video(m_guid);
        AudioCircleBuffer audio(m_guid);
        while (!m_stop && (video.Open() != 0 || audio.Open() != 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        SharedFrame frame;
        std::vector<std::uint8_t> samples(AudioCircleBuffer::kDataBytes);
        // The frames' time from the renderer's write to their output here, logged per 300 frames.
        int frames = 0;
        std::uint64_t ageSum = 0;
        std::uint32_t ageMax = 0;
        while (!m_stop) {
            video.WaitDataChanged(20);
            VideoItemInfo info{};
            std::uint64_t handle = 0;
            if (video.Read(&info, sizeof info, &handle, sizeof handle) && ReadSharedFrame(m_guid, handle, frame)) {
                notePool(handle);
                obs_source_frame out{};
                out.data[0] = frame.pixels.data();
                out.linesize[0] = frame.pitch;
                out.width = frame.width;
                out.height = frame.height;
                out.format = VIDEO_FORMAT_BGRA;
                out.timestamp = os_gettime_ns();
                m_background.Compose(frame.pixels.data(), int(frame.width), int(frame.height), int(frame.pitch),
                                     out.timestamp);
                // The studio switches a camera whose background cannot be shown back to its own,
                // when that background is still the one chosen: the code names it.
                std::string failedPath, failedStill;
                if (m_background.TakeFailure(failedPath, failedStill))
                    obs_source_send_notify(m_source, kNoticeBackgroundFailed,
                                           m_segmentation.NoteFailure(failedPath, failedStill));
                obs_source_output_video(m_source, &out);
                const std::uint32_t age = std::uint32_t(out.timestamp / 1000000) - info.write_ms;
                ageSum += age;
                ageMax = std::max(ageMax, age);
                if (++frames == 300) {
                    blog(LOG_DEBUG, "[dshow_input] '%s' %d frames, renderer to source %.2f ms on average, %u at most",
                         obs_source_get_name(m_source), frames, double(ageSum) / frames, ageMax);
                    frames = 0;
                    ageSum = 0;
                    ageMax = 0;
                }
            }
            AudioItemInfo item{};
            while (audio.Read(&item, sizeof item, samples.data(), int(samples.size()))) {
                if (item.frames <= 0 || item.format != int(kSampleFormatFloatPlanar))
                    continue;
                obs_source_audio out{};
                out.data[0] = samples.data();
                if (item.channels > 1)
                    out.data[1] = samples.data() + AudioCircleBuffer::kPlaneBytes;
                out.frames = std::uint32_t(item.frames);
                out.speakers = item.channels > 1 ? SPEAKERS_STEREO : SPEAKERS_MONO;
                out.format = AUDIO_FORMAT_FLOAT_PLANAR;
                out.samples_per_sec = std::uint32_t(item.sample_rate);
                out.timestamp = os_gettime_ns();
                obs_source_output_audio(m_source, &out);
            }
        }
    }

    obs_source_t *m_source;
    std::string m_guid;
    std::string m_statusFile;
    std::unique_ptr<tvc::platform::NamedEvent> m_alive;
    PipeServer m_pipes;
    PipeIO m_io;
    pid_t m_pid = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sessionLost{false};
    std::atomic<std::uint64_t> m_ownerWindow{0};
    std::atomic<std::uint64_t> m_luid{0};
    std::thread m_frames;
    // The frame thread's alone until it is joined.
    std::vector<std::uint64_t> m_poolHandles;
    static constexpr std::size_t kPoolsKept = 8;
    std::mutex m_mutex;
    std::condition_variable m_devicesArrived;
    // The session's newest device list (under m_mutex).
    std::vector<CameraDevice> m_devices;
    std::uint64_t m_deviceLists = 0; // lists received
    VirtualBackground m_background;
    SegmentationChannel m_segmentation{[this](const std::string &body) { Send(PIPE_MSG_SEGMEN_CONFIG, body); }};
};

// The type's properties, asked without a source by windows that have none yet (the photo
// dialogs): a short-lived private camera asks its session for the devices; only the list is
// handed out, so nothing in it points to that camera.
obs_properties_t *typeProperties()
{
    obs_properties_t *props = obs_properties_create();
    obs_property_t *list = obs_properties_add_list(props, TVC_CAMERA_DEVICE_ID, obs_module_text("Device"),
                                                   OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    obs_source_t *probe = obs_source_create_private("dshow_input", "dshow-input-device-list", nullptr);
    if (!probe)
        return props;
    obs_properties_t *probed = obs_source_properties(probe);
    obs_property_t *found = obs_properties_get(probed, TVC_CAMERA_DEVICE_ID);
    for (size_t i = 0; found && i < obs_property_list_item_count(found); ++i)
        obs_property_list_add_string(list, obs_property_list_item_name(found, i), obs_property_list_item_string(found, i));
    obs_properties_destroy(probed);
    obs_source_release(probe);
    return props;
}

} // namespace

void register_dshow_input()
{
    obs_source_info info{};
    info.id = "dshow_input";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.output_flags = OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_AUDIO | OBS_SOURCE_DO_NOT_DUPLICATE;
    info.icon_type = OBS_ICON_TYPE_CAMERA;
    info.get_name = [](void *) { return obs_module_text("VideoCaptureDevice"); };
    info.create = [](obs_data_t *settings, obs_source_t *source) -> void * {
        return new CameraSource(settings, source);
    };
    info.destroy = [](void *data) { delete static_cast<CameraSource *>(data); };
    info.update = [](void *data, obs_data_t *settings) { static_cast<CameraSource *>(data)->Update(settings); };
    info.video_tick = [](void *data, float) { static_cast<CameraSource *>(data)->Tick(); };
    info.load = [](void *data, obs_data_t *) { static_cast<CameraSource *>(data)->Load(); };
    info.get_defaults = [](obs_data_t *settings) { obs_data_set_default_bool(settings, TVC_CAMERA_ACTIVE, true); };
    info.get_properties = [](void *data) {
        return data ? static_cast<CameraSource *>(data)->Properties() : typeProperties();
    };
    tvc_source_ext_info ext{};
    ext.set_private_data = [](void *data, obs_data_t *command) {
        return data && command && static_cast<CameraSource *>(data)->Command(command);
    };
    ext.get_private_data = [](void *data, obs_data_t *query) {
        if (data && query)
            static_cast<CameraSource *>(data)->PrivateData(query);
    };
    ext.private_update = [](void *data, obs_data_t *settings) {
        if (data && settings)
            static_cast<CameraSource *>(data)->PrivateUpdate(settings);
    };
    tvc_register_source_ext(&info, &ext);
}

void join_dshow_session_reapers()
{
    std::vector<SessionReaper> reapers;
    {
        std::lock_guard<std::mutex> lock(g_reapersLock);
        g_reapersJoined = true;
        reapers.swap(g_reapersList());
    }
    // A session that has not ended by the unload is ended now: its reaper must not wait on.
    for (SessionReaper &reaper : reapers) {
        if (!*reaper.done)
            ::kill(reaper.pid, SIGKILL);
        reaper.thread.join();
    }
}
