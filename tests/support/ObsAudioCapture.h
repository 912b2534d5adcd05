#pragma once
// What a source outputs, gathered by an audio capture callback on it: every sample of its first
// channel, the frames of all chunks, the planes of the last chunk with the first sample of each,
// and the loudest sample. Attach and detach it on the source; read it under its lock or through
// the copies.

#include <obs.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace tvc::test {

struct ObsAudioCapture {
    std::mutex mutex;
    std::vector<float> left;
    size_t frames = 0;
    int planes = 0;
    std::vector<float> firstSamples; // of each plane of the last chunk
    float peak = 0.0f;

    static void capture(void *param, obs_source_t *, const audio_data *audio, bool)
    {
        auto *self = static_cast<ObsAudioCapture *>(param);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->frames += audio->frames;
        self->planes = 0;
        self->firstSamples.clear();
        while (self->planes < MAX_AV_PLANES && audio->data[self->planes]) {
            const auto *plane = reinterpret_cast<const float *>(audio->data[self->planes]);
            self->firstSamples.push_back(audio->frames ? plane[0] : 0.0f);
            ++self->planes;
        }
        if (!self->planes)
            return;
        const auto *samples = reinterpret_cast<const float *>(audio->data[0]);
        self->left.insert(self->left.end(), samples, samples + audio->frames);
        for (uint32_t i = 0; i < audio->frames; ++i)
            self->peak = std::max(self->peak, std::abs(samples[i]));
    }

    void attach(obs_source_t *source) { obs_source_add_audio_capture_callback(source, capture, this); }
    void detach(obs_source_t *source) { obs_source_remove_audio_capture_callback(source, capture, this); }

    std::vector<float> samples()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return left;
    }
    size_t size()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return left.size();
    }
};

} // namespace tvc::test
