/*
 * Builds and runs a capture chain from a video and an audio source to the caller's callbacks.
 * CreateGraph comes first, then SetVideoConfig, SetAudioConfig, ConnectFilters and Start; video
 * goes before audio when the audio source is derived from the video device. Sources push samples
 * through a sink set on their pins into a capture filter, which calls Receive. Receive passes raw
 * samples on at once but gathers encoded ones. In audio output mode the samples go to a PulseAudio
 * renderer instead. Device events and stream errors are queued for a message thread, which makes
 * the IDeviceCallback calls.
 */
#include "HDevice.h"

#include "ClosestMediaType.h"
#include "DShowLog.h"
#include "Device.h"
#include "DeviceEvents.h"
#include "DeviceRegistry.h"
#include "EncodedDevices.h"
#include "PulseAudio.h"
#include "Text.h"
#include "TsDemuxer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace DShow {

namespace {

std::string U8(const std::u16string &text)
{
    return ToUtf8(text);
}

// Only the listed raw formats are tied to a fixed subtype; for the rest, such as H264, the media
// type's own subtype is expected. With ARGB the result is MEDIASUBTYPE_ARGB32 whatever subtype the
// type holds.
GUID ExpectedVideoSubType(VideoFormat format, const AM_MEDIA_TYPE &type)
{
    switch (format) {
    case VideoFormat::ARGB: return MEDIASUBTYPE_ARGB32;
    case VideoFormat::XRGB: return MEDIASUBTYPE_RGB32;
    case VideoFormat::RGB24: return MEDIASUBTYPE_RGB24;
    case VideoFormat::YVYU: return MEDIASUBTYPE_YVYU;
    case VideoFormat::YUY2: return MEDIASUBTYPE_YUY2;
    case VideoFormat::UYVY: return MEDIASUBTYPE_UYVY;
    default: return type.subtype;
    }
}

// Start turns these codes into Result::InUse instead of Result::Error. EBUSY is what a source's
// Run gives when the device is held elsewhere.
bool IsInUse(HRESULT hr)
{
    return hr == HR_NO_SYSTEM_RESOURCES || hr == HR_GEN_FAILURE || hr == HResultFromErrno(EBUSY);
}

} // namespace

// A null callback is allowed: CreateGraph then starts no message thread and WatchDevices does not
// subscribe to device events.
HDevice::HDevice(IDeviceCallback *callback) : m_callback(callback) {}

// The order matters. Streams stop first, then the event subscription goes, since its handler posts
// to the message thread that is joined next. Pins are disconnected before the capture filters and
// the renderer are destroyed, because the sinks hold raw pointers to those objects.
HDevice::~HDevice()
{
    Stop();
    if (m_eventToken)
        DeviceEvents::Unsubscribe(m_eventToken);
    StopMessageThread();
    RemoveAllFilters();
    videoCapture.reset();
    audioCapture.reset();
    m_audioOutput.reset();
    m_audioFilter.reset();
    m_videoFilter.reset();
}

// Guards the calls that need a created graph and a stopped chain. Start goes through it too, so a
// second Start without a Stop between gives Result::Error.
bool HDevice::Check(const char *operation) const
{
    if (!initialized) {
        LogError("%s: context not initialized", operation);
        return false;
    }
    if (active) {
        LogError("%s: cannot be used while active", operation);
        return false;
    }
    return true;
}

void HDevice::AddFilter(const char *name, const std::shared_ptr<SourceFilter> &filter)
{
    m_graph.emplace_back(name, filter);
}

void HDevice::RemoveFilter(const std::shared_ptr<SourceFilter> &filter)
{
    // Some graph entries are names with a null filter; a null argument would match and erase them
    // all.
    if (!filter)
        return;
    m_graph.erase(std::remove_if(m_graph.begin(), m_graph.end(),
                                 [&filter](const auto &entry) { return entry.second == filter; }),
                  m_graph.end());
}

void HDevice::RemoveAllFilters()
{
    // Entries with a null filter have no pins, so they are passed over here and simply cleared
    // below.
    for (auto &entry : m_graph) {
        if (entry.second) {
            for (OutputPin *pin : entry.second->Pins())
                pin->Disconnect();
        }
    }
    m_graph.clear();
}

void HDevice::LogFilters() const
{
    LogDebug("Loaded filters:");
    for (const auto &entry : m_graph)
        LogDebug("\t%s", entry.first.c_str());
}

// A second call warns and returns false, leaving the existing graph and message thread as they
// are.
bool HDevice::CreateGraph()
{
    if (initialized) {
        LogWarning("Graph already created");
        return false;
    }
    StopMessageThread();
    StartMessageThread();
    initialized = true;
    return true;
}

// Takes the old video source down before looking at the new configuration, so a null config just
// removes video, and a failed call does not bring the earlier device back. On success the caller's
// config receives the values actually chosen.
bool HDevice::SetVideoConfig(VideoConfig *config)
{
    if (!Check("SetVideoConfig"))
        return false;
    m_videoMediaType = OwnedMediaType();
    videoInUse = false;
    if (m_videoFilter) {
        // A device that also supplies built-in audio keeps its audio pin connected; the other pins
        // let go of the capture filter that is destroyed below.
        for (OutputPin *pin : m_videoFilter->Pins()) {
            if (pin->MajorType() != MEDIATYPE_Audio)
                pin->Disconnect();
        }
    }
    RemoveFilter(m_videoFilter);
    // RemoveFilter cannot reach this entry, which has a null filter, so it is erased by name.
    m_graph.erase(std::remove_if(m_graph.begin(), m_graph.end(),
                                 [](const auto &entry) { return entry.first == "Video Capture Filter"; }),
                  m_graph.end());
    m_videoFilter.reset();
    videoCapture.reset();
    if (!config)
        return true;
    if (config->name.empty() && config->path.empty()) {
        LogError("No video device name or path specified");
        return false;
    }
    std::shared_ptr<SourceFilter> filter;
    if (!GetDeviceFilter(DeviceCategory::VideoInput, config->name, config->path, filter)) {
        LogError("Video device '%s': %s not found", U8(config->name).c_str(), U8(config->path).c_str());
        return false;
    }
    if (!filter) {
        LogError("Could not get video filter");
        return false;
    }
    // The setup works on the member copy because ConvertVideoSettings writes to videoConfig. The
    // caller's struct is overwritten only after the setup has succeeded.
    videoConfig = *config;
    if (!SetupVideoCapture(filter, videoConfig))
        return false;
    *config = videoConfig;
    WatchDevices();
    return true;
}

// config refers to videoConfig, so whatever ConvertVideoSettings stores is seen here through
// config. Known encoded devices branch off by name first; then a pin of video type is sought, and
// only without one are the pins named "656" and "TS Out" tried.
bool HDevice::SetupVideoCapture(const std::shared_ptr<SourceFilter> &filter, VideoConfig &config)
{
    if (const EncodedDevice *row = EncodedRowForConfiguration(config.name)) {
        // The result may be null; SetupEncodedVideoCapture tests for that.
        OutputPin *transport = filter->FindPinByName("TS Out");
        return SetupEncodedVideoCapture(filter, config, *row, transport);
    }
    // The camera's roll has no V4L2 control: a StreamCam reports rotation 0.
    isStreamCam = Contains(config.name, u"StreamCam");
    OutputPin *pin = filter->FindPin(MEDIATYPE_Video);
    if (!pin) {
        // Named-pin transport streams: a device whose only output is "656" or "TS Out".
        if (OutputPin *transport = filter->FindPinByName("656"))
            return SetupEncodedVideoCapture(filter, config, PIN_656, transport);
        if (OutputPin *transport = filter->FindPinByName("TS Out"))
            return SetupEncodedVideoCapture(filter, config, TS_OUT_PIN, transport);
        LogError("Could not get video pin");
        return false;
    }
    if (!pin->HasStreamConfig()) {
        LogError("Could not get IAMStreamConfig for device");
        return false;
    }
    // The pin's current type seeds the search. When the pin cannot report one, its first listed
    // FORMAT_VideoInfo type stands in; other failures end the setup.
    if (config.useDefaultConfig) {
        OwnedMediaType current;
        const HRESULT hr = pin->GetFormat(current);
        if (hr == E_NOTIMPL) {
            std::vector<OwnedMediaType> types;
            pin->EnumMediaTypes(types);
            auto it = std::find_if(types.begin(), types.end(),
                                   [](const OwnedMediaType &type) { return type->formattype == FORMAT_VideoInfo; });
            if (it == types.end()) {
                LogError("Couldn't get pin media type");
                return false;
            }
            m_videoMediaType = *it;
        } else if (FAILED(hr)) {
            LogErrorHr("Could not get default format for video", hr);
            return false;
        } else {
            m_videoMediaType = current;
        }
        // Size and frame interval come from the seed type, then both formats are opened to Any so
        // that the search below is not asked for a particular one.
        ConvertVideoSettings();
        config.internalFormat = VideoFormat::Any;
        config.format = VideoFormat::Any;
    }
    if (!GetClosestVideoMediaType(filter.get(), config, m_videoMediaType)) {
        LogError("Could not get closest video media type");
        return false;
    }
    // A pin that cannot set formats (E_NOTIMPL) is still accepted, and a busy one only sets
    // videoInUse, so just the remaining failures end the setup.
    const HRESULT hr = pin->SetFormat(m_videoMediaType.get());
    if (hr == HResultFromErrno(EBUSY)) {
        // Another program streams from the node: the configuration stands, and Start says so.
        LogWarningHr("Could not set video format, device already in use", hr);
        videoInUse = true;
    } else if (FAILED(hr) && hr != E_NOTIMPL) {
        LogErrorHr("Could not set video format", hr);
        return false;
    }
    // The chosen type can differ from the request, so videoConfig is refreshed before
    // config.format is used to derive the expected subtype.
    ConvertVideoSettings();
    CapturePinInfo info;
    info.sampleCallback = [this](MediaSample &sample) { Receive(true, sample); };
    info.expectedMajorType = m_videoMediaType->majortype;
    info.expectedSubType = ExpectedVideoSubType(config.format, m_videoMediaType.get());
    videoCapture = std::make_unique<CaptureFilter>(info);
    m_videoFilter = filter;
    // A name without a filter: LogFilters prints it, and SetVideoConfig finds it by this exact
    // text.
    m_graph.emplace_back("Video Capture Filter", nullptr);
    AddFilter("Video Filter", filter);
    return true;
}

// Puts a TsDemuxer between the device and the capture filter and gives it one video and one audio
// output pin, typed from the row instead of from the device. The demuxer becomes m_videoFilter, so
// a later SetAudioConfig with useBuiltInAudio looks for its audio pin there.
bool HDevice::SetupEncodedVideoCapture(const std::shared_ptr<SourceFilter> &filter, VideoConfig &config,
                                       const EncodedDevice &row, OutputPin *transportPin)
{
    // The device's transport stream goes into the demultiplexer; there is no crossbar, medium or
    // separate encoder filter to look up here.
    if (!transportPin) {
        LogWarning("Encoded Device: Failed to get output pin");
        return false;
    }
    auto demuxer = std::make_shared<TsDemuxer>(filter, transportPin);
    OwnedMediaType videoType;
    if (row.videoFormat != VideoFormat::H264) {
        LogWarning("CreateDemuxVideoPin: Invalid video format");
        return false;
    }
    videoType = MakeVideoMediaType(VideoFormat::H264, row.width, row.height, row.frameInterval);
    videoType->bTemporalCompression = true;
    if (!demuxer->CreateOutputPin(videoType.get(), "Demuxer Video Pin")) {
        LogWarning("CreateDemuxVideoPin: Failed to create video pin on demuxer");
        return false;
    }
    uint16_t tag = 0;
    // Each accepted format maps to the tag that ConvertAudioSettings turns back into the same
    // AudioFormat: AC3 goes out as WAVE_FORMAT_DOLBY_AC3 and is read back as AC3.
    switch (row.audioFormat) {
    case AudioFormat::AAC: tag = WAVE_FORMAT_RAW_AAC1; break;
    case AudioFormat::AC3: tag = WAVE_FORMAT_DOLBY_AC3; break;
    case AudioFormat::MPGA: tag = WAVE_FORMAT_MPEG; break;
    default:
        LogWarning("CreateDemuxAudioPin: Invalid audio format");
        return false;
    }
    OwnedMediaType audioType = MakeAudioMediaType(tag, row.samplesPerSecond, 16, 2);
    // The row holds no byte rate or block size for the compressed audio, so both fields are set to
    // zero.
    if (WAVEFORMATEX *wfx = audioType.Format<WAVEFORMATEX>()) {
        wfx->nAvgBytesPerSec = 0;
        wfx->nBlockAlign = 0;
    }
    if (!demuxer->CreateOutputPin(audioType.get(), "Demuxer Audio Pin")) {
        LogWarning("CreateDemuxAudioPin: Failed to create audio pin on demuxer");
        return false;
    }
    // The row replaces whatever size, rate and format the caller asked for. HD_PVR gives 720 by
    // 480, not flipped, with a frame interval of 166833 units of 100 ns, about 59.94 frames per
    // second.
    config.cx = row.width;
    config.cy = std::abs(row.height);
    config.flipped = row.height < 0;
    config.frameInterval = row.frameInterval;
    config.internalFormat = config.format = row.videoFormat;
    m_videoMediaType = videoType;
    CapturePinInfo info;
    info.sampleCallback = [this](MediaSample &sample) { Receive(true, sample); };
    info.expectedMajorType = videoType->majortype;
    info.expectedSubType = videoType->subtype;
    videoCapture = std::make_unique<CaptureFilter>(info);
    m_videoFilter = demuxer;
    AddFilter("Device", filter);
    AddFilter("Demuxer", demuxer);
    m_graph.emplace_back("Capture Filter", nullptr);
    bool outcome = true;
    OutputPin *videoPin = demuxer->FindPinByName("Demuxer Video Pin");
    OutputPin *audioPin = demuxer->FindPinByName("Demuxer Audio Pin");
    // Packet IDs are mapped once both pins exist, as each call names its pin. For HD_PVR 0x1011
    // goes to video and 0x1100 to audio; the audio mapping is not tried when the video one failed.
    HRESULT hr = demuxer->MapPacketId(videoPin, row.videoPacketId);
    if (FAILED(hr)) {
        LogWarningHr("Encoded Device: Failed to map demuxer video pin packet ID", hr);
        outcome = false;
    } else if (FAILED(hr = demuxer->MapPacketId(audioPin, row.audioPacketId))) {
        LogWarningHr("Encoded Device: Failed to map demuxer audio pin packet ID", hr);
        outcome = false;
    }
    encodedDevice = outcome;
    return outcome;
}

// Copies the current media type into videoConfig, both during setup and when Receive meets a new
// type mid-stream. Without a bitmap header nothing changes.
void HDevice::ConvertVideoSettings()
{
    const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(m_videoMediaType.get());
    if (!bmi)
        return;
    LogDebug("Video media type changed");
    videoConfig.cx = bmi->biWidth;
    // The sign of biHeight carries the row order, so it is split off: -1080 becomes cy 1080 with
    // flipped set, and 1080 leaves flipped false.
    videoConfig.cy = std::abs(bmi->biHeight);
    videoConfig.flipped = bmi->biHeight < 0;
    // The interval is read only from a FORMAT_VideoInfo block; with another format type the
    // earlier frameInterval stays.
    if (const VIDEOINFOHEADER *vih = m_videoMediaType.Format<VIDEOINFOHEADER>();
        vih && m_videoMediaType->formattype == FORMAT_VideoInfo)
        videoConfig.frameInterval = vih->AvgTimePerFrame;
    // Equality must be tested before internalFormat is overwritten. With YUY2 in both, a change to
    // UYVY moves both; with YUY2 as internalFormat and ARGB as format, only internalFormat changes
    // and the requested ARGB is kept.
    const bool same = videoConfig.internalFormat == videoConfig.format;
    GetMediaTypeVFormat(m_videoMediaType.get(), videoConfig.internalFormat);
    if (same)
        videoConfig.format = videoConfig.internalFormat;
}

// Clears the earlier audio chain, then finds the source in one of three ways: the configured video
// filter itself, the audio device that belongs to the video device's path, or a device given by
// name or path. A null config stops after the clearing and counts as success.
bool HDevice::SetAudioConfig(AudioConfig *config)
{
    if (!Check("SetAudioConfig"))
        return false;
    if (m_audioFilter) {
        for (OutputPin *pin : m_audioFilter->Pins()) {
            // The filter may also be the video source, so only its audio pins are disconnected.
            if (pin->MajorType() == MEDIATYPE_Audio)
                pin->Disconnect();
        }
    }
    // audioConfig still describes the earlier setup here. With built-in audio, m_audioFilter is
    // the video filter, and removing it would take the video's own graph entry away.
    if (!audioConfig.useBuiltInAudio)
        RemoveFilter(m_audioFilter);
    m_graph.erase(std::remove_if(m_graph.begin(), m_graph.end(),
                                 [](const auto &entry) {
                                     return entry.first == "Audio Capture Filter" || entry.first == "Audio Output Filter";
                                 }),
                  m_graph.end());
    m_audioFilter.reset();
    audioCapture.reset();
    m_audioOutput.reset();
    m_audioMediaType = OwnedMediaType();
    if (!config)
        return true;
    std::shared_ptr<SourceFilter> filter;
    if (config->useBuiltInAudio) {
        if (!m_videoFilter) {
            LogError("Tried to use video device's built-in audio, but no video device is present");
            return false;
        }
        filter = m_videoFilter;
    } else if (config->useCorrespondingAudioDevice) {
        // The configured video device's own path, also when it was named by name only.
        const std::u16string videoPath = m_videoFilter ? m_videoFilter->Path() : videoConfig.path;
        if (!GetDeviceAudioFilter(videoPath, filter)) {
            LogError("Corresponding audio device for '%s' not found", U8(videoPath).c_str());
            return false;
        }
    } else {
        if (config->name.empty() && config->path.empty()) {
            LogError("No audio device name or path specified");
            return false;
        }
        if (!GetDeviceFilter(DeviceCategory::AudioInput, config->name, config->path, filter)) {
            LogError("Audio device '%s': %s not found", U8(config->name).c_str(), U8(config->path).c_str());
            return false;
        }
    }
    audioConfig = *config;
    // In both modes the source was not picked by the name or path in config, so the stored ones
    // are taken from the filter that was found.
    if (config->useBuiltInAudio || config->useCorrespondingAudioDevice) {
        audioConfig.name = filter->Name();
        audioConfig.path = filter->Path();
    }
    if (config->mode == AudioMode::Capture) {
        if (!SetupAudioCapture(filter, audioConfig))
            return false;
        *config = audioConfig;
    } else if (!SetupAudioOutput(filter, audioConfig)) {
        return false;
    }
    WatchDevices();
    return true;
}

// Settles the audio type in one of three ways: the pin's current format, its first listed type, or
// the closest match to the requested settings. The choice ends up in m_audioMediaType, and
// ConvertAudioSettings then reads it back into audioConfig, which config refers to.
bool HDevice::SetupAudioCapture(const std::shared_ptr<SourceFilter> &filter, AudioConfig &config)
{
    OutputPin *pin = filter->FindPin(MEDIATYPE_Audio);
    if (!pin) {
        LogError("Could not get audio pin");
        return false;
    }
    const bool streamConfig = pin->HasStreamConfig();
    if (config.useDefaultConfig) {
        OwnedMediaType current;
        if (streamConfig && SUCCEEDED(pin->GetFormat(current))) {
            const WAVEFORMATEX *wfx = GetWaveFormat(current.get());
            if (wfx && wfx->wBitsPerSample == 24) {
                // 24-bit devices are asked for the same rate and channels in 16 bits.
                config.sampleRate = int32_t(wfx->nSamplesPerSec);
                config.channels = wfx->nChannels;
                config.format = AudioFormat::Wave16bit;
                // Clearing the flag sends this request through the closest-type search below. A
                // 48000 Hz stereo 24-bit default is then sought as 48000 Hz, 2 channels,
                // Wave16bit.
                config.useDefaultConfig = false;
            } else {
                m_audioMediaType = current;
            }
        } else if (!SetupExceptionAudioCapture(pin)) {
            LogError("Could not get default format for audio pin");
            return false;
        }
    }
    if (!config.useDefaultConfig && !GetClosestAudioMediaType(filter.get(), config, m_audioMediaType)) {
        LogError("Could not get closest audio media type");
        return false;
    }
    // Without a stream configuration the pin cannot be told a format, so the chosen type is only
    // recorded.
    if (streamConfig) {
        const HRESULT hr = pin->SetFormat(m_audioMediaType.get());
        if (FAILED(hr) && hr != E_NOTIMPL) {
            LogError("Could not set audio format");
            return false;
        }
    }
    ConvertAudioSettings();
    CapturePinInfo info;
    info.sampleCallback = [this](MediaSample &sample) { Receive(false, sample); };
    info.expectedMajorType = m_audioMediaType->majortype;
    info.expectedSubType = m_audioMediaType->subtype;
    audioCapture = std::make_unique<CaptureFilter>(info);
    m_audioFilter = filter;
    m_graph.emplace_back("Audio Capture Filter", nullptr);
    // Built-in audio shares the video filter, which the video setup has already put in the graph.
    if (!config.useBuiltInAudio)
        AddFilter("Audio Filter", filter);
    return true;
}

// Serves pins whose current format cannot be read. Only the first listed type is looked at, so a
// wave format further down the list does not count.
bool HDevice::SetupExceptionAudioCapture(OutputPin *pin)
{
    std::vector<OwnedMediaType> types;
    const HRESULT hr = pin->EnumMediaTypes(types);
    if (FAILED(hr)) {
        LogWarningHr("SetupExceptionAudioCapture: pin->EnumMediaTypes failed", hr);
        return false;
    }
    if (types.empty() || types.front()->formattype != FORMAT_WaveFormatEx)
        return false;
    m_audioMediaType = types.front();
    return true;
}

// Brings audioConfig in line with m_audioMediaType, at setup and on a mid-stream type change.
// Without a wave format the earlier settings stay.
void HDevice::ConvertAudioSettings()
{
    LogDebug("Audio media type changed");
    const WAVEFORMATEX *wfx = GetWaveFormat(m_audioMediaType.get());
    if (!wfx)
        return;
    audioConfig.sampleRate = int32_t(wfx->nSamplesPerSec);
    audioConfig.channels = wfx->nChannels;
    switch (wfx->wFormatTag) {
    case WAVE_FORMAT_RAW_AAC1: audioConfig.format = AudioFormat::AAC; break;
    case WAVE_FORMAT_DOLBY_AC3: audioConfig.format = AudioFormat::AC3; break;
    case WAVE_FORMAT_MPEG: audioConfig.format = AudioFormat::MPGA; break;
    default:
        // Tags other than the three above are told apart by sample size alone: 16 bits gives
        // Wave16bit, 32 gives WaveFloat, and 24 gives Unknown.
        audioConfig.format = wfx->wBitsPerSample == 16   ? AudioFormat::Wave16bit
                             : wfx->wBitsPerSample == 32 ? AudioFormat::WaveFloat
                                                         : AudioFormat::Unknown;
    }
}

// Makes no format choice. ConnectPins later offers the source pin's type to the renderer, and that
// is where an unsuitable one is refused.
bool HDevice::SetupAudioOutput(const std::shared_ptr<SourceFilter> &filter, AudioConfig &config)
{
    // Both renderer modes play to the default PulseAudio sink.
    m_audioOutput = std::make_unique<PulseRenderer>();
    m_audioFilter = filter;
    m_graph.emplace_back("Audio Output Filter", nullptr);
    if (!config.useBuiltInAudio)
        AddFilter("Audio Filter", filter);
    return true;
}

// Connects video, then audio, and stops at the first failure. RenderFilters runs only when
// ConnectPins has failed and returns false itself, so the result stays a failure. With nothing
// configured the call succeeds.
bool HDevice::ConnectFilters()
{
    if (!Check("ConnectFilters"))
        return false;
    bool success = true;
    if (videoCapture) {
        success = ConnectPins(MEDIATYPE_Video, m_videoFilter.get(), videoCapture.get(), false) ||
                  RenderFilters(MEDIATYPE_Video, m_videoFilter.get());
    }
    if (audioCapture || m_audioOutput) {
        if (!success)
            return false;
        // Buffering is suggested before the pins are connected, and for capture only. Built-in
        // audio of a video device with "Stream Engine" in its name is left at its own buffering.
        if (audioCapture && !(audioConfig.useBuiltInAudio && Contains(videoConfig.name, u"Stream Engine")))
            SetAudioBuffering(10);
        success = ConnectPins(MEDIATYPE_Audio, m_audioFilter.get(), audioCapture.get(), !audioCapture) ||
                  RenderFilters(MEDIATYPE_Audio, m_audioFilter.get());
    }
    if (success)
        LogFilters();
    return success;
}

// The renderer flag selects the receiving end: m_audioOutput when true, otherwise capture, which
// must then not be null. The type offered to either is the one the source pin's ConnectionType
// reports.
bool HDevice::ConnectPins(const GUID &major, SourceFilter *filter, CaptureFilter *capture, bool renderer)
{
    if (!Check("HDevice::ConnectPins"))
        return false;
    OutputPin *pin = filter ? filter->FindPin(major) : nullptr;
    if (!pin) {
        LogError("HDevice::ConnectPins: Failed to find pin");
        return false;
    }
    OwnedMediaType type;
    HRESULT hr = pin->ConnectionType(type);
    if (renderer) {
        if (FAILED(hr) || !m_audioOutput->SetFormat(type.get())) {
            LogWarningHr("HDevice::ConnectPins: failed to connect pins", FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED);
            return false;
        }
        PulseRenderer *output = m_audioOutput.get();
        pin->Connect([output](MediaSample &sample) { output->Receive(sample); });
        return true;
    }
    if (!capture) {
        LogError("HDevice::ConnectPins: Failed to find capture pin");
        return false;
    }
    if (SUCCEEDED(hr))
        hr = capture->Pin().ReceiveConnection(&type.get());
    // Anything but S_OK counts as a refusal, including success codes such as S_FALSE, which are
    // logged as VFW_E_TYPE_NOT_ACCEPTED.
    if (hr != S_OK) {
        LogWarningHr("HDevice::ConnectPins: failed to connect pins", FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED);
        return false;
    }
    // The sink keeps a raw pointer into the capture filter, so the pin must be disconnected before
    // that filter is destroyed, as SetVideoConfig, SetAudioConfig and the destructor do.
    CapturePin *input = &capture->Pin();
    pin->Connect([input](MediaSample &sample) { input->Receive(&sample); });
    return true;
}

bool HDevice::RenderFilters(const GUID &, SourceFilter *)
{
    if (!Check("HDevice::RenderFilters"))
        return false;
    // No converters are put between a device and its sink.
    LogWarningHr("HDevice::ConnectFilters: RenderStream failed", VFW_E_CANNOT_RENDER);
    return false;
}

// Best effort: a pin that takes no suggestions, or whose format is not a plain WAVEFORMATEX
// without extra bytes, is left as it is, and a refusal is only logged.
void HDevice::SetAudioBuffering(int milliseconds)
{
    OutputPin *pin = m_audioFilter ? m_audioFilter->FindPin(MEDIATYPE_Audio) : nullptr;
    if (!pin || !pin->HasStreamConfig() || !pin->NegotiatesBuffers())
        return;
    OwnedMediaType current;
    if (FAILED(pin->GetFormat(current)) || current->formattype != FORMAT_WaveFormatEx ||
        current->cbFormat != sizeof(WAVEFORMATEX))
        return;
    const WAVEFORMATEX *wfx = current.Format<WAVEFORMATEX>();
    // At 48000 Hz, stereo, 16 bits the byte rate is 192000, so 10 ms gives 10 * 192000 / 1000 =
    // 1920 bytes.
    const uint32_t bytes = uint32_t(milliseconds) * wfx->nAvgBytesPerSec / 1000u;
    if (!pin->SuggestBufferSize(bytes))
        LogWarningHr("Could not set allocator properties on audio capture pin", E_NOTIMPL);
}

Result HDevice::Start()
{
    if (!Check("Start"))
        return Result::Error;
    if (videoInUse) {
        LogWarning("Start failed, video device already in use");
        return Result::InUse;
    }
    std::vector<SourceFilter *> started;
    // With built-in audio both filter members point to the same object, so the list keeps Run from
    // being called on it twice.
    auto run = [&started](SourceFilter *filter) {
        if (!filter || std::find(started.begin(), started.end(), filter) != started.end())
            return S_OK;
        const HRESULT hr = filter->Run();
        if (SUCCEEDED(hr))
            started.push_back(filter);
        return hr;
    };
    // The receiving ends run before the sources, so that they are ready when the first sample
    // arrives.
    if (videoCapture)
        videoCapture->Run();
    if (audioCapture)
        audioCapture->Run();
    HRESULT hr = S_OK;
    if (m_audioOutput)
        hr = m_audioOutput->Run();
    if (SUCCEEDED(hr) && videoCapture)
        hr = run(m_videoFilter.get());
    if (SUCCEEDED(hr) && (audioCapture || m_audioOutput))
        hr = run(m_audioFilter.get());
    if (FAILED(hr)) {
        // active is still false, so Stop would return at once; StopChain takes down whatever part
        // already runs.
        StopChain();
        if (IsInUse(hr)) {
            LogWarningHr("Run failed, device already in use", hr);
            return Result::InUse;
        }
        LogWarningHr("Run failed", hr);
        return Result::Error;
    }
    active = true;
    return Result::Success;
}

// Does nothing unless Start succeeded. Pins stay connected and the configuration is kept, so Start
// can follow again.
void HDevice::Stop()
{
    if (!active)
        return;
    StopChain();
    active = false;
}

// Sources stop before their receivers, so nothing is pushed into a stopped end. After a partial
// start this also calls Stop on filters whose Run was not reached.
void HDevice::StopChain()
{
    if (m_videoFilter)
        m_videoFilter->Stop();
    if (m_audioFilter)
        m_audioFilter->Stop();
    if (m_audioOutput)
        m_audioOutput->Stop();
    if (videoCapture)
        videoCapture->Stop();
    if (audioCapture)
        audioCapture->Stop();
}

// Takes the samples of both streams from the lambdas given to the capture filters. Raw samples
// need valid times and are handed on directly; encoded ones are gathered until the next sample
// with times. Without a callback the sample is dropped, and a type change with it.
void HDevice::Receive(bool video, MediaSample &sample)
{
    const bool encoded = video ? int32_t(videoConfig.format) >= 400 : int32_t(audioConfig.format) >= 200;
    if (video ? !videoConfig.callback : !audioConfig.callback)
        return;
    const long rotation = 0;
    // The type change is taken in before the size test, so it counts even when the sample carries
    // no data.
    if (sample.newType) {
        if (video) {
            m_videoMediaType = *sample.newType;
            ConvertVideoSettings();
        } else {
            m_audioMediaType = *sample.newType;
            ConvertAudioSettings();
        }
    }
    if (sample.size == 0 || !sample.data)
        return;
    if (encoded) {
        EncodedData &collected = video ? m_encodedVideo : m_encodedAudio;
        // A sample with times begins a new unit, so the one collected so far goes out with its own
        // times. Take 100 bytes timed 0 to 10, then 50 untimed bytes, then a sample timed 10 to
        // 20: the third triggers a callback with 150 bytes for 0 to 10. The newest unit waits
        // until a further timed sample arrives.
        if (sample.timesValid) {
            SendToCallback(video, collected.bytes.data(), collected.bytes.size(), collected.lastStartTime,
                           collected.lastStopTime, rotation);
            collected.bytes.clear();
            collected.lastStartTime = sample.start;
            collected.lastStopTime = sample.stop;
        }
        if (collected.bytes.size() + sample.size > kMaxEncodedCollection) {
            // A stream without times would grow without bound.
            if (!collected.overflowWarned) {
                collected.overflowWarned = true;
                LogWarning("Encoded %s samples without times passed 32 MB: collected data dropped",
                           video ? "video" : "audio");
            }
            // The old data goes and its memory is released, then the present sample begins a new
            // collection.
            collected.bytes.clear();
            collected.bytes.shrink_to_fit();
        }
        collected.bytes.insert(collected.bytes.end(), sample.data, sample.data + sample.size);
        return;
    }
    if (sample.timesValid)
        SendToCallback(video, sample.data, sample.size, sample.start, sample.stop, rotation);
}

// Empty data is dropped here, which covers the first timed encoded sample, when nothing has been
// collected yet. Receive has already tested that the callback is set.
void HDevice::SendToCallback(bool video, unsigned char *data, size_t size, int64_t start, int64_t stop, long rotation)
{
    if (size == 0)
        return;
    if (video)
        videoConfig.callback(videoConfig, data, size, start, stop, rotation);
    else
        audioConfig.callback(audioConfig, data, size, start, stop);
}

// Called at the end of a successful configuration. The path list is rebuilt each time, while the
// subscription is made once and looks into the current list, so it needs no renewal when the
// devices change.
void HDevice::WatchDevices()
{
    {
        std::lock_guard<std::mutex> lock(m_watchMutex);
        m_watchedPaths.clear();
        // The configured devices' own paths (a configuration may name a device by name only).
        if (m_videoFilter)
            m_watchedPaths.push_back(m_videoFilter->Path());
        // With built-in audio both members are the same filter, whose path is already listed.
        if (m_audioFilter && m_audioFilter != m_videoFilter)
            m_watchedPaths.push_back(m_audioFilter->Path());
    }
    if (!m_callback || m_eventToken)
        return;
    m_eventToken = DeviceEvents::Subscribe([this](const DeviceEvent &event) {
        {
            // The lock covers only the lookup, against a reconfiguration rewriting the list
            // meanwhile, and is released before logging and posting.
            std::lock_guard<std::mutex> lock(m_watchMutex);
            if (std::find(m_watchedPaths.begin(), m_watchedPaths.end(), event.path) == m_watchedPaths.end())
                return;
        }
        if (event.kind == DeviceEvent::Kind::Removed)
            LogWarning("Device is removed.");
        else
            LogInfo("Device is inserted again.");
        Post(event.kind == DeviceEvent::Kind::Removed ? Notice::Removed : Notice::Inserted);
    });
    for (const auto &filter : {m_videoFilter, m_audioFilter}) {
        if (filter) {
            filter->SetErrorSink([this](HRESULT hr) {
                LogWarningHr("device error abort", hr);
                Post(Notice::Error);
            });
        }
    }
}

// Queues a notice so that the client's callback runs on the message thread and not inside the
// device event or error handler. Without a message thread the notice is dropped, since nothing
// would empty the queue.
void HDevice::Post(Notice notice)
{
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        if (!m_messageThread.joinable())
            return;
        m_notices.push_back(notice);
    }
    m_messageWake.notify_one();
}

void HDevice::StartMessageThread()
{
    if (m_messageThread.joinable()) {
        LogWarning("Message thread is running!");
        return;
    }
    if (!m_callback) {
        LogInfo("Won't create message thread because no callback.");
        return;
    }
    // Post tests joinable under this mutex, so the assignment must hold it too. The new thread
    // waits for the mutex in MessageLoop until this function returns.
    std::lock_guard<std::mutex> lock(m_messageMutex);
    m_exit = false;
    m_messageThread = std::thread([this] { MessageLoop(); });
}

// The flag is set under the mutex so that the waiting loop cannot miss it, but the join happens
// without it, as MessageLoop needs the mutex to wake and leave. This must not be reached from an
// IDeviceCallback method, because the thread would then join itself.
void HDevice::StopMessageThread()
{
    {
        std::lock_guard<std::mutex> lock(m_messageMutex);
        m_exit = true;
    }
    m_messageWake.notify_all();
    if (m_messageThread.joinable())
        m_messageThread.join();
}

void HDevice::MessageLoop()
{
    std::unique_lock<std::mutex> lock(m_messageMutex);
    for (;;) {
        m_messageWake.wait(lock, [this] { return m_exit || !m_notices.empty(); });
        // Exit is tested before the queue is read, so notices still waiting at shutdown are not
        // delivered.
        if (m_exit)
            return;
        const Notice notice = m_notices.front();
        m_notices.pop_front();
        // The callback runs unlocked, so Post can queue further notices meanwhile and does not
        // wait for a slow client.
        lock.unlock();
        switch (notice) {
        case Notice::Removed: m_callback->OnDeviceRemoved(); break;
        case Notice::Inserted: m_callback->OnDeviceInserted(); break;
        case Notice::Error: m_callback->OnDeviceError(); break;
        }
        lock.lock();
    }
}

// Only ConfigVideo and ConfigCrossbar lead to a filter, in both cases the video one, and the
// crossbar also needs that filter to report inputs. Other types end in the warning.
void HDevice::OpenDialog(void *owner, DialogType type) const
{
    SourceFilter *filter = nullptr;
    if (type == DialogType::ConfigVideo) {
        filter = m_videoFilter.get();
    } else if (type == DialogType::ConfigCrossbar) {
        if (!m_videoFilter || m_videoFilter->Inputs().empty()) {
            LogWarningHr("Failed to find crossbar", E_FAIL);
            return;
        }
        filter = m_videoFilter.get();
    }
    if (!filter) {
        LogWarning("Could not find filter to open dialog type: %d with", int(type));
        return;
    }
    IDialogPresenter *presenter = CurrentDialogPresenter();
    // Having no presenter is an ordinary state, so it is logged at debug level and the request is
    // dropped.
    if (!presenter) {
        LogDebug("No dialog presenter: dialog type %d not shown", int(type));
        return;
    }
    DeviceDialog dialog(type, filter);
    presenter->Present(owner, dialog);
}

} // namespace DShow
