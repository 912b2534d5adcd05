/*
 * The widget owns its fader and volume meter and holds counted references to the source and the
 * tracked noise filter. Slots carry changes both ways: from the widgets to the source, and from
 * the static callbacks, which get the row as their data pointer, to the widgets. Pointers to child
 * widgets handed out by the accessors are valid no longer than the row.
 */
#pragma once
// One row of the audio mixer: the source's name and volume, monitoring, a level meter, the
// volume slider, mute, noise suppression where the source type allows it, and the menu button.

#include "TVCDpiHelper.h"
#include "frontkit-callbacks.h"

#include <obs.hpp>

#include <QCheckBox>
#include <QWidget>

class QLabel;
class QPushButton;
class SliderIgnoreScroll;
class VolumeMeter;

// Gives the interface the id by which qobject_cast finds it on a QObject.
Q_DECLARE_INTERFACE(TVCAudioMeterWrapper, "com.talvocast.TVCAudioMeterWrapper")

// The mute box, its own class for the style sheets.
class MuteCheckBox : public QCheckBox {
    Q_OBJECT

public:
    using QCheckBox::QCheckBox;
};

class VolControl : public QWidget, public TVCAudioMeterWrapper {
    Q_OBJECT
    Q_INTERFACES(TVCAudioMeterWrapper)

public:
    VolControl(OBSSource source, bool showConfig, bool vertical, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~VolControl() override;

    QWidget *meterWidget() override { return this; }

    OBSSource GetSource() const { return source; }
    QString GetName() const { return name; }
    void SetNameLabel(const QString &name);
    bool isVertical() const { return vertical; }

    void SetMeterDecayRate(double rate);
    double meterDecayRate() const;
    void SetPeakMeterType(enum obs_peak_meter_type type);

    QLabel *nameLabel() const { return nameLabel_; }
    QLabel *volumeLabel() const { return volLabel; }
    QCheckBox *muteBox() const { return mute; }
    QCheckBox *monitorBox() const { return monitorCheck; }
    // Null when the source's type does not support the noise filter.
    QCheckBox *noiseBox() const { return rnNoiseCheck; }
    SliderIgnoreScroll *volumeSlider() const { return slider; }
    VolumeMeter *meter() const { return volMeter; }
    // Null when the row was made with showConfig false.
    QPushButton *configButton() const { return config; }
    // Null while no filter is tracked. The reference stays with the row, so a caller that keeps
    // the pointer needs its own.
    obs_source_t *noiseFilter() const { return rnNoiseFilter; }

signals:
    void ConfigClicked();

public slots:
    void SetMuted(bool checked);
    // The callbacks invoke this slot, VolumeMuted, AddFilter, RemoveFilter and SourceEnabled by
    // name, so a renamed one fails at run time and not when compiling.
    void VolumeChanged();
    void VolumeMuted(bool muted);
    void SliderChanged(int vol);
    void SliderRelease();
    void updateText();
    void monitorCheckChange(int index);
    void rnNoiseClicked();
    void AddFilter(OBSSource filter);
    void RemoveFilter();
    void SourceEnabled(bool enabled);
    void rnNoiseUnchecked(QString &typeString);
    // False tells rnNoiseClicked to leave out its closing log line.
    bool rnNoiseChecked(QString &typeString);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void OBSVolumeChanged(void *data, float db);
    static void OBSVolumeLevel(void *data, const float magnitude[MAX_AUDIO_CHANNELS],
                               const float peak[MAX_AUDIO_CHANNELS], const float inputPeak[MAX_AUDIO_CHANNELS]);
    static void OBSVolumeMuted(void *data, calldata_t *calldata);
    static void OBSFilterAdded(void *data, calldata_t *calldata);
    static void OBSFilterRemoved(void *data, calldata_t *calldata);
    static void OBSFilterEnabled(void *data, calldata_t *calldata);
    static void OnFrontendEvent(tvc_frontend_event event, const QList<QVariant> &params, void *data);

    void SetMonitoringCheck(int type);
    void TrackFilter(obs_source_t *filter);
    void SetNoiseToolTip(bool on);

    OBSSource source;
    QLabel *nameLabel_ = nullptr;
    QCheckBox *monitorCheck = nullptr;
    QLabel *volLabel = nullptr;
    VolumeMeter *volMeter = nullptr;
    SliderIgnoreScroll *slider = nullptr;
    MuteCheckBox *mute = nullptr;
    QPushButton *config = nullptr;
    QCheckBox *rnNoiseCheck = nullptr;
    OBSSource rnNoiseFilter;
    // True during the constructor's first VolumeChanged, which then logs no step.
    bool quiet = false;
    obs_fader_t *obs_fader = nullptr;
    obs_volmeter_t *obs_volmeter = nullptr;
    bool vertical = false;
    // The full name, also when the label shows a shortened one.
    QString name;
    OBSSignal muteSignal;
    OBSSignal filterAddSignal;
    OBSSignal filterRemoveSignal;
    // Sits on the tracked filter and moves with it; the three above sit on the source.
    OBSSignal filterEnableSignal;
};
