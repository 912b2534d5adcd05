#include "AudioMeter.h"

#include "obs-ext-audio.h"

#include <util/platform.h>

#include <algorithm>
#include <cmath>

AudioMeterBase::AudioMeterBase(double decayRate, QObject *parent) : QObject(parent)
{
    params.peakDecayRate = decayRate;
}

AudioMeterBase::~AudioMeterBase()
{
    if (volmeter)
        obs_volmeter_destroy(volmeter);
}

obs_volmeter_t *AudioMeterBase::createVolmeter()
{
    volmeter = obs_volmeter_create(OBS_FADER_LOG);
    obs_volmeter_add_callback(volmeter, levelsUpdated, this);
    return volmeter;
}

void AudioMeterBase::removeCallback()
{
    if (volmeter)
        obs_volmeter_remove_callback(volmeter, levelsUpdated, this);
}

int AudioMeterBase::PeakPercent(float displayPeak, double minimumLevel)
{
    const double percent = (1.0 - displayPeak / minimumLevel) * 100.0;
    if (!(percent > 0.0))
        return 0;
    return percent >= 100.0 ? 100 : int(percent);
}

void AudioMeterBase::PushPeak(int percent)
{
    std::lock_guard<std::mutex> lock(mutex);
    peakSum += std::clamp(percent, 0, 100);
    ++peakCount;
}

int AudioMeterBase::TakeAveragePeak()
{
    std::lock_guard<std::mutex> lock(mutex);
    const int mean = peakCount ? int(peakSum / peakCount) : 0;
    peakSum = 0;
    peakCount = 0;
    return mean;
}

void AudioMeterBase::levelsUpdated(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                                   const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS])
{
    auto *meter = static_cast<AudioMeterBase *>(data);
    const uint64_t t = os_gettime_ns();
    {
        std::lock_guard<std::mutex> lock(meter->mutex);
        meter->levels.Store(t, magnitude, peak, inputPeak);
        meter->levels.Calculate(t, 0.0, meter->params);
    }
    QMetaObject::invokeMethod(meter, [meter]() { meter->refresh(); }, Qt::QueuedConnection);
}

void AudioMeterBase::refresh()
{
    const uint64_t t = os_gettime_ns();
    {
        std::lock_guard<std::mutex> lock(mutex);
        const int n = volmeter ? obs_volmeter_get_nr_channels(volmeter) : 0;
        if (n != channels) {
            channels = n;
            levels.Clear();
        }
        levels.Calculate(t, refreshTime ? double(t - refreshTime) * 1e-9 : 0.0, params);
        if (levels.Idle(t))
            levels.Clear();
        refreshTime = t;
    }
    QMetaObject::invokeMethod(this, [this]() { push(); }, Qt::QueuedConnection);
}

void AudioMeterBase::push()
{
    float peak;
    {
        std::lock_guard<std::mutex> lock(mutex);
        peak = levels.displayPeak[0];
    }
    PushPeak(PeakPercent(peak, params.minimumLevel));
}

AudioMeter::AudioMeter(obs_source_t *source, double decayRate, QObject *parent)
    : AudioMeterBase(decayRate, parent), weakSource(OBSGetWeakRef(source))
{
}

AudioMeter::~AudioMeter()
{
    removeCallback();
    if (volmeter)
        obs_volmeter_detach_source(volmeter);
}

void AudioMeter::AttachMeter()
{
    if (volmeter)
        return;
    OBSSourceAutoRelease source = obs_weak_source_get_source(weakSource);
    obs_volmeter_attach_source(createVolmeter(), source);
}

obs_source_t *AudioMeter::GetSource() const
{
    return obs_weak_source_get_source(weakSource);
}

OutputMeter::OutputMeter(double decayRate, QObject *parent) : AudioMeterBase(decayRate, parent) {}

OutputMeter::~OutputMeter()
{
    removeCallback();
    if (volmeter)
        obs_volmeter_detach_output_audio(volmeter);
}

void OutputMeter::AttachMeter()
{
    if (volmeter)
        return;
    m_attached = obs_volmeter_attach_output_audio(createVolmeter());
}
