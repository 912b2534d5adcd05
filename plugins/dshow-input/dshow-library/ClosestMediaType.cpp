/*
 * Walks the capability entries of an output pin and picks the one nearest to a requested video or
 * audio configuration. EnumPinCaps drives everything: it hands each entry to a callback, and the
 * callback's answer decides whether the walk goes on. The list builders collect the entries as
 * records, while the two choosers score each entry, keep an adjusted copy of the best and stop
 * early on a perfect match. Lower scores are better, and zero means that the request is met in
 * full.
 */
#include "ClosestMediaType.h"

#include "DShowLog.h"

#include <cstdlib>

namespace DShow {

// The result says whether the pin could be asked, not whether anything was found: a callback that
// stops the walk, or a pin without entries, still gives true.
bool EnumPinCaps(OutputPin *pin, const PinCapsProc &callback)
{
    if (!pin || !pin->HasStreamConfig())
        return false;
    std::vector<PinCapability> caps;
    const HRESULT hr = pin->GetCapabilities(caps);
    if (hr == E_NOTIMPL) {
        // A pin without capability records is read through its plain media types; the callback
        // then gets null caps and must cope with that.
        std::vector<OwnedMediaType> types;
        if (FAILED(pin->EnumMediaTypes(types)))
            return true;
        for (const OwnedMediaType &type : types) {
            if (!callback(type.get(), nullptr))
                break;
        }
        return true;
    }
    if (FAILED(hr))
        return false;
    // The callback receives an untyped pointer, so the pin's major type alone settles which
    // structure lies behind it. Callbacks must cast to the matching one.
    const bool video = pin->MajorType() == MEDIATYPE_Video;
    for (const PinCapability &cap : caps) {
        const void *bytes = nullptr;
        if (cap.hasCaps)
            bytes = video ? static_cast<const void *>(&cap.video) : static_cast<const void *>(&cap.audio);
        if (!callback(cap.type.get(), bytes))
            break;
    }
    return true;
}

// Appends to caps without clearing it. Entries of another format type, or ones that MakeVideoCaps
// refuses, are skipped and the walk goes on.
bool EnumVideoCaps(OutputPin *pin, std::vector<VideoCaps> &caps)
{
    return EnumPinCaps(pin, [&caps](const AM_MEDIA_TYPE &type, const void *bytes) {
        VideoCaps record;
        if (type.formattype == FORMAT_VideoInfo &&
            MakeVideoCaps(type, static_cast<const VIDEO_STREAM_CONFIG_CAPS *>(bytes), record))
            caps.push_back(record);
        return true;
    });
}

bool EnumAudioCaps(OutputPin *pin, std::vector<AudioCaps> &caps)
{
    return EnumPinCaps(pin, [&caps](const AM_MEDIA_TYPE &type, const void *bytes) {
        AudioCaps record;
        if (type.formattype == FORMAT_WaveFormatEx &&
            MakeAudioCaps(type, static_cast<const AUDIO_STREAM_CONFIG_CAPS *>(bytes), record))
            caps.push_back(record);
        return true;
    });
}

namespace {

// Zero anywhere inside the range, both ends included; otherwise the gap to the nearer end. For 640
// to 1280, a value of 1920 gives 640.
int64_t Distance(int64_t value, int64_t low, int64_t high)
{
    if (value < low)
        return low - value;
    if (value > high)
        return value - high;
    return 0;
}

// Small enough to act mainly as a tie-breaker between entries that fit the size and interval
// equally well. A nonzero penalty also keeps the search going after an exact fit, in case a
// preferred format follows.
int64_t FormatPenalty(VideoFormat format)
{
    const auto value = int32_t(format);
    if (value >= 200 && value <= 299)
        return 0;
    if (value >= 300 && value <= 399)
        return 5;
    if (value == 400)
        return 10;
    return 15;
}

} // namespace

bool GetClosestVideoMediaType(SourceFilter *filter, const VideoConfig &config, OwnedMediaType &out)
{
    OutputPin *pin = filter ? filter->FindPin(MEDIATYPE_Video) : nullptr;
    if (!pin) {
        LogError("GetClosestVideoMediaType: Could not get pin");
        return false;
    }
    bool found = false;
    int64_t best = 0;
    const bool enumerated = EnumPinCaps(pin, [&](const AM_MEDIA_TYPE &type, const void *bytes) {
        VideoCaps caps;
        if (type.formattype != FORMAT_VideoInfo ||
            !MakeVideoCaps(type, static_cast<const VIDEO_STREAM_CONFIG_CAPS *>(bytes), caps))
            return true;
        if (config.internalFormat != VideoFormat::Any && config.internalFormat != caps.format)
            return true;
        const int64_t dx = Distance(config.cx, caps.minCX, caps.maxCX);
        // Bitmap heights may be negative to mark the row order, so the limits are compared by
        // magnitude.
        const int64_t dy = Distance(config.cy, std::llabs(caps.minCY), std::llabs(caps.maxCY));
        const int64_t di = Distance(config.frameInterval, caps.minInterval, caps.maxInterval);
        // Pixels and 100 ns units are added as they are, so the interval weighs heavily: a range
        // that misses by 1 ms costs 10000, far more than a miss of a few hundred pixels.
        const int64_t score = dx + dy + di + FormatPenalty(caps.format);
        // On equal scores the earlier entry stays, so the pin's own order decides ties.
        if (found && score >= best)
            return true;
        OwnedMediaType copy(type);
        if (VIDEOINFOHEADER *vih = copy.Format<VIDEOINFOHEADER>()) {
            // Only a dimension inside the range is changed; otherwise the entry keeps its own
            // value. The width is rounded down to a step counted from the minimum: 1000 with a
            // minimum of 640 and a step of 16 leaves a remainder of 8 and becomes 992.
            if (dx == 0)
                vih->bmiHeader.biWidth = config.cx - ((config.cx - caps.minCX) % caps.granularityCX);
            if (dy == 0) {
                const int32_t h = config.cy - ((config.cy - caps.minCY) % caps.granularityCY);
                vih->bmiHeader.biHeight = config.flipped ? -h : h;
            }
            // A difference of one unit is taken as rounding, so 333333 against 333334 leaves the
            // device's own interval in place.
            if (di == 0 && std::llabs(vih->AvgTimePerFrame - config.frameInterval) > 1)
                vih->AvgTimePerFrame = config.frameInterval;
        }
        out = std::move(copy);
        best = score;
        found = true;
        // Nothing can beat a score of zero, so the walk ends there.
        return score != 0;
    });
    if (!enumerated) {
        LogError("GetClosestVideoMediaType: Could not enumerate caps");
        return false;
    }
    // False without a log line means that no entry suited the request; the output type is then
    // untouched.
    return found;
}

bool GetClosestAudioMediaType(SourceFilter *filter, const AudioConfig &config, OwnedMediaType &out)
{
    OutputPin *pin = filter ? filter->FindPin(MEDIATYPE_Audio) : nullptr;
    if (!pin) {
        LogError("GetClosestAudioMediaType: Could not get pin");
        return false;
    }
    bool found = false;
    int32_t best = 0;
    const bool enumerated = EnumPinCaps(pin, [&](const AM_MEDIA_TYPE &type, const void *bytes) {
        if (type.formattype != FORMAT_WaveFormatEx)
            return true;
        AudioCaps caps;
        if (!MakeAudioCaps(type, static_cast<const AUDIO_STREAM_CONFIG_CAPS *>(bytes), caps))
            return false;
        if (config.format != AudioFormat::Any && config.format != caps.format)
            return true;
        const auto dr = int32_t(Distance(config.sampleRate, caps.minSampleRate, caps.maxSampleRate));
        const auto dc = int32_t(Distance(config.channels, caps.minChannels, caps.maxChannels));
        // Hertz and channels are added directly: a request for 48000 Hz stereo against a fixed
        // 44100 Hz mono entry scores 3900 + 1 = 3901.
        const int32_t score = dr + dc;
        if (found && score >= best)
            return true;
        OwnedMediaType copy(type);
        if (WAVEFORMATEX *wfx = copy.Format<WAVEFORMATEX>()) {
            if (dc == 0) {
                // A step below 1 is raised to 1, since the remainder below would otherwise divide
                // by zero.
                const int32_t g = caps.channelsGranularity < 1 ? 1 : caps.channelsGranularity;
                wfx->nChannels = uint16_t(config.channels - ((config.channels - caps.minChannels) % g));
                wfx->nBlockAlign = uint16_t(wfx->wBitsPerSample * wfx->nChannels / 8);
            }
            if (dr == 0) {
                const int32_t g = caps.sampleRateGranularity < 1 ? 1 : caps.sampleRateGranularity;
                wfx->nSamplesPerSec = uint32_t(config.sampleRate - ((config.sampleRate - caps.minSampleRate) % g));
            }
            // Must come after both adjustments, as it uses their results: 16-bit stereo has a
            // block of 4 bytes, which at 48000 Hz makes 192000 bytes per second.
            wfx->nAvgBytesPerSec = wfx->nBlockAlign * wfx->nSamplesPerSec;
        }
        out = std::move(copy);
        best = score;
        found = true;
        return score != 0;
    });
    if (!enumerated) {
        LogError("GetClosestAudioMediaType: Could not enumerate caps");
        return false;
    }
    return found;
}

} // namespace DShow
