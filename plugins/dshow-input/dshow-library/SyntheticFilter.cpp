/*
 * Presents a scripted camera as a capture source with video, transport-stream and audio pins. The
 * pins turn the camera's capabilities into media types and remember the format chosen. Run applies
 * the start faults and starts one thread on Generate, which reads the pins' connections and
 * formats once, so both must be settled before Run. From then on it makes pictures and tones,
 * waits for the time each is due and delivers them through the pins, playing out loss, stall and
 * format change on the way. Stop sets m_stop under m_mutex, wakes the thread through m_wake and
 * joins it.
 */
#include "SyntheticFilter.h"

#include "DShowLog.h"
#include "LavfiSource.h"
#include "Text.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace DShow {

namespace {

// The RGB formats are announced with a negative height, which in a BITMAPINFOHEADER means that the
// top row comes first.
bool IsRgb(VideoFormat format)
{
    return format == VideoFormat::XRGB || format == VideoFormat::ARGB || format == VideoFormat::RGB24;
}

// The pixel format the filter graph has to produce. The FFmpeg names give the byte order in
// memory, so ARGB, a little-endian 32-bit word, is BGRA here. For MJPEG and H264 it is the
// encoder's input, and YV12 is made as I420 and has its planes swapped later.
AVPixelFormat PixelFormatOf(VideoFormat format)
{
    switch (format) {
    case VideoFormat::ARGB: return AV_PIX_FMT_BGRA;
    case VideoFormat::XRGB: return AV_PIX_FMT_BGR0;
    case VideoFormat::RGB24: return AV_PIX_FMT_BGR24;
    case VideoFormat::I420:
    case VideoFormat::YV12:
    case VideoFormat::H264: return AV_PIX_FMT_YUV420P;
    case VideoFormat::NV12: return AV_PIX_FMT_NV12;
    case VideoFormat::Y800: return AV_PIX_FMT_GRAY8;
    case VideoFormat::YVYU: return AV_PIX_FMT_YVYU422;
    case VideoFormat::YUY2: return AV_PIX_FMT_YUYV422;
    case VideoFormat::UYVY: return AV_PIX_FMT_UYVY422;
    case VideoFormat::MJPEG: return AV_PIX_FMT_YUVJ422P;
    default: return AV_PIX_FMT_NONE;
    }
}

// Expects a positive height and sets the sign itself. A transport stream gets only a major type
// and a subtype; size and interval play no part in it.
OwnedMediaType TypeOf(const SyntheticCapability &cap, int32_t width, int32_t height, int64_t interval)
{
    if (cap.transportStream) {
        OwnedMediaType type;
        type->majortype = MEDIATYPE_Stream;
        type->subtype = MEDIASUBTYPE_MPEG2_TRANSPORT;
        return type;
    }
    return MakeVideoMediaType(cap.format, width, IsRgb(cap.format) ? -height : height, interval);
}

} // namespace

// The video capture pin, or the "TS Out" pin of a transport-stream camera.
class SyntheticFilter::VideoPin : public OutputPin {
public:
    // Keeps only the capabilities of its own kind. It reads the filter's m_camera, which therefore
    // has to be filled before any pin is made.
    VideoPin(SyntheticFilter *filter, bool transport) : m_transport(transport)
    {
        for (const SyntheticCapability &cap : filter->m_camera.caps) {
            if (cap.transportStream == transport)
                m_caps.push_back(cap);
        }
    }

    GUID MajorType() const override { return m_transport ? MEDIATYPE_Stream : MEDIATYPE_Video; }
    PinKind Kind() const override { return m_transport ? PinKind::Named : PinKind::Capture; }
    std::string Name() const override { return m_transport ? "TS Out" : "Capture"; }
    bool HasStreamConfig() const override { return !m_transport; }

    // Appends one entry per capability, with the smallest size at the highest rate as its type.
    // For RGB the heights are negative, so 480 to 720 lines appear as a minimum of -480 and a
    // maximum of -720, and a reader has to compare them without the sign.
    HRESULT GetCapabilities(std::vector<PinCapability> &caps) override
    {
        if (m_transport)
            return E_NOTIMPL;
        for (const SyntheticCapability &cap : m_caps) {
            PinCapability entry;
            const int32_t sign = IsRgb(cap.format) ? -1 : 1;
            entry.type = TypeOf(cap, cap.minWidth, cap.minHeight, cap.minInterval);
            entry.hasCaps = true;
            entry.video.MinOutputSizeCX = cap.minWidth;
            entry.video.MinOutputSizeCY = sign * cap.minHeight;
            entry.video.MaxOutputSizeCX = cap.maxWidth;
            entry.video.MaxOutputSizeCY = sign * cap.maxHeight;
            entry.video.OutputGranularityX = cap.stepWidth;
            entry.video.OutputGranularityY = cap.stepHeight;
            entry.video.MinFrameInterval = cap.minInterval;
            entry.video.MaxFrameInterval = cap.maxInterval;
            caps.push_back(std::move(entry));
        }
        return S_OK;
    }

    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        for (const SyntheticCapability &cap : m_caps)
            types.push_back(TypeOf(cap, cap.minWidth, cap.minHeight, cap.minInterval));
        return S_OK;
    }

    // Before any SetFormat the first capability decides, at its least size and least interval.
    HRESULT GetFormat(OwnedMediaType &type) override
    {
        if (m_caps.empty())
            return VFW_E_NOT_FOUND;
        if (m_set) {
            type = m_current;
            return S_OK;
        }
        const SyntheticCapability &cap = m_caps.front();
        type = TypeOf(cap, cap.minWidth, cap.minHeight, cap.minInterval);
        return S_OK;
    }

    // Takes the first capability that has the format and holds the size, then builds the stored
    // type anew from it, so the caller's own block is not kept. The sign of the height asked for
    // is ignored. Without a match the earlier format stays in force.
    HRESULT SetFormat(const AM_MEDIA_TYPE &type) override
    {
        if (m_transport)
            return E_NOTIMPL;
        VideoFormat format = VideoFormat::Unknown;
        const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(type);
        const auto *vih = type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)
                              ? reinterpret_cast<const VIDEOINFOHEADER *>(type.pbFormat)
                              : nullptr;
        if (!bmi || !vih || !GetMediaTypeVFormat(type, format))
            return E_INVALIDARG;
        const int32_t height = bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight;
        for (const SyntheticCapability &cap : m_caps) {
            // An RGB24 type can be reported as XRGB, so that answer also fits an RGB24 capability;
            // Generate tells the two apart by the subtype.
            if (cap.format != format && !(cap.format == VideoFormat::RGB24 && format == VideoFormat::XRGB))
                continue;
            if (bmi->biWidth < cap.minWidth || bmi->biWidth > cap.maxWidth || height < cap.minHeight ||
                height > cap.maxHeight)
                continue;
            // The rate is fitted into the range rather than refused: with 333333 to 2000000 on
            // offer, a request for 166667 becomes 333333.
            const int64_t interval = std::clamp<int64_t>(vih->AvgTimePerFrame, cap.minInterval, cap.maxInterval);
            m_current = TypeOf(cap, bmi->biWidth, height, interval);
            m_set = true;
            return S_OK;
        }
        return E_INVALIDARG;
    }

    // Called by Generate, so receivers run on the generator thread, and Stop, which joins that
    // thread, has to come from another one.
    void Send(MediaSample &sample) { Deliver(sample); }
    const std::vector<SyntheticCapability> &Caps() const { return m_caps; }

private:
    bool m_transport;
    std::vector<SyntheticCapability> m_caps;
    OwnedMediaType m_current;
    bool m_set = false;
};

class SyntheticFilter::AudioPin : public OutputPin {
public:
    explicit AudioPin(const SyntheticAudio &audio) : m_audio(audio) {}

    GUID MajorType() const override { return MEDIATYPE_Audio; }
    std::string Name() const override { return "Audio"; }

    // AAC has no fixed sample width, hence the 0 bits. AC-3 does not get here, because the filter
    // makes no audio pin for it.
    OwnedMediaType Type(int rate, int channels) const
    {
        if (m_audio.codec == SyntheticAudio::Codec::Aac)
            return MakeAudioMediaType(WAVE_FORMAT_RAW_AAC1, uint32_t(rate), 0, uint16_t(channels));
        return MakeAudioMediaType(WAVE_FORMAT_PCM, uint32_t(rate), 16, uint16_t(channels));
    }

    HRESULT GetCapabilities(std::vector<PinCapability> &caps) override
    {
        PinCapability cap;
        cap.type = Type(m_audio.sampleRate, m_audio.channels);
        cap.hasCaps = true;
        // PCM is generated in whatever rate and channel count is set, so it offers a range; a
        // coded format offers just the camera's own values.
        const bool pcm = m_audio.codec == SyntheticAudio::Codec::Pcm16;
        cap.audio.MinimumChannels = pcm ? 1 : m_audio.channels;
        cap.audio.MaximumChannels = pcm ? 2 : m_audio.channels;
        cap.audio.ChannelsGranularity = 1;
        cap.audio.MinimumSampleFrequency = pcm ? 8000 : m_audio.sampleRate;
        cap.audio.MaximumSampleFrequency = pcm ? 96000 : m_audio.sampleRate;
        cap.audio.SampleFrequencyGranularity = 1;
        caps.push_back(std::move(cap));
        return S_OK;
    }

    HRESULT EnumMediaTypes(std::vector<OwnedMediaType> &types) override
    {
        types.push_back(Type(m_audio.sampleRate, m_audio.channels));
        return S_OK;
    }

    HRESULT GetFormat(OwnedMediaType &type) override
    {
        type = m_set ? m_current : Type(m_audio.sampleRate, m_audio.channels);
        return S_OK;
    }

    HRESULT SetFormat(const AM_MEDIA_TYPE &type) override
    {
        const WAVEFORMATEX *wfx = GetWaveFormat(type);
        if (!wfx || wfx->nChannels < 1 || wfx->nChannels > 2 || wfx->nSamplesPerSec < 8000 ||
            wfx->nSamplesPerSec > 96000)
            return E_INVALIDARG;
        // Only 16-bit PCM is accepted, since Generate makes 16-bit samples and counts two bytes
        // for each.
        if (m_audio.codec == SyntheticAudio::Codec::Pcm16 && (wfx->wFormatTag != WAVE_FORMAT_PCM || wfx->wBitsPerSample != 16))
            return E_INVALIDARG;
        m_current = type;
        m_set = true;
        return S_OK;
    }

    void Send(MediaSample &sample) { Deliver(sample); }

private:
    SyntheticAudio m_audio;
    OwnedMediaType m_current;
    bool m_set = false;
};

// Makes a pin only for what the camera has: one for the raw and singly encoded formats, one for
// transport streams, and both when the capabilities are mixed. The existence of a video pin thus
// guarantees at least one capability in it, which Generate relies on when it takes the first.
SyntheticFilter::SyntheticFilter(SyntheticCamera camera) : m_camera(std::move(camera))
{
    const bool raw = std::any_of(m_camera.caps.begin(), m_camera.caps.end(),
                                 [](const SyntheticCapability &cap) { return !cap.transportStream; });
    const bool transport = std::any_of(m_camera.caps.begin(), m_camera.caps.end(),
                                       [](const SyntheticCapability &cap) { return cap.transportStream; });
    if (raw)
        m_video = std::make_unique<VideoPin>(this, false);
    if (transport)
        m_transport = std::make_unique<VideoPin>(this, true);
    // A transport-stream camera carries its audio inside the stream.
    if (m_camera.audio.present && raw && m_camera.audio.codec != SyntheticAudio::Codec::Ac3)
        m_audio = std::make_unique<AudioPin>(m_camera.audio);
}

SyntheticFilter::~SyntheticFilter()
{
    // The thread uses the pins and the camera, so it must have ended before they go; besides,
    // destroying a std::thread that is still joinable ends the program.
    Stop();
}

std::vector<OutputPin *> SyntheticFilter::Pins()
{
    std::vector<OutputPin *> pins;
    if (m_video)
        pins.push_back(m_video.get());
    if (m_transport)
        pins.push_back(m_transport.get());
    if (m_audio)
        pins.push_back(m_audio.get());
    return pins;
}

HRESULT SyntheticFilter::Run()
{
    // A thread that has ended by itself, after a loss or an error, is still joinable, so a new
    // start needs a Stop first.
    if (m_thread.joinable())
        return S_OK;
    // The delay blocks the caller and comes before the result, so a failing start can be slow as
    // well.
    if (m_camera.faults.startDelayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_camera.faults.startDelayMs));
    if (m_camera.faults.start == SyntheticFaults::Start::InUse)
        return HResultFromErrno(EBUSY);
    if (m_camera.faults.start == SyntheticFaults::Start::Error)
        return HResultFromErrno(EIO);
    if (SyntheticCameraLost(m_camera.path))
        return HResultFromErrno(ENODEV);
    // Reset before the thread exists, or Generate could see the flag of an earlier Stop and leave
    // at once.
    m_stop = false;
    m_thread = std::thread([this] { Generate(); });
    return S_OK;
}

void SyntheticFilter::Stop()
{
    {
        // The flag changes under the mutex so that the change cannot fall between the generator's
        // check of it and its going to sleep, where the wake-up would be lost. The mutex is free
        // again before the join, because Generate needs it to see the flag.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// The ids 1 and 2 and the ranges given here have to agree with the checks in SetControl.
std::vector<DeviceControl> SyntheticFilter::Controls()
{
    DeviceControl brightness;
    brightness.id = 1;
    brightness.name = "Brightness";
    brightness.minimum = -64;
    brightness.maximum = 64;
    brightness.value = m_brightness;
    DeviceControl contrast;
    contrast.id = 2;
    contrast.name = "Contrast";
    contrast.minimum = 0;
    contrast.maximum = 100;
    contrast.defaultValue = 50;
    contrast.value = m_contrast;
    return {brightness, contrast};
}

// A value out of range is refused, not clamped: 65 for brightness returns false and leaves the old
// value.
bool SyntheticFilter::SetControl(uint32_t id, int64_t value)
{
    if (id == 1 && value >= -64 && value <= 64) {
        m_brightness = value;
        return true;
    }
    if (id == 2 && value >= 0 && value <= 100) {
        m_contrast = value;
        return true;
    }
    return false;
}

std::vector<DeviceInput> SyntheticFilter::Inputs()
{
    std::vector<DeviceInput> inputs;
    for (size_t i = 0; i < m_camera.inputs.size(); ++i)
        inputs.push_back(DeviceInput{uint32_t(i), m_camera.inputs[i]});
    return inputs;
}

// The index is the position in the camera's list, the same number that Inputs hands out.
bool SyntheticFilter::SelectInput(uint32_t index)
{
    if (index >= m_camera.inputs.size())
        return false;
    m_input = int(index);
    return true;
}

namespace {

// The pictures of one video stream: raw frames packed as the format lays them out, or encoded.
class PictureSource {
public:
    // Also called in mid-stream for a format change, so it drops the cached still picture and the
    // old encoder, both of which belong to the former size.
    bool Open(const SyntheticCamera &camera, VideoFormat format, int width, int height, int64_t interval)
    {
        m_format = format;
        m_width = width;
        m_height = height;
        m_cached.clear();
        m_still = camera.still;
        // The rate is kept as a fraction of 100 ns units, 10000000/333333 for about 30 fps; the
        // lower limit of 1 keeps the denominator from being zero.
        const AVRational rate{10000000, int(std::max<int64_t>(interval, 1))};
        if (!m_graph.OpenVideo(camera.picture, width, height, rate, PixelFormatOf(format))) {
            LogWarning("Synthetic camera '%s': %s", ToUtf8(camera.name).c_str(), m_graph.Error().c_str());
            return false;
        }
        m_encoder.reset();
        if (format == VideoFormat::MJPEG || format == VideoFormat::H264) {
            m_encoder = std::make_unique<Encoder>();
            // Graph and encoder are opened with the same pixel format, so frames pass from one to
            // the other without conversion.
            if (!m_encoder->OpenVideo(format == VideoFormat::MJPEG ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_H264, width, height,
                                      rate, PixelFormatOf(format))) {
                LogWarning("Synthetic camera '%s': no %s encoder", ToUtf8(camera.name).c_str(), VideoFormatName(format));
                return false;
            }
        }
        return true;
    }

    // The next picture's bytes (empty when the encoder holds it back). A still picture is made
    // once and then handed out as it is, as a device hands out its own buffer.
    const std::vector<uint8_t> &Next(int64_t index)
    {
        if (m_still && !m_cached.empty())
            return m_cached;
        m_bytes.clear();
        AVFrame *frame = m_graph.Next();
        if (!frame)
            return m_bytes;
        if (m_encoder) {
            // The index serves as the timestamp, counted in frames. It also runs on through a
            // stall, so the encoder sees a gap there.
            frame->pts = index;
            // Clears any picture type the graph left on the frame, as an encoder may take it as an
            // order; this way it chooses the type itself.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            std::vector<EncodedPacket> packets;
            m_encoder->Encode(frame, packets);
            for (EncodedPacket &packet : packets)
                m_bytes.insert(m_bytes.end(), packet.data.begin(), packet.data.end());
        } else {
            const auto pixel = AVPixelFormat(frame->format);
            // An alignment of 1 packs the rows without padding: YUY2 at 640x480 gives 614400
            // bytes.
            const int size = av_image_get_buffer_size(pixel, m_width, m_height, 1);
            if (size > 0) {
                m_bytes.resize(size_t(size));
                av_image_copy_to_buffer(m_bytes.data(), size, frame->data, frame->linesize, pixel, m_width, m_height, 1);
                if (m_format == VideoFormat::YV12) {
                    // Generated as I420: V's plane goes before U's.
                    const size_t luma = size_t(m_width) * size_t(m_height);
                    // What follows the luma plane is split evenly: at 640x480 the size is 460800
                    // and the luma 307200, which leaves 76800 bytes for each chroma plane.
                    const size_t chroma = (size_t(size) - luma) / 2;
                    std::swap_ranges(m_bytes.begin() + long(luma), m_bytes.begin() + long(luma + chroma),
                                     m_bytes.begin() + long(luma + chroma));
                }
            }
        }
        // Only a picture with bytes is cached; while the encoder holds back its output, the next
        // call tries again.
        if (m_still && !m_bytes.empty()) {
            m_cached.swap(m_bytes);
            return m_cached;
        }
        return m_bytes;
    }

    // Null for the raw formats. The transport-stream muxer needs the context of this encoder.
    Encoder *VideoEncoder() const { return m_encoder.get(); }
    AVFrame *RawFrame() { return m_graph.Next(); }

private:
    LavfiGraph m_graph;
    std::unique_ptr<Encoder> m_encoder;
    VideoFormat m_format = VideoFormat::Any;
    int m_width = 0, m_height = 0;
    bool m_still = false;
    std::vector<uint8_t> m_bytes, m_cached;
};

} // namespace

// The body of the generator thread. It sets up picture source, tone, encoders and muxer, then
// loops: find the next due time, sleep until then, send what is due. It ends on Stop, on the
// scripted loss, or after reporting an error when the pictures or the muxer cannot be opened.
void SyntheticFilter::Generate()
{
    using Clock = std::chrono::steady_clock;
    const SyntheticFaults &faults = m_camera.faults;
    // A connected transport pin takes precedence: the raw video pin then gets nothing, and the
    // sound can go into the stream without an audio pin being connected.
    const bool transport = m_transport && m_transport->Connected();
    const bool video = transport || (m_video && m_video->Connected());
    const bool audio = (m_audio && m_audio->Connected()) || (transport && m_camera.audio.present);

    OwnedMediaType videoType;
    VideoFormat format = VideoFormat::YUY2;
    int width = 640, height = 480;
    int64_t interval = 333333;
    if (video) {
        VideoPin *pin = transport ? m_transport.get() : m_video.get();
        if (transport) {
            const SyntheticCapability &cap = pin->Caps().front();
            format = VideoFormat::H264;
            width = cap.minWidth;
            height = cap.minHeight;
            interval = cap.minInterval;
        } else if (SUCCEEDED(pin->GetFormat(videoType))) {
            if (const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(videoType.get())) {
                GetMediaTypeVFormat(videoType.get(), format);
                // Restores RGB24, which may have been reported as XRGB; otherwise four bytes per
                // pixel would be made for a type that promises three.
                if (format == VideoFormat::XRGB && videoType->subtype == MEDIASUBTYPE_RGB24)
                    format = VideoFormat::RGB24;
                width = bmi->biWidth;
                height = bmi->biHeight < 0 ? -bmi->biHeight : bmi->biHeight;
                interval = videoType.Format<VIDEOINFOHEADER>()->AvgTimePerFrame;
            }
        }
        // With an interval of zero the due time would never move on, and the loop would send
        // frames without a pause.
        if (interval <= 0)
            interval = 333333;
    }

    PictureSource pictures;
    if (video && !pictures.Open(m_camera, format, width, height, interval)) {
        ReportError(E_FAIL);
        return;
    }

    // Audio: the pin's format (PCM in 10 ms buffers), or the codec's frames.
    int rate = m_camera.audio.sampleRate;
    int channels = m_camera.audio.channels;
    if (m_audio) {
        OwnedMediaType audioType;
        if (SUCCEEDED(m_audio->GetFormat(audioType))) {
            if (const WAVEFORMATEX *wfx = GetWaveFormat(audioType.get())) {
                rate = int(wfx->nSamplesPerSec);
                channels = wfx->nChannels;
            }
        }
    }
    const bool encodedAudio = m_camera.audio.codec != SyntheticAudio::Codec::Pcm16;
    std::unique_ptr<Encoder> audioEncoder;
    if (audio && encodedAudio) {
        audioEncoder = std::make_unique<Encoder>();
        if (!audioEncoder->OpenAudio(m_camera.audio.codec == SyntheticAudio::Codec::Ac3 ? AV_CODEC_ID_AC3 : AV_CODEC_ID_AAC,
                                     rate, channels)) {
            LogWarning("Synthetic camera '%s': no audio encoder", ToUtf8(m_camera.name).c_str());
            // Without its encoder the sound is left out and the pictures still run.
            audioEncoder.reset();
        }
    }
    LavfiGraph tone;
    // An encoder dictates how many samples it takes at a time. PCM goes out in hundredths of a
    // second, 480 samples at 48000 Hz or 441 at 44100 Hz.
    const int frameSize = audioEncoder ? audioEncoder->FrameSize() : rate / 100;
    const bool audioOn = audio && (!encodedAudio || audioEncoder) &&
                         tone.OpenAudio(m_camera.audio.frequency, rate, channels,
                                        audioEncoder ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16, frameSize);

    std::unique_ptr<TsMuxer> muxer;
    if (transport) {
        const SyntheticCapability &cap = m_transport->Caps().front();
        muxer = std::make_unique<TsMuxer>();
        if (!pictures.VideoEncoder() ||
            !muxer->Open(pictures.VideoEncoder()->Context(), cap.videoPid, audioEncoder ? audioEncoder->Context() : nullptr,
                         cap.audioPid)) {
            LogWarning("Synthetic camera '%s': no transport stream", ToUtf8(m_camera.name).c_str());
            ReportError(E_FAIL);
            return;
        }
    }

    // Taken after all the set-up, so the time spent opening encoders neither makes the first
    // frames late nor counts towards the loss.
    const Clock::time_point start = Clock::now();
    auto since = [start](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
    };
    int64_t frame = 0;
    int64_t audioSamples = 0;
    int64_t videoBase = 0;          // 100 ns of the frames before the last format change
    int64_t framesSinceChange = 0;
    Clock::time_point stallUntil = Clock::time_point::max();
    bool stalled = false;
    bool changed = false;
    std::vector<uint8_t> audioBytes;

    // Sends one buffer as up to the given number of samples. The piece size is rounded up, so 10
    // bytes in 4 pieces go out as 3, 3, 3 and 1, and 5 bytes in 4 pieces make only three samples:
    // 2, 2 and 1. The first piece alone carries valid times and a new type, which marks where a
    // picture begins.
    auto sendPieces = [&faults](VideoPin *pin, const std::vector<uint8_t> &bytes, int64_t begin, int64_t end,
                                const AM_MEDIA_TYPE *newType, int pieces) {
        const size_t count = std::max<size_t>(1, std::min<size_t>(size_t(pieces), bytes.size()));
        const size_t piece = (bytes.size() + count - 1) / count;
        for (size_t offset = 0, i = 0; offset < bytes.size(); offset += piece, ++i) {
            MediaSample sample;
            // Receivers copy what they keep and never write into a sample.
            sample.data = const_cast<uint8_t *>(bytes.data()) + offset;
            sample.size = std::min(piece, bytes.size() - offset);
            sample.timesValid = i == 0 && !faults.noTimes;
            sample.start = begin;
            sample.stop = end;
            sample.newType = i == 0 ? newType : nullptr;
            pin->Send(sample);
        }
    };

    for (;;) {
        // Due times are counted from the start and not from the last frame, so lateness does not
        // add up; after a delay, overdue frames follow without waiting. Dividing by 10 turns 100
        // ns units into microseconds.
        const Clock::time_point nextVideo =
            video ? start + std::chrono::microseconds((videoBase + framesSinceChange * interval) / 10)
                  : Clock::time_point::max();
        const Clock::time_point nextAudio =
            audioOn ? start + std::chrono::microseconds(audioSamples * 1000000 / rate) : Clock::time_point::max();
        Clock::time_point next = std::min(nextVideo, nextAudio);
        // The loss has to wake the loop by itself, as it may fall between two frames or come when
        // no pin is connected.
        if (faults.lossAfterMs >= 0)
            next = std::min(next, start + std::chrono::milliseconds(faults.lossAfterMs));
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The greatest time stands for nothing being due; then only Stop ends the wait, and no
            // time limit is handed to the clock.
            if (next == Clock::time_point::max())
                m_wake.wait(lock, [this] { return m_stop; });
            else
                m_wake.wait_until(lock, next, [this] { return m_stop; });
            if (m_stop)
                return;
        }
        const Clock::time_point now = Clock::now();
        // Checked ahead of the frames, so nothing more is delivered once the loss is due.
        if (faults.lossAfterMs >= 0 && since(now) >= faults.lossAfterMs) {
            LoseSyntheticCamera(m_camera);
            return;
        }
        if (video && now >= nextVideo) {
            // The begin is worked out before the counter moves, so the first frame starts at 0.
            // The other counter, frame, keeps running over a format change, and the fault settings
            // refer to it.
            const int64_t begin = videoBase + framesSinceChange * interval;
            ++framesSinceChange;
            const int64_t index = frame++;
            // A setting of 30 lets frames 0 to 29 through and holds back from frame 30 on. The
            // flag stays set after the stall, so there is only one per run.
            if (!stalled && faults.stallAfterFrames >= 0 && index >= faults.stallAfterFrames) {
                stalled = true;
                stallUntil = faults.stallForMs < 0 ? Clock::time_point::max()
                                                   : now + std::chrono::milliseconds(faults.stallForMs);
            }
            // The frame has already been counted, so held frames are lost and not sent late, and
            // the times of the pictures jump by the length of the stall.
            if (stalled && now < stallUntil)
                continue;
            OwnedMediaType newType;
            // Happens once, and only on the raw pin. If the frame number is reached during a
            // stall, the change comes with the first frame after it.
            if (!changed && !transport && faults.changeAfterFrames >= 0 && index >= faults.changeAfterFrames &&
                faults.changeWidth > 0 && faults.changeHeight > 0) {
                changed = true;
                width = faults.changeWidth;
                height = faults.changeHeight;
                // Makes this frame the first of a new count, so the times run on without a jump:
                // if it begins at 29999970 with an interval of 333333, the next one is due at
                // 30333303.
                videoBase = begin;
                framesSinceChange = 1;
                if (!pictures.Open(m_camera, format, width, height, interval)) {
                    ReportError(E_FAIL);
                    return;
                }
                newType = MakeVideoMediaType(format, width, (format == VideoFormat::XRGB || format == VideoFormat::ARGB ||
                                                             format == VideoFormat::RGB24)
                                                                ? -height
                                                                : height,
                                             interval);
            }
            const std::vector<uint8_t> &bytes = pictures.Next(index);
            // An encoder may hold pictures back; their bytes then come out with a later call.
            if (bytes.empty())
                continue;
            if (muxer) {
                EncodedPacket packet;
                packet.data = bytes;
                // Counted in frames, like the timestamps given to the encoder: each picture lasts
                // one unit.
                packet.pts = index;
                packet.duration = 1;
                muxer->Write(packet, true);
                // Collects the bytes the muxer has ready, which may be none yet. They go out in
                // one piece, since the camera's "pieces" setting applies to the raw pin only.
                std::vector<uint8_t> ts = muxer->Take();
                if (!ts.empty())
                    sendPieces(m_transport.get(), ts, begin, begin + interval, nullptr, 1);
            } else {
                // A type without a format block is the empty one made above and means no change,
                // so receivers get a new type only with the frame that changed it.
                sendPieces(m_video.get(), bytes, begin, begin + interval, newType->cbFormat ? &newType.get() : nullptr,
                           m_camera.pieces);
            }
        }
        if (audioOn && now >= nextAudio) {
            AVFrame *chunk = tone.Next();
            if (!chunk)
                continue;
            // Begin and end both come from the running sample count, so buffers join without gap
            // or drift: at 48000 Hz, 1024 samples end at 213333 and the next buffer starts there.
            const int64_t begin = audioSamples * 10000000 / rate;
            audioSamples += chunk->nb_samples;
            const int64_t end = audioSamples * 10000000 / rate;
            if (audioEncoder) {
                chunk->pts = begin * rate / 10000000;
                std::vector<EncodedPacket> packets;
                audioEncoder->Encode(chunk, packets);
                for (EncodedPacket &packet : packets) {
                    if (muxer) {
                        muxer->Write(packet, false);
                        std::vector<uint8_t> ts = muxer->Take();
                        if (!ts.empty())
                            sendPieces(m_transport.get(), ts, begin, end, nullptr, 1);
                    } else {
                        MediaSample sample;
                        sample.data = packet.data.data();
                        sample.size = packet.data.size();
                        sample.timesValid = !faults.noTimes;
                        // The packet's own time is used, since the encoder may hand back a packet
                        // for an earlier chunk than the one just given to it. It is counted in
                        // samples and is turned into 100 ns units here.
                        sample.start = packet.pts * 10000000 / rate;
                        sample.stop = sample.start + packet.duration * 10000000 / rate;
                        m_audio->Send(sample);
                    }
                }
            } else {
                MediaSample sample;
                sample.data = chunk->data[0];
                // Two bytes per sample and channel: 480 stereo samples make 1920 bytes.
                sample.size = size_t(chunk->nb_samples) * size_t(channels) * 2;
                sample.timesValid = !faults.noTimes;
                sample.start = begin;
                sample.stop = end;
                m_audio->Send(sample);
            }
        }
    }
}

} // namespace DShow
