/*
 * Takes in captured pictures and sound and passes them on to the renderer and to two rings.
 * OnVideoData copies a picture into a record, queues it in incoming and signals frame_event; the
 * render side wakes in WaitForFrame and calls GetRenderFrame, which takes the newest record,
 * recycles the older ones and adds the colour, flip and interval settings. Sound goes from
 * OnAudioData, resampled if needed, through WriteAudio into the audio ring, and PushSharedHandle
 * writes texture handles to the video ring. Both rings need InitRings first; without them writes
 * have no effect. Where locks nest, incoming_lock is taken before recycle_lock or settings_lock,
 * and that order must hold to avoid a deadlock.
 */
#include "TVCFrameMgr.h"

#include "CircleBufferIPC.h"
#include "CommonHelpers.h"
#include "RenderLog.h"
#include "TVCAVConverter.h"
#include "TVCAsyncDelayFilter.h"
#include "TVCRowLoop.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

namespace {

// One colour space with its two YUV to RGB matrices. Each row of four holds the factors for Y, U
// and V and then an offset, in the order red, green, blue. Partial range BT.601 black has Y 16/255
// and V 128/255, so red is 1.164384 * 0.0627 + 1.596027 * 0.502 - 0.874202, which is about 0.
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

// Limits for Y, U and V in partial range, scaled from 8-bit codes to 0..1: luma runs from 16 to
// 235, chroma from 16 to 240.
const float kPartialMin[3] = {16.0f / 255.0f, 16.0f / 255.0f, 16.0f / 255.0f};
const float kPartialMax[3] = {235.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f};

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
    // av_frame_free also sets the pointer to null, so a failure here makes the function return
    // null rather than a frame without buffers.
    if (av_frame_copy_props(frame, like) < 0 || av_frame_get_buffer(frame, 32) < 0)
        av_frame_free(&frame);
    return frame;
}

// Rows copied past the caches: the renderer's threads on other cores read the frame next, and a
// cached copy over lines they read last time waits for each line to be given up.
void copyRows(std::uint8_t *to, int toPitch, const std::uint8_t *from, int fromPitch, int bytes, int rows)
{
#if defined(__x86_64__) && defined(__SSE2__)
    for (int y = 0; y < rows; ++y, to += toPitch, from += fromPitch) {
        // Streaming stores need a 16-byte aligned destination, so the bytes before the first
        // boundary are copied plainly. An address that is 5 past a boundary gives 11 bytes, an
        // aligned one gives 0, and a row shorter than that is copied whole here.
        const int head = std::min(bytes, static_cast<int>((16 - reinterpret_cast<std::uintptr_t>(to) % 16) % 16));
        std::memcpy(to, from, static_cast<std::size_t>(head));
        int x = head;
        // Only whole blocks of 64 bytes are streamed and the memcpy below takes the rest. A row of
        // 1000 bytes with a head of 11 streams 960, reaches 971 and leaves 29. The source may have
        // any alignment, hence the unaligned loads.
        for (; x + 64 <= bytes; x += 64) {
            const auto *s = reinterpret_cast<const __m128i *>(from + x);
            auto *d = reinterpret_cast<__m128i *>(to + x);
            const __m128i a = _mm_loadu_si128(s), b = _mm_loadu_si128(s + 1), c = _mm_loadu_si128(s + 2),
                          e = _mm_loadu_si128(s + 3);
            _mm_stream_si128(d, a);
            _mm_stream_si128(d + 1, b);
            _mm_stream_si128(d + 2, c);
            _mm_stream_si128(d + 3, e);
        }
        std::memcpy(to + x, from + x, static_cast<std::size_t>(bytes - x));
    }
    // Streamed stores are not ordered with the hand-over that follows.
    _mm_sfence();
#else
    av_image_copy_plane(to, toPitch, from, fromPitch, bytes, rows);
#endif
}

// av_frame_copy of a picture into a frame of its size and format, its rows in stripes on the row
// pool: one thread alone copies a camera frame at a fraction of the memory's speed.
bool copyPicture(AVFrame *to, const AVFrame *from)
{
    const auto format = static_cast<AVPixelFormat>(from->format);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    int bytes[4] = {};
    // Hardware frames have no plain rows to copy and a palette is not a picture plane, so these go
    // to av_frame_copy. So do mismatched frames and formats whose row sizes cannot be computed,
    // which leaves it to report the error.
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)) || from->hw_frames_ctx
        || to->format != from->format || to->width != from->width || to->height != from->height || from->height <= 0
        || av_image_fill_linesizes(bytes, format, from->width) < 0)
        return av_frame_copy(to, from) >= 0;
    const int planes = av_pix_fmt_count_planes(format);
    int rows[4] = {};
    for (int p = 0; p < planes; ++p) {
        if (!from->data[p] || !to->data[p])
            return av_frame_copy(to, from) >= 0;
        // Planes 1 and 2 carry chroma and may have fewer rows, rounded up so that an odd height
        // keeps its last chroma row: height 5 in a 4:2:0 format gives 3. A fourth plane is alpha,
        // at full height.
        rows[p] = p == 1 || p == 2 ? AV_CEIL_RSHIFT(from->height, desc->log2_chroma_h) : from->height;
    }
    // No more stripes than rows, so even a very low picture gives each stripe at least one luma
    // row.
    const int height = from->height, stripes = std::min(kTVCRowStripes, height);
    TVCRunStripes(stripes, [&](int s) {
        for (int p = 0; p < planes; ++p) {
            // Each plane's share of the stripe, bounded alike for every stripe: all rows once.
            const int begin = static_cast<int>(std::int64_t(s) * height / stripes * rows[p] / height);
            // The end of one stripe uses the same formula as the start of the next, so neighbours
            // meet without gap or overlap. With 4 stripes at height 1080, stripe 1 takes luma rows
            // 270 to 539 and, of 540 chroma rows, 135 to 269. Both divisions round down, and the
            // 64-bit product keeps the multiplication from overflowing.
            const int end = static_cast<int>(std::int64_t(s + 1) * height / stripes * rows[p] / height);
            if (end > begin)
                copyRows(to->data[p] + std::ptrdiff_t(begin) * to->linesize[p], to->linesize[p],
                         from->data[p] + std::ptrdiff_t(begin) * from->linesize[p], from->linesize[p], bytes[p],
                         end - begin);
        }
    });
    return true;
}

// A record's buffers can be reused only when all three match, since they were sized for exactly
// that picture.
bool samePicture(const AVFrame *a, const AVFrame *b)
{
    return a->width == b->width && a->height == b->height && a->format == b->format;
}

} // namespace

// Used for log lines; a format with no case here is printed as its number, so the log still tells
// formats apart.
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

// Numbers the layout for render_frame_info::video_format. The J variants share a code with their
// plain layouts, as the range travels separately in color_range. A format not listed gives 0.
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

// The record owns its picture, so dropping the last shared pointer to it frees the buffers. A
// record whose allocation failed holds null, which av_frame_free accepts.
cache_frame_info::~cache_frame_info()
{
    av_frame_free(&frame);
}

TVCFrameMgr::TVCFrameMgr()
{
    frame_event = CreateOrOpenEvent(nullptr, false);
}

TVCFrameMgr::~TVCFrameMgr()
{
    // Records are shared between rendering and the queues, so a picture is freed only after each
    // holder has let go of it.
    rendering.reset();
    ReleaseRings();
    {
        std::lock_guard<std::recursive_mutex> guard(incoming_lock);
        incoming.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(recycle_lock);
        recycled.clear();
    }
    CloseNamedHandle(frame_event);
}

void TVCFrameMgr::Reserved() {}

bool TVCFrameMgr::InitRings(const std::string &prefix)
{
    // The video ring is opened first, and a failure leaves both stored rings as they were. An
    // audio ring that fails to open is still stored beside the video ring, so false does not mean
    // that nothing was installed.
    auto video = std::make_shared<SharedHandleBuffer>(prefix);
    if (video->Open() != 0)
        return false;
    auto audio = std::make_shared<AudioCircleBuffer>(prefix);
    const bool opened = audio->Open() == 0;
    {
        std::lock_guard<std::recursive_mutex> guard(audio_lock);
        audio_ring = audio;
    }
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    video_ring = video;
    return opened;
}

void TVCFrameMgr::ReleaseRings()
{
    {
        std::lock_guard<std::recursive_mutex> guard(audio_lock);
        audio_ring.reset();
    }
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    video_ring.reset();
}

void TVCFrameMgr::SetRenderFps(std::int32_t fps)
{
    // Half a frame's time, cut to whole milliseconds: 30 fps gives 16, 60 fps gives 8. A rate of
    // zero or less also gives 16, which avoids the division.
    wait_ms = fps > 0 ? static_cast<std::int32_t>(1000.0f / static_cast<float>(fps) * 0.5f) : 16;
}

bool TVCFrameMgr::WaitForFrame()
{
    WaitHandle(frame_event, static_cast<std::uint32_t>(wait_ms.load()));
    // Signalled or timed out alike; only a missing event counts as a failed wait.
    return IsValidHandle(frame_event);
}

void TVCFrameMgr::SetAudioFormat(std::int32_t format, std::int32_t channels, std::int32_t sampleRate)
{
    std::lock_guard<std::recursive_mutex> guard(audio_lock);
    if (format != audio_out_format || channels != audio_out_channels || sampleRate != audio_out_rate)
        resampler.reset(); // it converts to the old output otherwise
    audio_out_format = format;
    audio_out_channels = channels;
    audio_out_rate = sampleRate;
    // An item holds two planes: more planar channels would be cut off.
    audio_out_usable = !(av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format)) && channels > 2);
    // While the format is unusable OnAudioData writes empty items instead of samples. Interleaved
    // sound is not limited this way, because all its channels share slot 0.
    if (!audio_out_usable)
        RENDER_LOG_ERROR("Audio output of %d planar channels is not supported, format %d", channels, format);
}

void TVCFrameMgr::OnAudioData(AVFrame *frame)
{
    std::lock_guard<std::recursive_mutex> guard(audio_lock);
    // An empty item is still written, so the ring keeps receiving items while there is no sound.
    // WriteAudio takes no lock itself and relies on audio_lock being held here.
    if (!frame || !audio_out_usable) {
        WriteAudio(nullptr);
        return;
    }
    // Sound already in the output format skips the resampler and is written from the caller's
    // frame.
    if (frame->format == audio_out_format && frame->ch_layout.nb_channels == audio_out_channels
        && frame->sample_rate == audio_out_rate) {
        WriteAudio(frame);
        return;
    }
    // Built only when a frame needs converting, from that frame's own parameters, and dropped by
    // SetAudioFormat when the output changes.
    if (!resampler) {
        resampler = std::make_unique<TVCAudioResampler>();
        TVCAudioParams params;
        params.src_format = frame->format;
        params.src_channels = frame->ch_layout.nb_channels;
        params.src_rate = frame->sample_rate;
        params.dst_format = audio_out_format;
        params.dst_channels = audio_out_channels;
        params.dst_rate = audio_out_rate;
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
    if (!audio_ring)
        return;
    if (audio_info.empty())
        audio_info.assign(sizeof(AudioItemInfo), 0);
    if (audio_buffer.empty())
        audio_buffer.assign(AudioCircleBuffer::kDataBytes, 0);
    AudioItemInfo info {};
    // Fields not set below carry over from the item before; an empty item therefore repeats the
    // last timestamp.
    std::memcpy(&info, audio_info.data(), sizeof info);
    info.channels = audio_out_channels;
    info.sample_rate = audio_out_rate;
    info.format = audio_out_format;
    // Stamps the write time, saves the header for the next call and writes the data buffer at its
    // full size, whatever the sample count, so info.frames is what tells how much of it is sound.
    const auto write = [&] {
        info.write_ms = MultimediaTimeMs();
        std::memcpy(audio_info.data(), &info, sizeof info);
        audio_ring->Write(&info, sizeof info, audio_buffer.data(), static_cast<std::int32_t>(audio_buffer.size()));
    };

    const int bytes = frame && frame->format >= 0 ? av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) : 0;
    if (!frame || bytes <= 0) {
        // An empty item says "no audio here": zeros, never the bytes of an earlier item.
        info.frames = 0;
        std::fill(audio_buffer.begin(), audio_buffer.end(), 0);
        write();
        return;
    }
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
    const int channels = std::max(frame->ch_layout.nb_channels, 1);
    // Planar: one plane per slot. Interleaved: all channels together in slot 0.
    const int frameBytes = planar ? bytes : bytes * channels;
    // How many samples per channel fit into one slot. Interleaved 16-bit stereo takes 2 * 2 = 4
    // bytes each, planar 16-bit takes 2. The result is 0 when a single interleaved sample is
    // larger than the slot, and then an empty item goes out.
    const int perItem = kPlaneBytes / frameBytes;
    if (perItem <= 0) {
        info.frames = 0;
        std::fill(audio_buffer.begin(), audio_buffer.end(), 0);
        write();
        return;
    }
    const int slots = planar ? std::min(channels, 2) : 1;
    int written = 0;
    // A long frame is split over several items; a frame with no samples writes none.
    while (written < frame->nb_samples) {
        const int n = std::min(perItem, frame->nb_samples - written);
        // The offset of this part in nanoseconds, the unit the pts is treated as having. After
        // 1024 samples at 48000 Hz it is 21,333,333. An unknown rate gives 0, so each part then
        // carries the frame's own pts.
        const std::int64_t offsetNs =
            frame->sample_rate > 0 ? static_cast<std::int64_t>(written) * 1000000000LL / frame->sample_rate : 0;
        info.timestamp = frame->pts + offsetNs;
        info.frames = n;
        // Zeroed for each part, so a short last part or a missing second plane leaves silence
        // rather than samples of the previous item.
        std::fill(audio_buffer.begin(), audio_buffer.end(), 0);
        // The second plane starts at kPlaneBytes whatever the sample count, so its place does not
        // depend on how full the item is.
        for (int c = 0; c < slots && c < AV_NUM_DATA_POINTERS && frame->extended_data[c]; ++c)
            std::memcpy(audio_buffer.data() + c * kPlaneBytes,
                        frame->extended_data[c] + static_cast<std::ptrdiff_t>(written) * frameBytes,
                        static_cast<std::size_t>(n) * static_cast<std::size_t>(frameBytes));
        write();
        written += n;
    }
}

void TVCFrameMgr::OnVideoData(const video_data *data)
{
    // Any call here ends the pause that OnDeviceRestart began, even one without a picture.
    reset_pending = 0;
    if (!data)
        return;
    // One picture at a time: the input state below and the order of the queue depend on callers
    // not overlapping.
    std::lock_guard<std::mutex> input(input_lock);
    const AVFrame *frame = data->frame;
    // A null picture means the camera has stopped. Emptying incoming makes GetRenderFrame return
    // kNoCameraData, and the signal lets the renderer learn it without waiting for its timeout.
    if (!frame) {
        if (video_state != 1) {
            RENDER_LOG_INFO("Get data from video capture: null data");
            video_state = 1;
        }
        {
            std::lock_guard<std::recursive_mutex> guard(incoming_lock);
            incoming.clear();
        }
        {
            std::lock_guard<std::recursive_mutex> guard(recycle_lock);
            recycled.clear();
        }
        last_input_format = -1;
        SetNamedEvent(frame_event);
        return;
    }
    if (video_state != 2) {
        RENDER_LOG_INFO("Get data from video capture");
        video_state = 2;
    }
    if (frame->format != last_input_format) {
        RENDER_LOG_INFO("Input video format changed from [%s] to [%s]", PixelFormatName(last_input_format).c_str(),
                        PixelFormatName(frame->format).c_str());
        last_input_format = frame->format;
    }
    // BGRA and BGR0 pictures are stored last row first; the flag goes along in render_frame_info
    // so that the conversion can turn them.
    bottom_up = frame->format == AV_PIX_FMT_BGRA || frame->format == AV_PIX_FMT_BGR0;

    std::shared_ptr<cache_frame_info> record;
    {
        std::lock_guard<std::recursive_mutex> guard(recycle_lock);
        if (!recycled.empty()) {
            record = recycled.front();
            recycled.pop_front();
        }
        // Bounds the memory held by spare records. The one just taken is already out of the list
        // and is unaffected.
        if (recycled.size() > static_cast<std::size_t>(max_queued))
            recycled.clear();
    }
    if (!record)
        record = std::make_shared<cache_frame_info>();
    // A new size or format frees only the picture; the record itself stays and gets new buffers
    // below.
    if (record->frame && !samePicture(record->frame, frame))
        av_frame_free(&record->frame);
    // Returns the record to the spares when a step fails. It may then hold no picture, which the
    // next user handles by allocating one.
    const auto giveBack = [&] {
        std::lock_guard<std::recursive_mutex> guard(recycle_lock);
        recycled.push_back(record);
    };
    if (!record->frame && !(record->frame = allocateLike(frame))) {
        giveBack();
        return;
    }
    // A reused picture keeps the properties from its allocation and copyPicture copies only
    // pixels, so the timestamp is set by hand. GetRenderFrame tells new pictures from old by it.
    record->frame->pts = frame->pts;
    // The copy runs before incoming_lock is taken, so the renderer can still fetch a picture while
    // a large one is being copied.
    if (!copyPicture(record->frame, frame)) {
        giveBack();
        RENDER_LOG_WARN("av_frame_copy failed, format[%d], width[%d], height[%d]", frame->format, frame->width,
                        frame->height);
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(incoming_lock);
    // The renderer has fallen behind, so all but the newest are dropped. With max_queued at 3, a
    // fifth picture finds 4 waiting, cuts them to 1 and makes it 2. They are not recycled, because
    // one may be the record held in rendering, which would then be overwritten while in use.
    if (incoming.size() > static_cast<std::size_t>(max_queued)) {
        while (incoming.size() > 1)
            incoming.pop_front();
    }
    record->push_audio = data->push_audio;
    record->reserved = data->reserved;
    incoming.push_back(record);
    SetNamedEvent(frame_event);
}

void TVCFrameMgr::ApplyColor(std::int32_t space, std::int32_t range)
{
    // The caller holds settings_lock. A space with no entry leaves the previous matrix and limits
    // in place, and any range other than 2 counts as partial.
    for (const ColorEntry &entry : kColorTable) {
        if (entry.space != space)
            continue;
        const bool full = range == 2;
        std::memcpy(color_matrix, full ? entry.full : entry.partial, sizeof color_matrix);
        std::memcpy(color_range_min, full ? full_range_min : kPartialMin, sizeof color_range_min);
        std::memcpy(color_range_max, full ? full_range_max : kPartialMax, sizeof color_range_max);
        return;
    }
}

void TVCFrameMgr::SetColorInfo(std::int32_t space, std::int32_t range, std::uint8_t flipV, std::uint8_t flipH)
{
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    // Spaces 0 and 3 have no table entry and use the BT.709 one. The replaced value is also what
    // GetRenderFrame reports, so the processor conversion gets the same space as the matrix.
    if (space == 0 || space == 3)
        space = 2;
    color_range = range;
    color_space = space;
    flip_vertical = flipV;
    flip_horizontal = flipH;
    ApplyColor(space, range);
}

void TVCFrameMgr::SetVideoDelay(std::int32_t intervalMs, std::uint8_t enable)
{
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    // Created on the first call, even one that switches the delay off; GetRenderFrame passes
    // pictures through it only while it is active.
    if (!delay_filter)
        delay_filter = std::make_unique<TVCAsyncDelayFilter>();
    delay_filter->SetDelay(intervalMs, enable != 0);
}

void TVCFrameMgr::OnDeviceRestart()
{
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    // Until the next OnVideoData call, GetRenderFrame resets the delay filter and returns
    // kNothingNew, so pictures queued before the restart are not shown in the meantime.
    reset_pending = 1;
    SetNamedEvent(frame_event);
}

void TVCFrameMgr::OnFirstVideoFrame(std::uint8_t, std::uint64_t interval, const std::string &)
{
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    // Only the interval is kept; GetRenderFrame copies it into each new frame's info.
    frame_interval = interval;
}

std::int32_t TVCFrameMgr::GetRenderFrame(render_frame_info &info)
{
    {
        std::lock_guard<std::recursive_mutex> guard(incoming_lock);
        if (incoming.empty()) {
            // Forgetting the timestamp lets the first picture after a break count as new even if
            // its pts equals the last one shown. The filter is reset too, so delayed pictures from
            // before the break do not return.
            last_rendered_timestamp = -1;
            std::lock_guard<std::recursive_mutex> settings(settings_lock);
            if (delay_filter)
                delay_filter->Reset();
            return kNoCameraData;
        }
    }
    if (reset_pending) {
        std::lock_guard<std::recursive_mutex> settings(settings_lock);
        if (delay_filter)
            delay_filter->Reset();
        return kNothingNew;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(incoming_lock);
        // Checked again because the lock was released in between and a null picture may have
        // emptied the queue.
        if (incoming.empty())
            return kNothingNew;
        {
            std::lock_guard<std::recursive_mutex> recycle(recycle_lock);
            // The newest record stays in incoming, so a call with no new picture gives kNothingNew
            // and not kNoCameraData. It also stays out of recycled, so OnVideoData cannot take it
            // for its next copy while it is being rendered.
            while (incoming.size() > 1) {
                recycled.push_back(incoming.front());
                incoming.pop_front();
            }
        }
        rendering = incoming.back();
    }
    std::lock_guard<std::recursive_mutex> settings(settings_lock);
    AVFrame *frame = rendering->frame;
    if (delay_filter && delay_filter->IsActive())
        frame = delay_filter->DelayFrame(frame);
    // The delay filter may have no picture ready yet, and the record left in the queue comes up
    // again on each call; an equal pts marks it as already shown.
    if (!frame || frame->pts == last_rendered_timestamp)
        return kNothingNew;
    last_rendered_timestamp = frame->pts;
    // A plain pointer without ownership. With no delay active, rendering keeps the picture alive
    // until a later call replaces it, so the caller must be done with it by then.
    info.frame = frame;
    std::memcpy(info.color_matrix, color_matrix, sizeof color_matrix);
    std::memcpy(info.color_range_min, color_range_min, sizeof color_range_min);
    std::memcpy(info.color_range_max, color_range_max, sizeof color_range_max);
    info.color_range = color_range;
    info.color_space = color_space;
    info.flip_vertical = flip_vertical;
    info.bottom_up = bottom_up;
    info.video_format = VideoFormatCode(frame->format);
    info.flip_horizontal = flip_horizontal;
    info.frame_interval = frame_interval;
    info.push_audio = rendering->push_audio;
    info.reserved = rendering->reserved;
    return kNewFrame;
}

bool TVCFrameMgr::PushSharedHandle(const shared_handle_info &handle)
{
    // The log is written only when the handle changes, but the item below is written on each call.
    if (handle.shared_handle != last_shared_handle) {
        RENDER_LOG_INFO("Push shared handle to IPC changed, from previous[%llu] to new handle[%llu]",
                        static_cast<unsigned long long>(last_shared_handle),
                        static_cast<unsigned long long>(handle.shared_handle));
        last_shared_handle = handle.shared_handle;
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
    std::lock_guard<std::recursive_mutex> guard(settings_lock);
    // The item's data is the handle's value itself, with size, timestamp and adapter id in the
    // header. The lock keeps ReleaseRings from dropping the ring during the write, and without a
    // ring the result is false.
    return video_ring && video_ring->Write(&info, sizeof info, &handle.shared_handle, sizeof handle.shared_handle);
}
