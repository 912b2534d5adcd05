#include "AudioMeter.h"

#include "obs-ext-audio.h"

#include <algorithm>
#include <cmath>

namespace {
// Peaks kept while nobody asks: about half a minute of meter updates.
constexpr size_t kMaxQueuedPeaks = 1024;
} // namespace

AudioMeterBase::AudioMeterBase(double decayRate) : m_decayRate(decayRate) {}

AudioMeterBase::~AudioMeterBase()
{
    if (volmeter) {
        obs_volmeter_remove_callback(volmeter, levelsUpdated, this);
        obs_volmeter_destroy(volmeter);
    }
}

obs_volmeter_t *AudioMeterBase::createVolmeter()
{
    volmeter = obs_volmeter_create(OBS_FADER_LOG);
    obs_volmeter_add_callback(volmeter, levelsUpdated, this);
    return volmeter;
}

int AudioMeterBase::PeakLevel(float peakDb)
{
    if (!std::isfinite(peakDb) || peakDb <= -60.0f)
        return 0;
    return std::clamp(static_cast<int>(std::lround((peakDb + 60.0f) * 100.0f / 60.0f)), 0, 100);
}

int AudioMeterBase::TakeAveragePeak()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_peaks.empty())
        return 0;
    long long sum = 0;
    for (int peak : m_peaks)
        sum += peak;
    const int mean = static_cast<int>(sum / static_cast<long long>(m_peaks.size()));
    m_peaks.clear();
    return mean;
}

void AudioMeterBase::levelsUpdated(void *data, const float[MAX_AUDIO_CHANNELS], const float peak[MAX_AUDIO_CHANNELS],
                                   const float[MAX_AUDIO_CHANNELS])
{
    auto *meter = static_cast<AudioMeterBase *>(data);
    // Channels the source lacks stay at silence.
    float loudest = -INFINITY;
    for (int i = 0; i < MAX_AUDIO_CHANNELS; ++i)
        loudest = std::max(loudest, peak[i]);
    std::lock_guard<std::mutex> lock(meter->m_mutex);
    if (meter->m_peaks.size() >= kMaxQueuedPeaks)
        meter->m_peaks.pop_front();
    meter->m_peaks.push_back(PeakLevel(loudest));
}

AudioMeter::AudioMeter(obs_source_t *source, double decayRate)
    : AudioMeterBase(decayRate), m_source(OBSGetWeakRef(source))
{
    obs_volmeter_attach_source(createVolmeter(), source);
}

AudioMeter::~AudioMeter()
{
    obs_volmeter_detach_source(volmeter);
}

obs_source_t *AudioMeter::GetSource() const
{
    return obs_weak_source_get_source(m_source);
}

OutputMeter::OutputMeter(double decayRate) : AudioMeterBase(decayRate)
{
    m_attached = obs_volmeter_attach_output_audio(createVolmeter());
}

OutputMeter::~OutputMeter()
{
    obs_volmeter_detach_output_audio(volmeter);
}
