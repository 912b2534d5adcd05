#pragma once
// One row of the audio mixer: the source's name, its mute box, a peak meter and the button that
// opens the row's menu.

#include "TVCDpiHelper.h"

#include <obs.hpp>

#include <QWidget>

#include <atomic>

class QCheckBox;
class QLabel;
class QPushButton;
class VolumeMeter;

class VolControl : public QWidget {
    Q_OBJECT

public:
    VolControl(OBSSource source, bool showConfig, bool vertical, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~VolControl() override;

    OBSSource GetSource() const { return source; }
    QString GetName() const;
    void SetNameLabel(const QString &name);
    void SetMuted(bool muted);
    bool isVertical() const { return vertical; }

    void SetMeterDecayRate(double rate);
    double meterDecayRate() const;
    void SetPeakMeterType(bool truePeak);
    bool isTruePeak() const { return truePeak; }

    QLabel *nameLabel() const { return m_nameLabel; }
    QCheckBox *muteBox() const { return m_mute; }
    VolumeMeter *meter() const { return m_meter; }
    QPushButton *configButton() const { return m_config; }

signals:
    void ConfigClicked();

private slots:
    void VolumeMuted(bool muted);

private:
    static void OBSVolumeMuted(void *data, calldata_t *params);
    static void OBSVolumeLevel(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                               const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS]);

    OBSSource source;
    bool vertical = false;
    bool truePeak = false;
    QLabel *m_nameLabel = nullptr;
    QCheckBox *m_mute = nullptr;
    VolumeMeter *m_meter = nullptr;
    QPushButton *m_config = nullptr;
    obs_volmeter_t *volmeter = nullptr;
    OBSSignal muteSignal;
};

// The level bar of a row: shows the loudest channel's peak, which falls back by the decay rate
// (dB per second) between updates.
class VolumeMeter : public QWidget {
    Q_OBJECT

public:
    VolumeMeter(bool vertical, QWidget *parent);

    // From any thread: the loudest channel's peak in dBFS.
    void setPeak(float peakDb);
    // The shown level in dBFS (-60 and below is silence).
    double shownDb() const { return m_shownDb; }
    void setDecayRate(double rate) { m_decayRate = rate; }
    double decayRate() const { return m_decayRate; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    bool m_vertical;
    double m_decayRate = 11.76;
    double m_shownDb = -60.0;
    std::atomic<float> m_peakDb{-60.0f};
    std::atomic<bool> m_newPeak{false};
    qint64 m_lastTick = 0;
};
