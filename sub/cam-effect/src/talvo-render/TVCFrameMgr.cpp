#include "TVCFrameMgr.h"

#include "CircleBufferIPC.h"
#include "CommonHelpers.h"
#include "RenderLog.h"
#include "TVCAVConverter.h"
#include "TVCAsyncDelayFilter.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace {

struct ColorEntry {
    std::int32_t space;
    float partial[16];
    float full[16];
};

// The matrices libobs uses for BT.601 and BT.709, partial and full range.
const ColorEntry kColorTable[] = {
    {1,
     {1.164384f, 0.0f, 1.596027f, -0.874202f, 1.164384f, -0.391762f, -0.812968f, 0.531668f, 1.164384f, 2.017232f, 0.0f,
      -1.085631f, 0.0f, 0.0f, 0.0f, 1.0f},
     {1.0f, 0.0f, 1.40752f, -0.70652f, 1.0f, -0.345491f, -0.716948f, 0.533303f, 1.0f, 1.778976f, 0.0f, -0.892976f,
      0.0f, 0.0f, 0.0f, 1.0f}},
    {2,
     {1.164384f, 0.0f, 1.792741f, -0.972945f, 1.164384f, -0.213249f, -0.532909f, 0.301483f, 1.164384f, 2.112402f,
      0.0f, -1.133402f, 0.0f, 0.0f, 0.0f, 1.0f},
     {1.0f, 0.0f, 1.581f, -0.7936f, 1.0f, -0.188062f, -0.469967f, 0.330305f, 1.0f, 1.862906f, 0.0f, -0.935106f, 0.0f,
      0.0f, 0.0f, 1.0f}},
};

const float kPartialMin[3] = {16.0f / 255.0f, 16.0f / 255.0f, 16.0f / 255.0f};
const float kPartialMax[3] = {235.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f};
const float kFullMin[3] = {0.0f, 0.0f, 0.0f};
const float kFullMax[3] = {1.0f, 1.0f, 1.0f};

constexpr std::int32_t kPlaneBytes = AudioCircleBuffer::kPlaneBytes;

// A fresh frame of the same picture as `like`: properties copied, 32-byte aligned buffers.
AVFrame *allocateLike(const AVFrame *like)
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return nullptr;
    frame->format = like->format;
    frame->width = like->width;
    frame->height = like->height;
    if (av_frame_copy_props(frame, like) < 0 || av_frame_get_buffer(frame, 32) < 0)
        av_frame_free(&frame);
    return frame;
}

bool samePicture(const AVFrame *a, const AVFrame *b)
{
    return a->width == b->width && a->height == b->height && a->format == b->format;
}

} // namespace

std::string PixelFormatName(std::int32_t format)
{
    switch (format) {
    case AV_PIX_FMT_NONE: return "AV_PIX_FMT_NONE";
    case AV_PIX_FMT_YUV420P: return "AV_PIX_FMT_YUV420P";
    case AV_PIX_FMT_YUYV422: return "AV_PIX_FMT_YUYV422";
    case AV_PIX_FMT_YUV422P: return "AV_PIX_FMT_YUV422P";
    case AV_PIX_FMT_GRAY8: return "AV_PIX_FMT_GRAY8";
    case AV_PIX_FMT_YUVJ420P: return "AV_PIX_FMT_YUVJ420P";
    case AV_PIX_FMT_YUVJ422P: return "AV_PIX_FMT_YUVJ422P";
    case AV_PIX_FMT_UYVY422: return "AV_PIX_FMT_UYVY422";
    case AV_PIX_FMT_NV12: return "AV_PIX_FMT_NV12";
    case AV_PIX_FMT_RGBA: return "AV_PIX_FMT_RGBA";
    case AV_PIX_FMT_BGRA: return "AV_PIX_FMT_BGRA";
    case AV_PIX_FMT_YUVA444P: return "AV_PIX_FMT_YUVA444P";
    case AV_PIX_FMT_BGR0: return "AV_PIX_FMT_BGR0";
    default: return std::to_string(format);
    }
}

std::int32_t VideoFormatCode(std::int32_t format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return 1;
    case AV_PIX_FMT_NV12: return 2;
    case AV_PIX_FMT_YVYU422: return 3;
    case AV_PIX_FMT_YUYV422: return 4;
    case AV_PIX_FMT_UYVY422: return 5;
    case AV_PIX_FMT_RGBA: return 6;
    case AV_PIX_FMT_BGRA: return 7;
    case AV_PIX_FMT_BGR0: return 8;
    case AV_PIX_FMT_GRAY8: return 9;
    case AV_PIX_FMT_YUVA444P: return 10;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P: return 12;
    default: return 0;
    }
}

cache_frame_info::~cache_frame_info()
{
    av_frame_free(&frame);
}

TVCFrameMgr::TVCFrameMgr()
{
    frameEvent = CreateOrOpenEvent(nullptr, false);
}

TVCFrameMgr::~TVCFrameMgr()
{
    av_frame_free(&renderFrame);
    ReleaseRings();
    {
        std::lock_guard<std::recursive_mutex> guard(incomingLock);
        incoming.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(recycleLock);
        recycled.clear();
    }
    CloseNamedHandle(frameEvent);
}

void TVCFrameMgr::Reserved() {}

bool TVCFrameMgr::InitRings(const std::string &prefix)
{
    auto video = std::make_shared<SharedHandleBuffer>(prefix);
    if (video->Open() != 0)
        return false;
    auto audio = std::make_shared<AudioCircleBuffer>(prefix);
    const bool opened = audio->Open() == 0;
    {
        std::lock_guard<std::recursive_mutex> guard(audioLock);
        audioRing = audio;
    }
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    videoRing = video;
    return opened;
}

void TVCFrameMgr::ReleaseRings()
{
    {
        std::lock_guard<std::recursive_mutex> guard(audioLock);
        audioRing.reset();
    }
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    videoRing.reset();
}

void TVCFrameMgr::SetRenderFps(std::int32_t fps)
{
    waitMs = fps > 0 ? static_cast<std::int32_t>(1000.0f / static_cast<float>(fps) * 0.5f) : 16;
}

bool TVCFrameMgr::WaitForFrame()
{
    WaitHandle(frameEvent, static_cast<std::uint32_t>(waitMs.load()));
    // Signalled or timed out alike; only a missing event counts as a failed wait.
    return IsValidHandle(frameEvent);
}

void TVCFrameMgr::SetAudioFormat(std::int32_t format, std::int32_t channels, std::int32_t sampleRate)
{
    std::lock_guard<std::recursive_mutex> guard(audioLock);
    if (format != audioOutFormat || channels != audioOutChannels || sampleRate != audioOutRate)
        resampler.reset(); // it converts to the old output otherwise
    audioOutFormat = format;
    audioOutChannels = channels;
    audioOutRate = sampleRate;
    // An item holds two planes: more planar channels would be cut off.
    audioOutUsable = !(av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format)) && channels > 2);
    if (!audioOutUsable)
        RENDER_LOG_ERROR("Audio output of %d planar channels is not supported, format %d", channels, format);
}

void TVCFrameMgr::OnAudioData(AVFrame *frame)
{
    std::lock_guard<std::recursive_mutex> guard(audioLock);
    if (!frame || !audioOutUsable) {
        WriteAudio(nullptr);
        return;
    }
    if (frame->format == audioOutFormat && frame->ch_layout.nb_channels == audioOutChannels
        && frame->sample_rate == audioOutRate) {
        WriteAudio(frame);
        return;
    }
    if (!resampler) {
        resampler = std::make_unique<TVCAudioResampler>();
        TVCAudioParams params;
        params.src_format = frame->format;
        params.src_channels = frame->ch_layout.nb_channels;
        params.src_rate = frame->sample_rate;
        params.dst_format = audioOutFormat;
        params.dst_channels = audioOutChannels;
        params.dst_rate = audioOutRate;
        resampler->Init(params);
    }
    AVFrame *converted = nullptr;
    if (!resampler->Resample(frame, &converted)) {
        RENDER_LOG_WARN("Audio frame resample error");
        WriteAudio(nullptr);
        return;
    }
    WriteAudio(converted);
}

void TVCFrameMgr::WriteAudio(const AVFrame *frame)
{
    if (!audioRing)
        return;
    if (audioInfo.empty())
        audioInfo.assign(sizeof(AudioItemInfo), 0);
    if (audioBuffer.empty())
        audioBuffer.assign(AudioCircleBuffer::kDataBytes, 0);
    AudioItemInfo info {};
    std::memcpy(&info, audioInfo.data(), sizeof info);
    info.channels = audioOutChannels;
    info.sample_rate = audioOutRate;
    info.format = audioOutFormat;
    const auto write = [&] {
        info.write_ms = MultimediaTimeMs();
        std::memcpy(audioInfo.data(), &info, sizeof info);
        audioRing->Write(&info, sizeof info, audioBuffer.data(), static_cast<std::int32_t>(audioBuffer.size()));
    };

    const int bytes = frame && frame->format >= 0 ? av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) : 0;
    if (!frame || bytes <= 0) {
        // An empty item says "no audio here": zeros, never the bytes of an earlier item.
        info.frames = 0;
        std::fill(audioBuffer.begin(), audioBuffer.end(), 0);
        write();
        return;
    }
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
    const int channels = std::max(frame->ch_layout.nb_channels, 1);
    // Planar: one plane per slot. Interleaved: all channels together in slot 0.
    const int frameBytes = planar ? bytes : bytes * channels;
    const int perItem = kPlaneBytes / frameBytes;
    if (perItem <= 0) {
        info.frames = 0;
        std::fill(audioBuffer.begin(), audioBuffer.end(), 0);
        write();
        return;
    }
    const int slots = planar ? std::min(channels, 2) : 1;
    int written = 0;
    while (written < frame->nb_samples) {
        const int n = std::min(perItem, frame->nb_samples - written);
        const std::int64_t offsetNs =
            frame->sample_rate > 0 ? static_cast<std::int64_t>(written) * 1000000000LL / frame->sample_rate : 0;
        info.timestamp = frame->pts + offsetNs;
        info.frames = n;
        std::fill(audioBuffer.begin(), audioBuffer.end(), 0);
        for (int c = 0; c < slots && c < AV_NUM_DATA_POINTERS && frame->extended_data[c]; ++c)
            std::memcpy(audioBuffer.data() + c * kPlaneBytes,
                        frame->extended_data[c] + static_cast<std::ptrdiff_t>(written) * frameBytes,
                        static_cast<std::size_t>(n) * static_cast<std::size_t>(frameBytes));
        write();
        written += n;
    }
}

void TVCFrameMgr::OnVideoData(const video_data *data)
{
    resetPending = 0;
    if (!data)
        return;
    const AVFrame *frame = data->frame;
    if (!frame) {
        if (videoState != 1) {
            RENDER_LOG_INFO("Get data from video capture: null data");
            videoState = 1;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(incomingLock);
            incoming.clear();
        }
        {
            std::lock_guard<std::recursive_mutex> guard(recycleLock);
            recycled.clear();
        }
        lastInputFormat = -1;
        SetNamedEvent(frameEvent);
        return;
    }
    if (videoState != 2) {
        RENDER_LOG_INFO("Get data from video capture");
        videoState = 2;
    }
    if (frame->format != lastInputFormat) {
        RENDER_LOG_INFO("Input video format changed from [%s] to [%s]", PixelFormatName(lastInputFormat).c_str(),
                        PixelFormatName(frame->format).c_str());
        lastInputFormat = frame->format;
    }
    bottomUp = frame->format == AV_PIX_FMT_BGRA || frame->format == AV_PIX_FMT_BGR0;

    std::shared_ptr<cache_frame_info> record;
    {
        std::lock_guard<std::recursive_mutex> guard(recycleLock);
        if (!recycled.empty()) {
            record = recycled.front();
            recycled.pop_front();
        }
        if (recycled.size() > static_cast<std::size_t>(maxQueued))
            recycled.clear();
    }
    if (!record)
        record = std::make_shared<cache_frame_info>();
    if (record->frame && !samePicture(record->frame, frame))
        av_frame_free(&record->frame);
    const auto giveBack = [&] {
        std::lock_guard<std::recursive_mutex> guard(recycleLock);
        recycled.push_back(record);
    };
    if (!record->frame && !(record->frame = allocateLike(frame))) {
        giveBack();
        return;
    }
    record->frame->pts = frame->pts;
    if (av_frame_copy(record->frame, frame) < 0) {
        giveBack();
        RENDER_LOG_WARN("av_frame_copy failed, format[%d], width[%d], height[%d]", frame->format, frame->width,
                        frame->height);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(incomingLock);
    if (incoming.size() > static_cast<std::size_t>(maxQueued)) {
        while (incoming.size() > 1)
            incoming.pop_front();
    }
    record->push_audio = data->push_audio;
    record->reserved = data->reserved;
    incoming.push_back(record);
    SetNamedEvent(frameEvent);
}

void TVCFrameMgr::ApplyColor(std::int32_t space, std::int32_t range)
{
    for (const ColorEntry &entry : kColorTable) {
        if (entry.space != space)
            continue;
        const bool full = range == 2;
        std::memcpy(colorMatrix, full ? entry.full : entry.partial, sizeof colorMatrix);
        std::memcpy(colorRangeMin, full ? kFullMin : kPartialMin, sizeof colorRangeMin);
        std::memcpy(colorRangeMax, full ? kFullMax : kPartialMax, sizeof colorRangeMax);
        return;
    }
}

void TVCFrameMgr::SetColorInfo(std::int32_t space, std::int32_t range, std::uint8_t flipV, std::uint8_t flipH)
{
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    if (space == 0 || space == 3)
        space = 2;
    colorRange = range;
    colorSpace = space;
    flipVertical = flipV;
    flipHorizontal = flipH;
    ApplyColor(space, range);
}

void TVCFrameMgr::SetVideoDelay(std::int32_t intervalMs, std::uint8_t enable)
{
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    if (!delayFilter)
        delayFilter = std::make_unique<TVCAsyncDelayFilter>();
    delayFilter->SetDelay(intervalMs, enable != 0);
}

void TVCFrameMgr::OnDeviceRestart()
{
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    resetPending = 1;
    SetNamedEvent(frameEvent);
}

void TVCFrameMgr::OnFirstVideoFrame(std::uint8_t, std::uint64_t interval, const std::string &)
{
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    frameInterval = interval;
}

std::int32_t TVCFrameMgr::GetRenderFrame(render_frame_info &info)
{
    {
        std::lock_guard<std::recursive_mutex> guard(incomingLock);
        if (incoming.empty()) {
            lastRenderedTimestamp = -1;
            std::lock_guard<std::recursive_mutex> settings(settingsLock);
            if (delayFilter)
                delayFilter->Reset();
            return kNoCameraData;
        }
    }
    if (resetPending) {
        std::lock_guard<std::recursive_mutex> settings(settingsLock);
        if (delayFilter)
            delayFilter->Reset();
        return kNothingNew;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(incomingLock);
        if (incoming.empty())
            return kNothingNew;
        {
            std::lock_guard<std::recursive_mutex> recycle(recycleLock);
            while (incoming.size() > 1) {
                recycled.push_back(incoming.front());
                incoming.pop_front();
            }
        }
        const std::shared_ptr<cache_frame_info> &newest = incoming.back();
        if (renderFrame && !samePicture(renderFrame, newest->frame))
            av_frame_free(&renderFrame);
        if (!renderFrame && !(renderFrame = allocateLike(newest->frame)))
            return kCopyFailed;
        if (av_frame_copy(renderFrame, newest->frame) < 0) {
            RENDER_LOG_WARN("av_frame_copy data error");
            return kCopyFailed;
        }
        renderFrame->pts = newest->frame->pts;
        renderPushAudio = newest->push_audio;
        renderReserved = newest->reserved;
    }
    std::lock_guard<std::recursive_mutex> settings(settingsLock);
    AVFrame *frame = renderFrame;
    if (delayFilter && delayFilter->IsActive())
        frame = delayFilter->DelayFrame(renderFrame);
    if (!frame || frame->pts == lastRenderedTimestamp)
        return kNothingNew;
    lastRenderedTimestamp = frame->pts;
    info.frame = frame;
    std::memcpy(info.color_matrix, colorMatrix, sizeof colorMatrix);
    std::memcpy(info.color_range_min, colorRangeMin, sizeof colorRangeMin);
    std::memcpy(info.color_range_max, colorRangeMax, sizeof colorRangeMax);
    info.color_range = colorRange;
    info.color_space = colorSpace;
    info.flip_vertical = flipVertical;
    info.bottom_up = bottomUp;
    info.video_format = VideoFormatCode(frame->format);
    info.flip_horizontal = flipHorizontal;
    info.frame_interval = frameInterval;
    info.push_audio = renderPushAudio;
    info.reserved = renderReserved;
    return kNewFrame;
}

bool TVCFrameMgr::PushSharedHandle(const shared_handle_info &handle)
{
    if (handle.shared_handle != lastSharedHandle) {
        RENDER_LOG_INFO("Push shared handle to IPC changed, from previous[%llu] to new handle[%llu]",
                        static_cast<unsigned long long>(lastSharedHandle),
                        static_cast<unsigned long long>(handle.shared_handle));
        lastSharedHandle = handle.shared_handle;
    }
    VideoItemInfo info {};
    info.reserved = handle.reserved;
    info.has_audio = handle.push_audio;
    info.width = handle.width;
    info.height = handle.height;
    info.timestamp = handle.timestamp;
    info.write_ms = MultimediaTimeMs();
    info.luid_low = handle.luid_low;
    info.luid_high = handle.luid_high;
    std::lock_guard<std::recursive_mutex> guard(settingsLock);
    return videoRing && videoRing->Write(&info, sizeof info, &handle.shared_handle, sizeof handle.shared_handle);
}
