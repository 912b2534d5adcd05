/*
 * Provides a libobs audio filter that denoises sound with one libspeexdsp preprocessor state per
 * channel. libobs makes a NoiseFilter for each filter source and passes its audio blocks to
 * filter(), which queues the samples, lets denoise() work through the whole frames and hands back
 * a block of the same length. The states are built by reset() on the first block rather than at
 * creation. Registration needs a running libobs.
 */
#include "obs-ext-noise.h"

#include <media-io/audio-math.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

const char *kNoiseId = "noise_suppress_filter_rnnoise";
constexpr int kSuppressDb = -30;

// Each channel is denoised in frames of 10 ms. The output runs one frame behind the input, so
// every call can hand back as many frames as it was given.
struct NoiseFilter {
    obs_source_t *context = nullptr;
    size_t channels = 0;
    size_t frameSize = 0;
    std::vector<SpeexPreprocessState *> states;
    std::vector<std::vector<float>> input;
    std::vector<std::vector<float>> output;
    std::vector<std::vector<float>> handed;
    std::vector<spx_int16_t> frame;
    obs_audio_data result = {};

    ~NoiseFilter() { release(); }

    // Also marks the filter as unbuilt: with channels at 0, the next filter() call runs reset() if
    // the audio output has channels.
    void release()
    {
        for (SpeexPreprocessState *state : states)
            speex_preprocess_state_destroy(state);
        states.clear();
        channels = 0;
    }

    void reset()
    {
        release();
        const audio_output_info *info = audio_output_get_info(obs_get_audio());
        if (!info)
            return;
        channels = audio_output_get_channels(obs_get_audio());
        // Samples in 10 ms: 48000 a second give 480.
        frameSize = info->samples_per_sec / 100;
        states.resize(channels);
        input.assign(channels, {});
        // This frame of silence is the delay. It stands in for samples still waiting in input, so
        // between calls a channel's input and output together hold frameSize samples.
        output.assign(channels, std::vector<float>(frameSize, 0.0f));
        handed.assign(channels, {});
        frame.assign(frameSize, 0);
        for (size_t c = 0; c < channels; ++c) {
            // Each channel needs its own state, since the preprocessor carries its noise estimate
            // from frame to frame.
            states[c] = speex_preprocess_state_init(int(frameSize), int(info->samples_per_sec));
            int on = 1;
            int level = kSuppressDb;
            speex_preprocess_ctl(states[c], SPEEX_PREPROCESS_SET_DENOISE, &on);
            speex_preprocess_ctl(states[c], SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &level);
        }
    }

    void denoise(size_t c)
    {
        std::vector<float> &in = input[c];
        size_t done = 0;
        while (in.size() - done >= frameSize) {
            // Speex works on 16-bit samples; without the clamp, a sample beyond full scale would
            // not fit the integer type.
            for (size_t i = 0; i < frameSize; ++i)
                frame[i] = spx_int16_t(std::clamp(in[done + i], -1.0f, 1.0f) * 32767.0f);
            speex_preprocess_run(states[c], frame.data());
            for (size_t i = 0; i < frameSize; ++i)
                output[c].push_back(float(frame[i]) / 32768.0f);
            done += frameSize;
        }
        // Less than one frame stays queued for the next call.
        in.erase(in.begin(), in.begin() + long(done));
    }

    obs_audio_data *filter(obs_audio_data *audio)
    {
        // The first call, or one after an audio reset to another layout, starts afresh.
        if (channels != audio_output_get_channels(obs_get_audio()))
            reset();
        if (!channels)
            return audio;
        const size_t frames = audio->frames;
        for (size_t c = 0; c < channels; ++c) {
            if (!audio->data[c])
                continue;
            const float *samples = reinterpret_cast<const float *>(audio->data[c]);
            input[c].insert(input[c].end(), samples, samples + frames);
            denoise(c);
            // Output always holds enough. With 480-sample frames and a first block of 1024, two
            // frames are denoised, output grows from 480 to 1440, 1024 leave and 416 stay, while
            // 64 wait in input.
            handed[c].assign(output[c].begin(), output[c].begin() + long(frames));
            output[c].erase(output[c].begin(), output[c].begin() + long(frames));
        }
        // The copy keeps the block's frame count and timestamp. Its data points into handed, so
        // the returned block holds only until the next call or the filter's end.
        result = *audio;
        for (size_t c = 0; c < channels; ++c)
            if (audio->data[c])
                result.data[c] = reinterpret_cast<uint8_t *>(handed[c].data());
        return &result;
    }
};

} // namespace

bool obs_ext_register_noise_suppression(void)
{
    if (!obs_initialized())
        return false;
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // A display name is found only for a registered type, so it serves as the test here and again
    // after registering.
    if (obs_source_get_display_name(kNoiseId))
        return true;

    obs_source_info info = {};
    info.id = kNoiseId;
    info.type = OBS_SOURCE_TYPE_FILTER;
    info.output_flags = OBS_SOURCE_AUDIO;
    info.get_name = [](void *) { return "Noise Suppression"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        auto *filter = new NoiseFilter;
        filter->context = source;
        return filter;
    };
    info.destroy = [](void *data) { delete static_cast<NoiseFilter *>(data); };
    info.filter_audio = [](void *data, obs_audio_data *audio) { return static_cast<NoiseFilter *>(data)->filter(audio); };
    obs_register_source(&info);
    return obs_source_get_display_name(kNoiseId) != nullptr;
}
