#pragma once
// Peak samplers of the studio's audio: one libobs volume meter each, run through the level
// meter's ballistics, whose decayed peaks add up until the quality report takes their mean.

#include "VolumeMeter.h"

#include <obs.hpp>

#include <QObject>

#include <mutex>

class AudioMeterBase : public QObject {
    Q_OBJECT

public:
    explicit AudioMeterBase(double decayRate, QObject *parent = nullptr);
    ~AudioMeterBase() override;

    // Creates the libobs meter (fader type 2), adds the levels callback and attaches it.
    virtual void AttachMeter() = 0;
    // The meter's source (new reference), null when it is gone or there is none.
    virtual obs_source_t *GetSource() const { return nullptr; }
    // The integer mean of the percent values since the last call, 0 when there are none.
    int TakeAveragePeak();

    // The percent value of a display peak: 0 at the minimum level or below, 100 at 0 dB.
    static int PeakPercent(float displayPeak, double minimumLevel);
    // Adds one percent value as the push after a refresh does.
    void PushPeak(int percent);

protected:
    obs_volmeter_t *createVolmeter();
    // Removes the callback first, so no level arrives during the rest of destruction.
    void removeCallback();
    obs_volmeter_t *volmeter = nullptr;

private:
    static void levelsUpdated(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                              const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS]);
    void refresh();
    void push();

    std::mutex mutex;
    VolumeLevels levels;
    VolumeLevels::Params params;
    int channels = 0;
    uint64_t refreshTime = 0;
    // Kept as sum and count: the same mean, and bounded however long nobody asks.
    long long peakSum = 0;
    long long peakCount = 0;
};

class AudioMeter : public AudioMeterBase {
    Q_OBJECT

public:
    AudioMeter(obs_source_t *source, double decayRate, QObject *parent = nullptr);
    ~AudioMeter() override;
    void AttachMeter() override;
    obs_source_t *GetSource() const override;

private:
    OBSWeakSource weakSource;
};

// The same sampler over the program's output mix.
class OutputMeter : public AudioMeterBase {
    Q_OBJECT

public:
    explicit OutputMeter(double decayRate, QObject *parent = nullptr);
    ~OutputMeter() override;
    void AttachMeter() override;
    bool attached() const { return m_attached; }

private:
    bool m_attached = false;
};
