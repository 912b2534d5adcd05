/*
 * Declares the controller of a single row, a QObject that owns no screen area itself and keeps
 * guarded pointers to the row's widgets. Changes travel two ways: the static callbacks take libobs
 * signals and have matching Source slots that take plain values, while the lower-case slots take
 * what the row's own controls report. The window reads the widgets through the accessors and
 * places them with AppendToGrid.
 */
#pragma once
// One row of the advanced audio window: monitoring, volume, balance, mono, sync offset and the
// tracks of a source, written into libobs at once and kept in step with what libobs reports.

#include "BalanceSlider.h"
#include "TVCComboBox.h"
#include "TVCSpinBox.h"
#include "frontkit-callbacks.h"

#include <obs.hpp>

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QPointer>

class QGridLayout;

class TVCAdvAudioCtrl : public QObject {
    Q_OBJECT

public:
    TVCAdvAudioCtrl(QWidget *parent, obs_source_t *source);
    ~TVCAdvAudioCtrl() override;

    OBSSource GetSource() const { return source; }
    // TVCBasicAdvAudio calls this again for the same row after each insertion, with a newly made
    // grid, so it has to bear repeated calls.
    void AppendToGrid(QGridLayout *layout);
    void ElideNameLabel();

    QLabel *nameLabel() const { return nameLabel_; }
    TVCComboBox *monitoringBox() const { return monitoringType; }
    TVCDoubleSpinBox *volumeBox() const { return volume; }
    BalanceSlider *balanceSlider() const { return balance; }
    QWidget *balanceBox() const { return balanceContainer; }
    QCheckBox *monoBox() const { return forceMono; }
    TVCSpinBox *syncBox() const { return syncOffset; }
    QList<QCheckBox *> trackBoxes() const;

public slots:
    void SourceFlagsChanged(uint32_t flags);
    // libobs volume is a linear factor while volumeChanged takes decibels: -20 dB there
    // corresponds to 0.1 here.
    void SourceVolumeChanged(float volume);
    // libobs counts sync offsets in nanoseconds, so 150 in syncOffsetChanged corresponds to
    // 150000000 here.
    void SourceSyncChanged(int64_t offset);
    // A bit mask with the first track in bit 0; tracks 1 and 3 together give 5.
    void SourceMixersChanged(uint32_t mixers);
    void volumeChanged(double db);
    void downmixMonoChanged(bool checked);
    void balanceChanged(int val);
    void syncOffsetChanged(int milliseconds);
    void monitoringTypeChanged(int index);
    void mixer1Changed(bool checked);
    void mixer2Changed(bool checked);
    void mixer3Changed(bool checked);
    void mixer4Changed(bool checked);
    void mixer5Changed(bool checked);
    void mixer6Changed(bool checked);
    void stereoChanged(bool checked);
    void immersiveAudioChanged(bool checked);
    void ResetBalance();

private:
    static void OBSSourceFlagsChanged(void *data, calldata_t *calldata);
    static void OBSSourceVolumeChanged(void *data, calldata_t *calldata);
    static void OBSSourceSyncChanged(void *data, calldata_t *calldata);
    static void OBSSourceMixersChanged(void *data, calldata_t *calldata);
    static void OnFrontendEvent(tvc_frontend_event event, const QList<QVariant> &params, void *data);

    void setMixer(int bit, bool checked, const char *stepText);
    void step(const QString &format, const QString &value);

    OBSSource source;
    QPointer<QWidget> monoContainer;
    QPointer<QWidget> mixerContainer;
    QPointer<QWidget> balanceContainer;
    QPointer<QLabel> nameLabel_;
    QPointer<QLabel> spacers[4];
    QPointer<TVCDoubleSpinBox> volume;
    QPointer<QCheckBox> forceMono;
    QPointer<BalanceSlider> balance;
    QPointer<QLabel> labelL;
    QPointer<QLabel> labelR;
    QPointer<TVCSpinBox> syncOffset;
    QPointer<TVCComboBox> monitoringType;
    QPointer<QCheckBox> mixers[6];
    QPointer<QCheckBox> stereo;
    QPointer<QCheckBox> immersive;
    // Declared after source and so destroyed before it: the connections end while the row still
    // holds its reference.
    OBSSignal volumeSignal;
    OBSSignal syncOffsetSignal;
    OBSSignal flagsSignal;
    OBSSignal mixersSignal;
};
