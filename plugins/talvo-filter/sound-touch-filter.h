#pragma once
// The pitch filter sound_touch_filter: planar float audio to interleaved float, through a
// SoundTouch pipe, and back. A fresh pipe for every change of parameters or audio format.

#include "sound-touch-pipe.h"

#include <obs.h>

#include <media-io/audio-resampler.h>

#include <memory>
#include <mutex>

// Channels of a libobs speaker layout; 0 for a layout without a count.
uint32_t sound_touch_channels(speaker_layout layout);

class sound_touch_filter : public sound_touch_cb {
public:
    sound_touch_filter(obs_source_t *source, obs_data_t *settings);
    ~sound_touch_filter() override;

    void update(obs_data_t *settings);
    // One block through the pipe with the audio format given; the output block, the input when no
    // pipe fits (passed unchanged), or null while the pipe holds the audio back.
    obs_audio_data *filter_audio(obs_audio_data *audio, const obs_audio_info &format);

    void on_processed_audio(const float *samples, uint32_t frames, uint64_t timestamp) override;

    obs_source_t *source() const { return m_source; }

    static void defaults(obs_data_t *settings);
    static obs_properties_t *properties(void *data);
    // What a preset button stores: the pitch, the group and the item, then the highlights.
    static bool click(obs_properties_t *props, obs_source_t *source, const char *group, size_t index, int pitch);

private:
    bool ensure_pipe(const obs_audio_info &format);
    void drop_converters();

    obs_source_t *m_source;
    obs_audio_info m_format = {};
    obs_audio_data m_output = {};
    audio_resampler_t *m_toInterleaved = nullptr;
    audio_resampler_t *m_toPlanar = nullptr;
    bool m_hasLast = false;
    uint64_t m_lastTimestamp = 0;
    std::mutex m_mutex;
    sound_touch_params m_params;
    std::shared_ptr<sound_touch_wrapper> m_pipe;
};
