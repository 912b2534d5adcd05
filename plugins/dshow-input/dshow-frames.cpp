/*
 * Describes raw capture samples to libobs without copying them: the frame or packet filled here
 * points into the caller's sample, which must stay valid for as long as that frame or packet is in
 * use. A video sample is first measured against RawFrameSize, and only when it fits are plane
 * pointers and line sizes derived from the same layout. Audio goes through the speaker and format
 * mappings, which together give the bytes per audio frame.
 */
#include "dshow-frames.h"

#include "obs-ext-avtables.h"

#include <cstdio>

namespace dshowinput {

using DShow::VideoFormat;

namespace {

// YV12 can share I420 because SetRawVideoFrame swaps its chroma pointers; HDYC has the byte order
// of UYVY.
video_format ObsFormat(VideoFormat format)
{
    switch (format) {
    case VideoFormat::ARGB: return VIDEO_FORMAT_BGRA;
    case VideoFormat::XRGB: return VIDEO_FORMAT_BGRX;
    case VideoFormat::I420:
    case VideoFormat::YV12: return VIDEO_FORMAT_I420;
    case VideoFormat::NV12: return VIDEO_FORMAT_NV12;
    case VideoFormat::Y800: return VIDEO_FORMAT_Y800;
    case VideoFormat::YVYU: return VIDEO_FORMAT_YVYU;
    case VideoFormat::YUY2: return VIDEO_FORMAT_YUY2;
    case VideoFormat::UYVY:
    case VideoFormat::HDYC: return VIDEO_FORMAT_UYVY;
    default: return VIDEO_FORMAT_NONE;
    }
}

} // namespace

size_t RawFrameSize(VideoFormat format, int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return 0;
    // Widened before multiplying, so that the products below are not computed in int.
    const size_t w = size_t(cx), h = size_t(cy);
    switch (format) {
    case VideoFormat::ARGB:
    case VideoFormat::XRGB: return w * h * 4;
    // At 1920x1080 this is 2073600 + 2 * 518400 = 3110400 bytes.
    case VideoFormat::I420:
    case VideoFormat::YV12: return w * h + 2 * ((w * h) / 4);
    case VideoFormat::NV12: return w * h + w * (h / 2);
    case VideoFormat::Y800: return w * h;
    case VideoFormat::YVYU:
    case VideoFormat::YUY2:
    case VideoFormat::UYVY:
    case VideoFormat::HDYC: return w * 2 * h;
    default: return 0;
    }
}

bool SetRawVideoFrame(obs_source_frame2 &frame, const DShow::VideoConfig &config, bool flipVertically,
                      unsigned char *data, size_t size, long long startTime)
{
    const VideoFormat format = config.format;
    const int w = config.cx, h = config.cy;
    const size_t need = RawFrameSize(format, w, h);
    if (!need || !data)
        return false;
    const bool rgb = format == VideoFormat::ARGB || format == VideoFormat::XRGB;
    // Every plane must lie inside the sample, or libobs reads past it.
    if (rgb ? size != need : size < need)
        return false;

    frame.timestamp = uint64_t(startTime) * 100;
    frame.width = uint32_t(w);
    frame.height = uint32_t(h);
    frame.format = ObsFormat(format);
    // The two conditions cancel out: an RGB sample with config.flipped false needs a flip, so
    // flipVertically set as well leaves it unflipped. Other formats follow flipVertically alone.
    frame.flip = flipVertically != (rgb && !config.flipped);
    // The cases below fill only the planes they use, so pointers left in a reused frame by another
    // format must go.
    for (int i = 0; i < MAX_AV_PLANES; ++i) {
        frame.data[i] = nullptr;
        frame.linesize[i] = 0;
    }

    const int area = w * h;
    switch (format) {
    case VideoFormat::ARGB:
    case VideoFormat::XRGB:
        frame.data[0] = data;
        frame.linesize[0] = uint32_t(w * 4);
        break;
    case VideoFormat::I420:
    case VideoFormat::YV12: {
        // libobs expects Y, U, V, while YV12 stores V first. At 1920x1080 the plane at offset
        // 2073600 goes to data[2] and the one at 2592000 to data[1].
        const bool swapped = format == VideoFormat::YV12;
        frame.data[0] = data;
        frame.data[swapped ? 2 : 1] = data + area;
        frame.data[swapped ? 1 : 2] = data + area + area / 4;
        frame.linesize[0] = uint32_t(w);
        frame.linesize[1] = frame.linesize[2] = uint32_t(w / 2);
        break;
    }
    case VideoFormat::NV12:
        frame.data[0] = data;
        frame.data[1] = data + area;
        frame.linesize[0] = frame.linesize[1] = uint32_t(w);
        break;
    case VideoFormat::Y800:
        frame.data[0] = data;
        frame.linesize[0] = uint32_t(w);
        break;
    // Only the packed formats of two bytes per pixel get here, since a format without a raw layout
    // has already failed with a need of 0.
    default:
        frame.data[0] = data;
        frame.linesize[0] = uint32_t(w * 2);
        break;
    }
    return true;
}

speaker_layout SpeakerLayoutFromChannels(int channels)
{
    return obs_ext_speakers_from_channels(channels);
}

audio_format AudioFormatFromDShow(DShow::AudioFormat format)
{
    switch (format) {
    case DShow::AudioFormat::Wave16bit: return AUDIO_FORMAT_16BIT;
    case DShow::AudioFormat::WaveFloat: return AUDIO_FORMAT_FLOAT;
    default: return AUDIO_FORMAT_UNKNOWN;
    }
}

const char *AudioFormatName(DShow::AudioFormat format, char (&buffer)[16])
{
    if (const char *name = DShow::AudioFormatName(format))
        return name;
    // The buffer is written only for a value without a name, so the result may live no longer than
    // the caller's buffer.
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(format));
    return buffer;
}

bool SetRawAudio(obs_source_audio &audio, const DShow::AudioConfig &config, unsigned char *data, size_t size,
                 long long startTime)
{
    audio.speakers = SpeakerLayoutFromChannels(config.channels & 0xff);
    audio.format = AudioFormatFromDShow(config.format);
    audio.samples_per_sec = uint32_t(config.sampleRate);
    audio.data[0] = data;
    const size_t bytesPerFrame = get_audio_bytes_per_channel(audio.format) * get_audio_channels(audio.speakers);
    // An unknown format or layout counts as 0 bytes, which must not reach the division. The fields
    // above are already overwritten by then.
    if (!bytesPerFrame)
        return false;
    // 4096 bytes of 16-bit stereo give 4096 / 4 = 1024 frames; an incomplete frame at the end is
    // dropped.
    audio.frames = uint32_t(size / bytesPerFrame);
    audio.timestamp = uint64_t(startTime) * 100;
    return true;
}

} // namespace dshowinput
