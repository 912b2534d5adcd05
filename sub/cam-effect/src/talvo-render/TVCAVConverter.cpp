/*
 * Converts decoded audio with libswresample and decoded video with libswscale into formats the
 * caller chooses. Both classes need a successful Init first: it builds the library context that
 * the conversion methods refuse to work without. Output memory belongs to the converter and is
 * reused from call to call, so what a caller gets is borrowed. The audio side rebuilds its context
 * when an incoming frame differs from the stored source parameters, while the video side keeps the
 * formats given to Init.
 */
#include "TVCAVConverter.h"

#include "RenderLog.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Gives the log messages one number per layout: the channel mask when the layout is in native
// order (plain stereo gives 3), otherwise 0, because the mask member of the union has a meaning
// only for native order.
int layoutNumber(const AVChannelLayout &layout)
{
    return layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<int>(layout.u.mask) : 0;
}

} // namespace

TVCAudioResampler::~TVCAudioResampler()
{
    swr_free(&context);
    av_freep(&outputPlanes[0]);
    av_frame_free(&outputFrame);
    av_channel_layout_uninit(&dstLayout);
}

// Builds the context for the wanted formats but leaves storing them in params to the callers.
// srcLayout is local and is released on each way out, while dstLayout stays, since Resample copies
// it into the output frame.
bool TVCAudioResampler::Configure(const TVCAudioParams &wanted)
{
    AVChannelLayout srcLayout {};
    av_channel_layout_default(&srcLayout, wanted.src_channels);
    av_channel_layout_uninit(&dstLayout);
    av_channel_layout_default(&dstLayout, wanted.dst_channels);
    const int rc = swr_alloc_set_opts2(&context, &dstLayout, static_cast<AVSampleFormat>(wanted.dst_format),
                                       wanted.dst_rate, &srcLayout, static_cast<AVSampleFormat>(wanted.src_format),
                                       wanted.src_rate, 0, nullptr);
    if (rc < 0 || !context) {
        RENDER_LOG_WARN("Fail to set opts for resampler, src[layout %d, format %d, sample rate%d], dst[layout %d, "
                        "format %d, sample rate%d].",
                        layoutNumber(srcLayout), wanted.src_format, wanted.src_rate, layoutNumber(dstLayout),
                        wanted.dst_format, wanted.dst_rate);
        av_channel_layout_uninit(&srcLayout);
        return false;
    }
    if (swr_init(context) < 0) {
        RENDER_LOG_WARN("Fail to init resampler, src[layout %d, format %d, sample rate%d], dst[layout %d, format %d, "
                        "sample rate%d].",
                        layoutNumber(srcLayout), wanted.src_format, wanted.src_rate, layoutNumber(dstLayout),
                        wanted.dst_format, wanted.dst_rate);
        av_channel_layout_uninit(&srcLayout);
        swr_free(&context);
        return false;
    }
    av_channel_layout_uninit(&srcLayout);
    // Planar formats keep one plane per channel and interleaved ones put every channel into a
    // single plane, so stereo gives 2 or 1 here.
    planeCount = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(wanted.dst_format)) ? wanted.dst_channels : 1;
    return true;
}

bool TVCAudioResampler::Init(const TVCAudioParams &wanted)
{
    if (!Configure(wanted))
        return false;
    params = wanted;
    return true;
}

// Makes room for the given number of samples per channel. The buffer only grows, and its old
// contents are lost when it does, so this has to run before the conversion that fills it.
bool TVCAudioResampler::Reserve(std::int32_t needed)
{
    if (capacity >= needed)
        return true;
    // av_samples_alloc puts all planes into one block that starts at the first pointer, so freeing
    // that one frees them all. Capacity goes to 0 before the new allocation so that a failure
    // can't leave a size behind for memory that is gone.
    av_freep(&outputPlanes[0]);
    capacity = 0;
    if (av_samples_alloc(outputPlanes, outputLineSizes, params.dst_channels, needed,
                         static_cast<AVSampleFormat>(params.dst_format), 0)
        < 0) {
        RENDER_LOG_WARN("Fail to alloc output buffer, channel %d, format %d.", params.dst_channels, params.dst_format);
        return false;
    }
    capacity = needed;
    return true;
}

bool TVCAudioResampler::Resample(const AVFrame *frame, AVFrame **output)
{
    if (!context || !frame || !output)
        return false;
    const int channels = frame->ch_layout.nb_channels;
    // A source may change its format in mid-stream. The context is then rebuilt for the frame's
    // own format, channel count and rate, and the output side stays as it was.
    if (frame->format != params.src_format || channels != params.src_channels || frame->sample_rate != params.src_rate) {
        TVCAudioParams wanted = params;
        wanted.src_format = frame->format;
        wanted.src_channels = channels;
        wanted.src_rate = frame->sample_rate;
        params = wanted;
        if (!Configure(wanted))
            return false;
    }
    // Room for what the context still holds back plus the new samples, converted to the output
    // rate and rounded up. With nothing held back, 1024 samples from 44100 to 48000 Hz come to
    // 1114.56, so 1115 are reserved.
    const std::int64_t needed = av_rescale_rnd(swr_get_delay(context, params.src_rate) + frame->nb_samples,
                                               params.dst_rate, params.src_rate, AV_ROUND_UP);
    if (needed > INT32_MAX || !Reserve(static_cast<std::int32_t>(needed)))
        return false;
    const int n = swr_convert(context, outputPlanes, capacity, const_cast<const std::uint8_t **>(frame->extended_data),
                              frame->nb_samples);
    if (n < 0)
        return false;
    if (!outputFrame && !(outputFrame = av_frame_alloc()))
        return false;
    outputFrame->sample_rate = params.dst_rate;
    av_channel_layout_uninit(&outputFrame->ch_layout);
    av_channel_layout_copy(&outputFrame->ch_layout, &dstLayout);
    outputFrame->format = params.dst_format;
    outputFrame->nb_samples = n;
    outputFrame->pts = frame->pts;
    outputFrame->pkt_dts = frame->pkt_dts;
    // The frame gets bare pointers into the resampler's buffer and no reference-counted ones, so
    // freeing the frame doesn't free the samples. Unused entries are cleared so that no plane of
    // an earlier setup shows through.
    for (int i = 0; i < 8; ++i) {
        outputFrame->data[i] = i < planeCount ? outputPlanes[i] : nullptr;
        outputFrame->linesize[i] = i < planeCount ? outputLineSizes[i] : 0;
    }
    outputFrame->extended_data = outputFrame->data;
    *output = outputFrame;
    return true;
}

// Converts samples that come without a frame, so nothing here can notice a format change: the
// planes must match the stored source parameters.
bool TVCAudioResampler::ResampleRaw(const std::uint8_t *const *planes, std::int32_t count, std::int64_t *delayNs,
                                    std::uint8_t *const **outPlanes, std::int32_t *outCount)
{
    if (!context)
        return false;
    // Read before the conversion, so it is the time held in the context ahead of these samples. In
    // units of a billionth of a second, 48 samples held at 48000 Hz give 1000000.
    if (delayNs)
        *delayNs = swr_get_delay(context, 1000000000);
    const std::int64_t needed =
        av_rescale_rnd(swr_get_delay(context, params.src_rate) + count, params.dst_rate, params.src_rate, AV_ROUND_UP);
    if (needed > INT32_MAX || !Reserve(static_cast<std::int32_t>(needed)))
        return false;
    const int n = swr_convert(context, outputPlanes, capacity, const_cast<const std::uint8_t **>(planes), count);
    if (n < 0)
        return false;
    if (outPlanes)
        *outPlanes = outputPlanes;
    if (outCount)
        *outCount = n;
    return true;
}

TVCVideoRescaler::~TVCVideoRescaler()
{
    sws_freeContext(context);
    FreeOutput();
}

// Drops the frame as well as the raw buffer, so that the next Scale builds a frame from the
// current parameters. The planes share one block owned by the first pointer; the others are set to
// null so they don't point into freed memory.
void TVCVideoRescaler::FreeOutput()
{
    av_frame_free(&outputFrame);
    av_freep(&outputPlanes[0]);
    for (auto &plane : outputPlanes)
        plane = nullptr;
}

bool TVCVideoRescaler::Init(const TVCVideoParams &wanted)
{
    // libswscale asserts on formats it does not know; those fail here like any other.
    const bool usable = sws_isSupportedInput(static_cast<AVPixelFormat>(wanted.src_format)) > 0
                        && sws_isSupportedOutput(static_cast<AVPixelFormat>(wanted.dst_format)) > 0
                        && wanted.src_width > 0 && wanted.src_height > 0 && wanted.dst_width > 0
                        && wanted.dst_height > 0;
    // The old context is freed even though nothing replaces it, so after a refused Init the other
    // methods return false instead of converting with earlier settings.
    if (!usable) {
        sws_freeContext(context);
        context = nullptr;
    }
    // Accurate rounding and full chroma interpolation keep the CPU path within 2 levels of the
    // GPU conversion, which computes in float.
    const int flags = wanted.fast ? SWS_POINT | SWS_ACCURATE_RND : SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT;
    context = !usable ? nullptr : sws_getCachedContext(context, wanted.src_width, wanted.src_height,
                                   static_cast<AVPixelFormat>(wanted.src_format), wanted.dst_width, wanted.dst_height,
                                   static_cast<AVPixelFormat>(wanted.dst_format), flags, nullptr, nullptr, nullptr);
    if (!context) {
        RENDER_LOG_WARN("Fail to create swsContext src[%d x %d, format %d], dst[%d x %d, format %d].", wanted.src_width,
                        wanted.src_height, wanted.src_format, wanted.dst_width, wanted.dst_height, wanted.dst_format);
        return false;
    }
    FreeOutput();
    if (av_image_alloc(outputPlanes, outputLineSizes, wanted.dst_width, wanted.dst_height,
                       static_cast<AVPixelFormat>(wanted.dst_format), 1)
        < 0) {
        sws_freeContext(context);
        context = nullptr;
        RENDER_LOG_WARN("Fail to alloc output buffer, dst[%d x %d, format %d].", wanted.dst_width, wanted.dst_height,
                        wanted.dst_format);
        return false;
    }
    params = wanted;
    return true;
}

bool TVCVideoRescaler::SetColorDetails(std::int32_t range, std::int32_t colorSpace)
{
    if (!context)
        return false;
    // The frame's own matrix and range decode it; RGB comes out full range. (Taking BT.601
    // partial for every source would make BT.709 and full-range cameras come out wrong.)
    const int *coefficients = sws_getCoefficients(colorSpace == 1 ? SWS_CS_ITU601 : SWS_CS_ITU709);
    // The two last values are contrast and saturation in 16.16 fixed point, where 1 << 16 is 1.0,
    // and the 0 before them is brightness, so the picture isn't adjusted. Init may make a new
    // context, so these details have to be set again after it.
    sws_setColorspaceDetails(context, coefficients, range == 2 ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);
    return true;
}

// Converts into a frame that is made on first use and then written again on each call. The height
// comes from the frame but the width and format come from Init, so the frame must match those
// parameters.
bool TVCVideoRescaler::Scale(const AVFrame *frame, AVFrame **output)
{
    if (!context || !frame || !output)
        return false;
    if (!outputFrame) {
        outputFrame = av_frame_alloc();
        if (!outputFrame)
            return false;
        outputFrame->format = params.dst_format;
        outputFrame->width = params.dst_width;
        outputFrame->height = params.dst_height;
        // The source's properties are copied just once, when the output frame is made; afterwards
        // only pts follows each input.
        if (av_frame_get_buffer(outputFrame, 32) < 0 || av_frame_copy_props(outputFrame, frame) < 0) {
            av_frame_free(&outputFrame);
            return false;
        }
    }
    outputFrame->pts = frame->pts;
    if (sws_scale(context, frame->data, frame->linesize, 0, frame->height, outputFrame->data, outputFrame->linesize)
        < 0) {
        av_frame_free(&outputFrame);
        return false;
    }
    *output = outputFrame;
    return true;
}

// Writes to the buffer behind RawPlanes and RawLineSizes, not to the frame Scale returns.
bool TVCVideoRescaler::ScaleRaw(std::uint8_t *const planes[8], const std::int32_t lineSizes[8], std::int32_t height,
                                bool flip)
{
    if (!context || !planes || !lineSizes || height <= 0)
        return false;
    const std::uint8_t *src[8] = {};
    int strides[8] = {};
    if (flip) {
        // Flipping starts at the last row and walks up with a negative stride: 480 rows of 2560
        // bytes start at byte 479 * 2560 = 1226240. Planes 1 and 2 are taken to have half the
        // rows, so they start at row 239.
        src[0] = planes[0] + static_cast<std::ptrdiff_t>(lineSizes[0]) * (height - 1);
        strides[0] = -lineSizes[0];
        for (int p = 1; p < 3; ++p) {
            if (!planes[p])
                continue;
            src[p] = planes[p] + static_cast<std::ptrdiff_t>(lineSizes[p]) * (height / 2 - 1);
            strides[p] = -lineSizes[p];
        }
    } else {
        for (int p = 0; p < 8; ++p) {
            src[p] = planes[p];
            strides[p] = lineSizes[p];
        }
    }
    return sws_scale(context, src, strides, 0, height, outputPlanes, outputLineSizes) > 0;
}
