// TVCDShowCaptureImpl: the capture settings, and the device configurations made from them.

#include "TVCDShowCaptureImpl.h"

#include "CaptureLog.h"
#include "CaptureSettings.h"
#include "GetJsonValue.h"
#include "TVCDeviceStatus.h"
#include "TVCIRender.h"

#include "Text.h"

#include <cstdio>

using namespace std::placeholders;

// Returns true when the device has to be restarted, which UpdateSettings turns into an activation.
// Text that cannot be parsed also returns true and leaves the stored settings as they were, so
// that activation runs with the previous ones.
bool TVCDShowCaptureImpl::CheckSettings(const std::string &text)
{
    try {
        nlohmann::json settings = nlohmann::json::parse(text);
        if (!settings.is_object())
            throw std::invalid_argument("the settings are not a JSON object");
        // Held from the comparison to the replacement, so no other thread can read or change the
        // settings between the two.
        std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
        if (capture::SettingsNeedRestart(m_settings, settings)) {
            m_settings = std::move(settings);
            return true;
        }
        CAPTURE_INFO("only update render param, no need to restart device");
        // Must come before the move, which leaves the local object without its values.
        UpdateRenderParams(settings);
        m_settings = std::move(settings);
        return false;
    } catch (const std::exception &error) {
        CAPTURE_ERROR("CheckSettings error occurred: %s", error.what());
    }
    return true;
}

// Besides the given settings this uses state left by ConfigureVideo: the capture's pixel format
// for the colour space and the two flip flags. ActivateDevices therefore calls it only after the
// device has started.
void TVCDShowCaptureImpl::UpdateRenderParams(const nlohmann::json &settings)
{
    const int space = capture::ColorSpaceOf(GetJsonValue(settings, "color_space", ""), m_videoConfig.format);
    const int range = capture::ColorRangeOf(GetJsonValue(settings, "color_range", ""));
    const bool delay = GetJsonValue(settings, "video_delay", false);
    const int delayMs = GetJsonValue(settings, "video_delay_ms", 0);
    if (!m_sink)
        return;
    m_sink->SetColorParams(space, range, m_flipVertically, m_flipHorizontally);
    m_sink->SetVideoDelay(delayMs, delay);
}

// Gives a valid mode only if the resolution parses and the camera offers a match. Otherwise the
// default mode comes back and ConfigureVideo lets the device layer choose, so a bad custom setting
// does not by itself fail the activation.
TVCDShowCaptureImpl::CustomMode TVCDShowCaptureImpl::ResolveCustomMode(const nlohmann::json &settings,
                                                                      const DShow::VideoDevice &device,
                                                                      const std::string &name)
{
    CustomMode mode;
    const std::string resolution = GetJsonValue(settings, "resolution", "");
    int width = 0, height = 0;
    // Both numbers must be read: "1280x720" gives 2 conversions, while "1280" gives 1 and ends in
    // the warning branch.
    if (!resolution.empty() && std::sscanf(resolution.c_str(), "%dx%d", &width, &height) == 2) {
        int64_t interval = GetJsonValue<int64_t>(settings, "frame_interval", -1);
        // With -1, which is also the value for a missing key, the interval from
        // SetDefaultFrameInterval applies. It is read under the lock because other threads may set
        // it.
        if (interval == -1) {
            std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
            interval = m_defaultFrameInterval;
        }
        const auto format = DShow::VideoFormat(GetJsonValue(settings, "video_format", 0));
        const capture::CapsMatch match = capture::MatchVideoCaps(device, width, height, format, interval);
        // A match of the format alone is enough. The interval is then the best one the matcher
        // found, not necessarily the one asked for.
        if (match.matched || match.formatMatched) {
            mode = CustomMode{true, width, height, match.bestInterval, format};
        } else {
            CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Video format match failed [%s] resolution:%dx%d format:%s",
                          name.c_str(), width, height, capture::VideoFormatName(format).c_str());
        }
    } else {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] ResolutionValid failed [%s] resolution:%s", name.c_str(),
                      resolution.c_str());
    }
    if (!mode.valid) {
        mode = CustomMode();
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Custom settings for camera is invalid, use default settings.[%s]",
                      name.c_str());
    }
    return mode;
}

// Finds the camera, fills m_videoConfig and hands it to the device; false ends the activation. It
// also notes what audio the camera offers, which ConfigureAudio reads, so it has to run first.
bool TVCDShowCaptureImpl::ConfigureVideo(const nlohmann::json &settings)
{
    const std::string encoded = GetJsonValue(settings, "video_device_id", "");
    if (encoded.empty())
        return false;
    m_flipVertically = GetJsonValue(settings, "flip_vertically", false);
    m_flipHorizontally = GetJsonValue(settings, "flip_horizontally", false);
    auto id = capture::DecodeDeviceId(encoded);
    if (!id) {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] DecodeDeviceId failed (cannot parse device id) settings:%s",
                      encoded.c_str());
        return false;
    }

    DShow::VideoDevice device;
    bool found = false;
    {
        EnumerationMark mark;
        std::vector<DShow::VideoDevice> devices;
        DShow::Device::EnumVideoDevices(devices);
        if (const DShow::VideoDevice *named = capture::FindVideoDevice(devices, encoded)) {
            // A copy, because named points into the local list, which is gone after this block.
            device = *named;
            found = true;
            // The device's own name and path: an id an older version stored may split otherwise.
            id->name = device.name;
            id->path = device.path;
        }
    }
    const std::string name = DShow::ToUtf8(id->name);
    TVCDeviceStatus::Instance().SetDevice(name.empty() ? "unknown" : name, DShow::ToUtf8(id->path));
    if (!found) {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] Get device failed (cannot find device) [%s]", name.c_str());
        return false;
    }

    const int resType = GetJsonValue(settings, "res_type", 0);
    const CustomMode mode = resType == 1 ? ResolveCustomMode(settings, device, name) : CustomMode();
    // Compared before the new name and path are stored. A different camera empties the sink, so
    // the old picture does not linger; setting up the same camera again keeps the last frame.
    if (id->name != m_videoConfig.name || id->path != m_videoConfig.path) {
        ClearSink(0);
        ClearSink(1);
    }
    m_videoConfig.name = id->name;
    m_videoConfig.path = id->path;
    m_videoConfig.useDefaultConfig = !mode.valid;
    m_videoConfig.cx = mode.width;
    m_videoConfig.cy = mode.height;
    m_videoConfig.frameInterval = mode.interval;
    m_videoConfig.internalFormat = mode.format;
    m_deviceHasAudio = device.audioAvailable;
    m_deviceHasSeparateAudioFilter = device.audioFromSeparateDevice;
    m_videoConfig.callback = std::bind(&TVCDShowCaptureImpl::HandleVideoSample, this, _1, _2, _3, _4, _5, _6);
    // Requests the same format for delivery as for capture. HandleVideoSample later picks the
    // decoder and the planes from this field.
    m_videoConfig.format = m_videoConfig.internalFormat;
    if (!m_device.SetVideoConfig(&m_videoConfig)) {
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] device.SetVideoConfig failed [%s]", name.c_str());
        return false;
    }

    // Intervals are in 100 ns units: 333333 gives about 30 fps. An interval of 0 gives 0 instead
    // of a division by zero.
    const double fps = m_videoConfig.frameInterval != 0 ? 10000000.0 / double(m_videoConfig.frameInterval) : 0;
    m_monitor.SetExpectedRate(fps);
    m_monitor.SetName(VideoNameLocked());
    if (capture::traceDeviceLog) {
        const std::string path = DShow::ToUtf8(id->path);
        tvc_logex(false, TVC_LOG_INFO, capture::kLogModule, __FILE__, __LINE__,
                  {{"videoDevice", name.c_str()}, {"videoPathId", path.c_str()}}, -1,
                  "settings updated:\n\tvideo device: %s\n\tvideo path: %s\n\tresType: %s\n\tresolution: %dx%d\n\t"
                  "fps: %0.2f (interval: %lld)\n\tformat: %s",
                  name.c_str(), path.c_str(), resType == 1 ? "custom mode" : "default mode", m_videoConfig.cx,
                  m_videoConfig.cy, fps, static_cast<long long>(m_videoConfig.frameInterval),
                  capture::VideoFormatName(m_videoConfig.internalFormat).c_str());
    }

    const int buffering = GetJsonValue(settings, "buffering", 0);
    // 0 leaves the choice to the device's default, 1 turns buffering on and other values turn it
    // off.
    const bool buffered = buffering == 0 ? capture::IsBufferedByDefault(m_videoConfig) : buffering == 1;
    // The name is lowered first, so the match ignores ASCII case.
    const bool decoupled = DShow::Contains(DShow::AsciiLower(id->name), u"gv-usb2");
    if (m_callback)
        m_callback->OnBufferingChanged(buffered, decoupled);
    return true;
}

// Chooses between a separately selected device, audio from the camera itself and the camera's
// separate audio filter. False is not fatal: ActivateDevices logs it and goes on with video alone.
bool TVCDShowCaptureImpl::ConfigureAudio(const nlohmann::json &settings)
{
    const std::string encoded = GetJsonValue(settings, "audio_device_id", "");
    const bool custom = GetJsonValue(settings, "use_custom_audio_device", false);
    if (custom) {
        const auto id = capture::DecodeDeviceId(encoded);
        if (!id) {
            CAPTURE_TRACE(TVC_LOG_WARN,
                          "[TRACE-DEVICE] Decode audio DeviceId failed (cannot parse device id) settings:%s",
                          encoded.c_str());
            return false;
        }
        // Only the audio is emptied here, since the picture does not depend on this device.
        if (id->name != m_audioConfig.name || id->path != m_audioConfig.path)
            ClearSink(1);
        m_audioConfig.name = id->name;
        m_audioConfig.path = id->path;
        m_audioConfig.useBuiltInAudio = false;
        m_audioConfig.useCorrespondingAudioDevice = m_deviceHasSeparateAudioFilter;
    } else {
        // A camera without audio is no failure. The rate and channels stay at the zeros set by
        // ActivateDevices, so HasAudio reports false.
        if (!m_deviceHasAudio)
            return true;
        // Exactly one of the two flags is set here: built-in audio if the camera delivers it
        // itself, the corresponding device if it has its own filter.
        m_audioConfig.useBuiltInAudio = !m_deviceHasSeparateAudioFilter;
        m_audioConfig.useCorrespondingAudioDevice = m_deviceHasSeparateAudioFilter;
    }
    m_audioConfig.callback = std::bind(&TVCDShowCaptureImpl::HandleAudioSample, this, _1, _2, _3, _4, _5);
    const int mode = GetJsonValue(settings, "audio_output_mode", 0);
    m_audioConfig.mode = DShow::AudioMode(mode);
    if (!m_device.SetAudioConfig(&m_audioConfig)) {
        const std::string name = DShow::ToUtf8(m_audioConfig.name);
        CAPTURE_TRACE(TVC_LOG_WARN, "[TRACE-DEVICE] device.SetAudioConfig failed [%s]",
                      name.empty() ? "unknown" : name.c_str());
        return false;
    }
    const bool useVideo = m_audioConfig.useBuiltInAudio;
    CAPTURE_TRACE(TVC_LOG_INFO, "\tusing video device audio: %s", useVideo ? "yes" : "no");
    if (!useVideo) {
        if (m_audioConfig.useCorrespondingAudioDevice)
            CAPTURE_TRACE(TVC_LOG_INFO, "\t[TRACE-DEVICE] separate audio filter");
        else
            CAPTURE_TRACE(TVC_LOG_INFO, "\t[TRACE-DEVICE] audio device: %s", DShow::ToUtf8(m_audioConfig.name).c_str());
    }
    CAPTURE_TRACE(TVC_LOG_INFO, "\tsample rate: %d\n\tchannels: %d\n\tuseCustomAudio: %s\n\taudio type: %s",
                  m_audioConfig.sampleRate, m_audioConfig.channels, custom ? "yes" : "no",
                  capture::AudioModeName(mode).c_str());
    return true;
}
