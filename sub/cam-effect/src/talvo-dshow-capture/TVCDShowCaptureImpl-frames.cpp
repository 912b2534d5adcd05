// TVCDShowCaptureImpl: the device layer's samples turned into FFmpeg frames for the frame sink.

#include "TVCDShowCaptureImpl.h"

#include "CAutoRunWhenSecEnd.h"
#include "CaptureClock.h"
#include "CaptureLog.h"
#include "CaptureSettings.h"
#include "TVCDeviceStatus.h"
#include "TVCIRender.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace {

// The yuv flag decides which size check a sample gets: YUV layouts are measured against the summed
// planes at the end of HandleVideoSample, RGB ones inside their own case.
struct RawLayout {
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    bool yuv = false;
};

// Returns false for a format that has no raw layout here, and the caller then drops the sample.
// H264 and MJPEG also end in the default case, but HandleVideoSample sends a capture in either of
// them to the decoder before asking.
bool LayoutOf(DShow::VideoFormat format, RawLayout &layout)
{
    using F = DShow::VideoFormat;
    switch (format) {
    case F::ARGB: layout = {AV_PIX_FMT_BGRA, false}; return true;
    case F::XRGB: layout = {AV_PIX_FMT_BGR0, false}; return true;
    case F::I420:
    // Both have a full luma plane and two quarter-size chroma planes, so one pixel format serves.
    // Their different chroma order is settled later by the plane pointers.
    case F::YV12: layout = {AV_PIX_FMT_YUV420P, true}; return true;
    case F::NV12: layout = {AV_PIX_FMT_NV12, true}; return true;
    case F::Y800: layout = {AV_PIX_FMT_GRAY8, true}; return true;
    case F::YUY2: layout = {AV_PIX_FMT_YUYV422, true}; return true;
    case F::UYVY:
    case F::HDYC: layout = {AV_PIX_FMT_UYVY422, true}; return true;
    case F::YVYU: layout = {AV_PIX_FMT_YVYU422, true}; return true;
    default: return false;
    }
}

} // namespace

// ActivateDevices zeroes these three fields before each configuration, so the answer stays false
// until an audio setup has filled them. Video records carry the result to the sink.
bool TVCDShowCaptureImpl::HasAudio() const
{
    return m_audioConfig.sampleRate > 0 && m_audioConfig.channels > 0 && m_audioConfig.format != DShow::AudioFormat::Any;
}

// Compressed captures go to DecodeVideo. Raw ones are wrapped without a copy: the reused frame
// gets pointers into the device's buffer, which this method does not own.
void TVCDShowCaptureImpl::HandleVideoSample(const DShow::VideoConfig &config, unsigned char *data, size_t size,
                                            long long startTime, long long, long)
{
    TVCDeviceStatus::Instance().AddThread(TVCDeviceStatus::CurrentThreadId(), TVCDeviceStatus::VideoSample);
    // ActivateDevices sets the flag, and the exchange clears it in the same step, so this block
    // runs once per activation even if two samples arrive close together.
    if (m_firstVideoFrame.exchange(false)) {
        m_monitor.Reset();
        ReportImageNormal(true);
        if (m_sink) {
            std::string sourceName;
            {
                // The name is copied in a short scope so that the sink is not called with the
                // settings lock held.
                std::lock_guard<std::recursive_mutex> lock(m_settingsLock);
                sourceName = m_sourceName;
            }
            m_sink->OnVideoStarted(true, config.frameInterval, sourceName);
        }
        CAPTURE_INFO("[TRACE-DEVICE] [%s]first video frame is received. format:%s %dx%d size:%llu",
                     VideoNameLocked().c_str(), capture::VideoFormatName(config.internalFormat).c_str(), config.cx,
                     config.cy, static_cast<unsigned long long>(size));
    }
    LogPushAudio();
    m_monitor.OnFrame();
    CAutoRunWhenSecEnd frameEnd([this] { m_monitor.OnFrameEnd(); });
    // CheckThread measures a stall from this tick. It must be set after the first-frame block,
    // because ReportImageNormal resets it to 0, and before the size checks, so that a dropped
    // sample still counts as a sign of life.
    m_lastFrameTick = int64_t(capture::TickCountMs());

    if (m_videoConfig.format == DShow::VideoFormat::H264) {
        DecodeVideo(AV_CODEC_ID_H264, data, size, startTime);
        return;
    }
    if (m_videoConfig.format == DShow::VideoFormat::MJPEG) {
        DecodeVideo(AV_CODEC_ID_MJPEG, data, size, startTime);
        return;
    }
    // The pixel format follows the sample's configuration, the planes the capture's.
    RawLayout sampleLayout, captureLayout;
    if (!LayoutOf(config.format, sampleLayout) || !LayoutOf(m_videoConfig.format, captureLayout))
        return;
    // Allocated on the first raw sample and reused for later ones; the destructor frees it.
    if (!m_rawVideoFrame && !(m_rawVideoFrame = av_frame_alloc()))
        return;
    AVFrame *frame = m_rawVideoFrame;
    const int32_t w = config.cx, h = config.cy;
    // DirectShow times count 100 ns units and the frame carries nanoseconds, so 333333 becomes
    // 33333300.
    frame->pts = startTime * 100;
    frame->width = w;
    frame->height = h;
    frame->format = sampleLayout.pixelFormat;
    // The frame still holds the planes of the previous sample. Without the reset, a change from
    // I420 to NV12 would leave a stale third plane pointer.
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    int64_t expected = 0;
    using F = DShow::VideoFormat;
    switch (m_videoConfig.format) {
    case F::ARGB:
    case F::XRGB:
        // Short RGB samples are dropped without a word.
        if (size < size_t(int64_t(w) * h * 4))
            return;
        frame->data[0] = data;
        frame->linesize[0] = w * 4;
        break;
    case F::I420:
        // For 640x480 the luma takes 307200 bytes, U starts at 307200 and V at 384000. The
        // expected total is 307200 + 76800 + 76800 = 460800.
        frame->data[0] = data;
        frame->data[1] = data + w * h;
        frame->data[2] = frame->data[1] + w * h / 4;
        frame->linesize[0] = w;
        frame->linesize[1] = frame->linesize[2] = w / 2;
        expected = int64_t(h) * frame->linesize[2] / 2 + int64_t(h) * frame->linesize[1] / 2 + int64_t(h) * frame->linesize[0];
        break;
    case F::YV12:
        frame->data[0] = data;
        // V comes before U in memory, so the first chroma plane goes to index 2 and the second to
        // index 1, which gives the sink the usual Y, U, V order.
        frame->data[2] = data + w * h;
        frame->data[1] = frame->data[2] + w * h / 4;
        frame->linesize[0] = w;
        frame->linesize[1] = frame->linesize[2] = w / 2;
        expected = int64_t(h) * frame->linesize[2] / 2 + int64_t(h) * frame->linesize[1] / 2 + int64_t(h) * frame->linesize[0];
        break;
    case F::NV12:
        frame->data[0] = data;
        // U and V share one interleaved plane with full-width rows and half the height: 640x480
        // needs 307200 + 153600 = 460800 bytes.
        frame->data[1] = data + w * h;
        frame->linesize[0] = frame->linesize[1] = w;
        expected = int64_t(h) * frame->linesize[0] + int64_t(h) * frame->linesize[1] / 2;
        break;
    case F::Y800:
        frame->data[0] = data;
        frame->linesize[0] = w;
        expected = int64_t(h) * frame->linesize[0];
        break;
    default: // the packed 4:2:2 formats
        frame->data[0] = data;
        // Two bytes per pixel in a single plane, so 640x480 needs 614400 bytes.
        frame->linesize[0] = w * 2;
        expected = int64_t(h) * frame->linesize[0];
        break;
    }
    if (captureLayout.yuv && int64_t(size) < expected) {
        // The sink would read past the sample: it is dropped, with one warning per activation.
        if (m_sizeWarningArmed.exchange(false))
            CAPTURE_WARN("Capture data error, expect size: %d, image size: %d", int(expected), int(size));
        return;
    }
    if (m_sink) {
        // The record is a local and its frame is refilled by the next sample, so the pointer
        // handed over is good only during the call.
        const VideoFrameRecord record{frame, uint8_t(HasAudio() ? 1 : 0), 0};
        m_sink->OnVideoFrame(&record);
    }
}

// The decoder is kept between samples and replaced when the codec changes. A failed Init resets
// the pointer, so the next sample tries again from the start.
void TVCDShowCaptureImpl::DecodeVideo(int codecId, const unsigned char *data, size_t size, long long start)
{
    if (!m_videoDecoder || m_videoDecoder->CodecId() != codecId) {
        m_videoDecoder.reset(new (std::nothrow) TVCFrameDecoder);
        if (!m_videoDecoder) {
            CAPTURE_ERROR("create video decoder failed");
            return;
        }
        if (m_videoDecoder->Init(codecId) != 0) {
            m_videoDecoder.reset();
            CAPTURE_ERROR("Could not initialize video decoder");
            return;
        }
    }
    int64_t time = start;
    AVFrame *frame = nullptr;
    bool gotFrame = false;
    if (!m_videoDecoder->DecodeVideo(data, size, time, frame, gotFrame)) {
        CAPTURE_DEBUG("Error decoding video");
        return;
    }
    // A call that succeeds without a frame is no error; the sample is consumed and nothing goes to
    // the sink.
    if (gotFrame && m_sink) {
        frame->pts = time * 100;
        const VideoFrameRecord record{frame, uint8_t(HasAudio() ? 1 : 0), 0};
        m_sink->OnVideoFrame(&record);
    }
}

// AAC, AC3 and MPGA go to DecodeAudio. Other formats are wrapped as interleaved PCM in a reused
// frame whose data pointer borrows the device's buffer.
void TVCDShowCaptureImpl::HandleAudioSample(const DShow::AudioConfig &config, unsigned char *data, size_t size,
                                            long long startTime, long long)
{
    if (m_firstAudioFrame.exchange(false)) {
        std::string name;
        {
            std::lock_guard<std::mutex> lock(m_nameLock);
            name = m_audioName;
        }
        CAPTURE_INFO("[TRACE-DEVICE] [%s]first audio frame is received. channels: %d, format:%s", name.c_str(),
                     config.channels, capture::AudioFormatName(config.format).c_str());
    }
    TVCDeviceStatus::Instance().AddThread(TVCDeviceStatus::CurrentThreadId(), TVCDeviceStatus::AudioSample);
    switch (config.format) {
    case DShow::AudioFormat::AAC: DecodeAudio(AV_CODEC_ID_AAC, data, size, startTime); return;
    case DShow::AudioFormat::AC3: DecodeAudio(AV_CODEC_ID_AC3, data, size, startTime); return;
    case DShow::AudioFormat::MPGA: DecodeAudio(AV_CODEC_ID_MP2, data, size, startTime); return;
    default: break;
    }
    if (!m_rawAudioFrame && !(m_rawAudioFrame = av_frame_alloc()))
        return;
    AVFrame *frame = m_rawAudioFrame;
    const AVSampleFormat sampleFormat = config.format == DShow::AudioFormat::Wave16bit   ? AV_SAMPLE_FMT_S16
                                        : config.format == DShow::AudioFormat::WaveFloat ? AV_SAMPLE_FMT_FLT
                                                                                         : AV_SAMPLE_FMT_NONE;
    // The reused frame may still own a channel layout from the previous sample, so it is released
    // before a new one is written.
    av_channel_layout_uninit(&frame->ch_layout);
    if (config.channels > 0)
        av_channel_layout_default(&frame->ch_layout, config.channels);
    frame->format = sampleFormat;
    frame->sample_rate = config.sampleRate;
    frame->data[0] = data;
    frame->linesize[0] = int(size);
    const int bytesPerSample = sampleFormat == AV_SAMPLE_FMT_FLT ? 4 : 2;
    // Bytes for one sample of all channels: 16-bit stereo gives 4, float stereo 8. Without
    // channels it is 0, and the return below keeps the division from dividing by zero.
    const int block = bytesPerSample * (config.channels > 0 ? config.channels : 0);
    if (block == 0) {
        // A null frame is the same signal that ClearSink sends to empty the audio.
        if (m_sink)
            m_sink->OnAudioFrame(nullptr);
        return;
    }
    // Whole blocks only: 3840 bytes of 16-bit stereo make 960 samples, and a partial block at the
    // end is not counted.
    frame->nb_samples = int(size / size_t(block));
    frame->pts = startTime * 100;
    if (sampleFormat == AV_SAMPLE_FMT_NONE)
        return;
    if (m_sink)
        m_sink->OnAudioFrame(frame);
}

// One compressed sample can hold several frames, so the decoder is called until it yields none,
// and each frame is passed on with its own time.
void TVCDShowCaptureImpl::DecodeAudio(int codecId, const unsigned char *data, size_t size, long long start)
{
    if (!m_audioDecoder || m_audioDecoder->CodecId() != codecId) {
        m_audioDecoder.reset(new (std::nothrow) TVCFrameDecoder);
        if (!m_audioDecoder) {
            CAPTURE_ERROR("create audio decoder failed");
            return;
        }
        if (m_audioDecoder->Init(codecId, m_audioConfig.sampleRate, m_audioConfig.channels) != 0) {
            m_audioDecoder.reset();
            CAPTURE_ERROR("Could not initialize audio decoder");
            return;
        }
    }
    const unsigned char *input = data;
    size_t inputSize = size;
    for (;;) {
        AVFrame *frame = nullptr;
        bool gotFrame = false;
        if (!m_audioDecoder->DecodeAudio(input, inputSize, frame, gotFrame)) {
            CAPTURE_WARN("Error decoding audio");
            return;
        }
        // The bytes are handed over once. Later rounds pass null and 0 to collect what the decoder
        // still holds; passing the data again would decode it twice.
        input = nullptr;
        inputSize = 0;
        if (!gotFrame || !m_sink)
            return;
        frame->pts = start * 100;
        m_sink->OnAudioFrame(frame);
        // Moves the time on by the length of this frame: 1024 samples at 48000 Hz add 213333 units
        // of 100 ns. The product already exceeds 32 bits, hence the cast.
        if (frame->sample_rate > 0)
            start += int64_t(frame->nb_samples) * 10000000 / frame->sample_rate;
    }
}

// RunAction sets the flag on a user confirmation, and the next video sample clears it, so each
// confirmation gives at most one log entry.
void TVCDShowCaptureImpl::LogPushAudio()
{
    if (!m_pushAudioLogPending.exchange(false))
        return;
    const char *flag = HasAudio() ? "yes" : "no";
    tvc_logex(false, TVC_LOG_INFO, capture::kLogModule, __FILE__, __LINE__,
              {{"CameraPushAudio", flag}, {"CameraPlugin", "TALVO"}}, -1, "[TALVO] Camera source push audio : %s",
              flag);
}
