#pragma once
// Peak samplers of the studio's audio: one libobs volume meter each, whose peaks queue up until
// the quality report takes their mean.

#include <obs.hpp>

#include <deque>
#include <mutex>

class AudioMeterBase {
public:
    explicit AudioMeterBase(double decayRate);
    virtual ~AudioMeterBase();
    AudioMeterBase(const AudioMeterBase &) = delete;
    AudioMeterBase &operator=(const AudioMeterBase &) = delete;

    // The meter's source (new reference, may be null).
    virtual obs_source_t *GetSource() const = 0;
    // Empties the queued peaks and returns their integer mean; 0 when there are none. A peak is
    // the loudest channel's level from 0 (-60 dBFS or quieter) to 100 (0 dBFS).
    int TakeAveragePeak();
    double decayRate() const { return m_decayRate; }

    // The level of a peak in dBFS on the 0 to 100 scale above.
    static int PeakLevel(float peakDb);

protected:
    // Creates the libobs meter (fader type 2) and adds the callback; the subclass attaches it.
    obs_volmeter_t *createVolmeter();
    obs_volmeter_t *volmeter = nullptr;

private:
    static void levelsUpdated(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                              const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS]);

    double m_decayRate;
    std::mutex m_mutex;
    std::deque<int> m_peaks;
};

class AudioMeter : public AudioMeterBase {
public:
    AudioMeter(obs_source_t *source, double decayRate);
    ~AudioMeter() override;
    obs_source_t *GetSource() const override;

private:
    OBSWeakSource m_source;
};

// The same sampler over the program's output mix.
class OutputMeter : public AudioMeterBase {
public:
    explicit OutputMeter(double decayRate);
    ~OutputMeter() override;
    obs_source_t *GetSource() const override { return nullptr; }
    bool attached() const { return m_attached; }

private:
    bool m_attached = false;
};
