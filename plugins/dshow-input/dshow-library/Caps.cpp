/*
 * Turns a pin's media type and its optional range into the plain capability records of Caps.h.
 * Video can do without a range and falls back to the size in the format header, while audio needs
 * both a format block and a range.
 */
#include "Caps.h"

namespace DShow {

bool MakeVideoCaps(const AM_MEDIA_TYPE &type, const VIDEO_STREAM_CONFIG_CAPS *caps, VideoCaps &out)
{
    VideoFormat format = VideoFormat::Unknown;
    if (!GetMediaTypeVFormat(type, format))
        return false;
    out.format = format;
    const BITMAPINFOHEADER *bmi = GetBitmapInfoHeader(type);
    // Makes the range a single fixed size taken from the header, or 0x0 without one.
    auto fromHeader = [&] {
        out.minCX = out.maxCX = bmi ? bmi->biWidth : 0;
        out.minCY = out.maxCY = bmi ? bmi->biHeight : 0;
    };
    if (caps) {
        out.minInterval = caps->MinFrameInterval;
        out.maxInterval = caps->MaxFrameInterval;
        out.minCX = caps->MinOutputSizeCX;
        out.minCY = caps->MinOutputSizeCY;
        out.maxCX = caps->MaxOutputSizeCX;
        out.maxCY = caps->MaxOutputSizeCY;
        // One missing bound discards all four: a range of 0x0 to 1920x1080 with a 1280x720 header
        // becomes 1280x720 only.
        if (!out.minCX || !out.minCY || !out.maxCX || !out.maxCY)
            fromHeader();
        out.granularityCX = caps->OutputGranularityX > 1 ? caps->OutputGranularityX : 1;
        out.granularityCY = caps->OutputGranularityY > 1 ? caps->OutputGranularityY : 1;
    } else {
        // Intervals are in 100 ns units, so this is about 59.94 fps.
        out.minInterval = out.maxInterval = 166833;
        fromHeader();
        out.granularityCX = out.granularityCY = 1;
    }
    return true;
}

bool MakeAudioCaps(const AM_MEDIA_TYPE &type, const AUDIO_STREAM_CONFIG_CAPS *caps, AudioCaps &out)
{
    const WAVEFORMATEX *wfx = GetWaveFormat(type);
    if (!type.pbFormat || !caps)
        return false;
    // Other sample widths leave out.format as the caller passed it, which is Any in a fresh
    // record.
    if (wfx && wfx->wBitsPerSample == 16)
        out.format = AudioFormat::Wave16bit;
    else if (wfx && wfx->wBitsPerSample == 32)
        out.format = AudioFormat::WaveFloat;
    out.minChannels = caps->MinimumChannels;
    out.maxChannels = caps->MaximumChannels;
    out.channelsGranularity = caps->ChannelsGranularity;
    out.minSampleRate = caps->MinimumSampleFrequency;
    out.maxSampleRate = caps->MaximumSampleFrequency;
    out.sampleRateGranularity = caps->SampleFrequencyGranularity;
    return true;
}

} // namespace DShow
