#pragma once
// The settings dialog: reads the global configuration and the current profile into its pages,
// tracks what the user changed, writes only that and applies it to the running studio. It ends
// with a result code the main window acts on.

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <obs.hpp>

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class QCloseEvent;
class QComboBox;
struct MuxerInfo;
class QPushButton;
class QWidget;
class TVCBasic;
class TVCHotkeyWidget;
class TVCPropertiesView;
class Ui_TVCBasicSettings;

class TVCBasicSettings : public TVCDialogView {
    Q_OBJECT
    Q_PROPERTY(QIcon generalIcon READ GetGeneralIcon WRITE SetGeneralIcon)
    Q_PROPERTY(QIcon streamIcon READ GetStreamIcon WRITE SetStreamIcon)
    Q_PROPERTY(QIcon outputIcon READ GetOutputIcon WRITE SetOutputIcon)
    Q_PROPERTY(QIcon audioIcon READ GetAudioIcon WRITE SetAudioIcon)
    Q_PROPERTY(QIcon videoIcon READ GetVideoIcon WRITE SetVideoIcon)
    Q_PROPERTY(QIcon hotkeysIcon READ GetHotkeysIcon WRITE SetHotkeysIcon)
    Q_PROPERTY(QIcon advancedIcon READ GetAdvancedIcon WRITE SetAdvancedIcon)

public:
    explicit TVCBasicSettings(QWidget *parent, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicSettings() override;

    // ---- frame (TVCBasicSettings.cpp, TVCBasicSettings_Frame*.cpp)
    void LoadSettings(bool changedOnly);
    bool SaveSettings();
    bool AskToSaveChanges();
    void ResetAllSettings();
    void SetCurrentPage(const QString &tab, const QString &group);
    int ExitCode() const { return exitCode; }
    QIcon GetGeneralIcon() const { return generalIcon; }
    QIcon GetStreamIcon() const { return streamIcon; }
    QIcon GetOutputIcon() const { return outputIcon; }
    QIcon GetAudioIcon() const { return audioIcon; }
    QIcon GetVideoIcon() const { return videoIcon; }
    QIcon GetHotkeysIcon() const { return hotkeysIcon; }
    QIcon GetAdvancedIcon() const { return advancedIcon; }
    // ---- end frame

    // ---- general, advanced and hotkey pages (TVCBasicSettings_General*.cpp)
    void ReadGeneralPage();
    void WriteGeneralPage();
    void ReadAdvancedPage();
    void WriteAdvancedPage();
    void ReadHotkeysPage(obs_hotkey_id ignoreKey = -1);
    void WriteHotkeysPage();
    void ReadSceneDisplayMethod();
    void WriteSceneDisplayMethod();
    // ---- end general

    // ---- output pages (TVCBasicSettings_Output*.cpp)
    void ReadOutputPage();
    void WriteOutputPage();
    // Fills the output page's lists, wires its reactions and lays it out for the audio build.
    void PrepareOutputPages();
    void FillSimpleStreamEncoderList();
    void FillSimpleRecordingLists();
    void FillAdvEncoderLists();
    void FillFFmpegFormatList();
    void ReadSimpleOutputPage();
    void ReadAdvStreamingGroup();
    void ReadAdvStreamEncoderView();
    void ReadAdvRecordingGroup();
    void ReadAdvRecordEncoderView();
    void ReadFFmpegOutputGroup();
    void ReadAudioTrackGroup();
    void FillFFmpegCodecLists(const MuxerInfo *muxer);
    void SetFFmpegCodecControlsEnabled(int mediaType, bool enabled, bool enableEncoderCombo);
    void WriteFFmpegFormat(QComboBox *combo);
    void SaveComboEncoder(QComboBox *combo, const char *section, const char *key);
    // The recording encoder's settings as the replay-buffer estimate reads them; none without.
    OBSData RecordEncoderSettings();
    int RecordAudioBitrate();
    // Whether an alert of control belongs to the output area now shown.
    bool isInCurrentOutputArea(QWidget *control, QWidget *currentTab) const;
    QWidget *CurrentAdvOutputTab() const { return currentAdvOutputTab; }
    TVCPropertiesView *StreamEncoderView() const { return streamEncoderProps; }
    TVCPropertiesView *RecordEncoderView() const { return recordEncoderProps; }
    // ---- end output

    // ---- audio and video pages (TVCBasicSettings_AudioVideo*.cpp)
    void ReadAudioPage();
    void WriteAudioPage();
    void ReadVideoPage();
    void WriteVideoPage();
    // ---- end audio and video

signals:
    void updateStreamEncoderPropsSize(TVCPropertiesView *view);
    void asyncUpdateReplayBufferHotkeyMessage(void *output, TVCHotkeyWidget *hw);
    void asyncNotifyComponentValueChanged(QWidget *page, QObject *sender);
    void sigSaveVideoFailed();

public slots:
    // ---- frame slots
    void GeneralChanged();
    void Stream1Changed();
    void OutputsChanged();
    void AudioChanged();
    void AudioChangedRestart();
    void HotkeysChanged();
    void AdvancedChanged();
    void AdvancedChangedRestart();
    void SetGeneralIcon(QIcon icon);
    void SetStreamIcon(QIcon icon);
    void SetOutputIcon(QIcon icon);
    void SetAudioIcon(QIcon icon);
    void SetVideoIcon(QIcon icon);
    void SetHotkeysIcon(QIcon icon);
    void SetAdvancedIcon(QIcon icon);
    void onCloseEvent(QCloseEvent *event);
    // ---- end frame slots

    // ---- general slots
    // ---- end general slots

    // ---- output slots
    void SimpleStreamingEncoderChanged();
    void SimpleRecordingQualityChanged();
    void SimpleRecordingQualityLosslessWarning(int idx);
    void SimpleRecordingEncoderChanged();
    void SimpleReplayBufferChanged();
    void UpdateStreamDelayEstimate();
    void UpdateAutomaticReplayBufferCheckboxes();
    void AdvOutRecCheckWarnings();
    void AdvOutStreamEncoderCheckWarnings();
    void AdvReplayBufferChanged();
    void on_advOutEncoder_currentIndexChanged(int idx);
    void on_advOutRecEncoder_currentIndexChanged(int idx);
    void on_advOutFFFormat_currentIndexChanged(int idx);
    void on_advOutFFAEncoder_currentIndexChanged(int idx);
    void on_advOutFFVEncoder_currentIndexChanged(int idx);
    void on_advOutFFIgnoreCompat_stateChanged(int state);
    void on_advOutFFType_currentIndexChanged(int idx);
    void on_simpleOutputBrowse_clicked();
    void on_advOutRecPathBrowse_clicked();
    void on_advOutFFPathBrowse_clicked();
    // ---- end output slots

    // ---- audio and video slots
    // ---- end audio and video slots

protected:
    // ---- frame overrides
    // ---- end frame overrides

public:
    // The form's widgets; tests and the pages address them by object name.
    Ui_TVCBasicSettings *form() const { return ui.get(); }

private:
    // ---- frame members
    std::unique_ptr<Ui_TVCBasicSettings> ui;
    TVCBasic *main = nullptr;
    bool generalDirty = false;
    bool stream1Dirty = false;
    bool outputsDirty = false;
    bool audioDirty = false;
    bool videoDirty = false;
    bool hotkeysDirty = false;
    bool advancedDirty = false;
    bool isLoading = true;
    int exitCode = -1;
    int initialChannelSetupIndex = 0;
    int initialSampleRateIndex = 0;
    int lastRecQualityIndex = 0;
    int lastChannelSetupIndex = 0;
    QString initialLanguageTag;
    QString initialLanguageName;
    QString initialTheme;
    QIcon generalIcon, streamIcon, outputIcon, audioIcon, videoIcon, hotkeysIcon, advancedIcon;
    // ---- end frame members

    // ---- general members
    // ---- end general members

    // ---- output members
    void CreateEncoderPropertiesView(TVCPropertiesView *&slot, QWidget *parent, const char *encoderId,
                                     const char *fileName, bool changed);
    void ShowAdvOutputTab(QPushButton *button, QWidget *tab);
    void ShowRecordRescaleRows(bool shown);
    void TrackOutputWidgets();
    TVCPropertiesView *streamEncoderProps = nullptr;
    TVCPropertiesView *recordEncoderProps = nullptr;
    QString curAdvStreamEncoder;
    QString curAdvRecordEncoder;
    QString curPreset, curQSVPreset, curNVENCPreset, curAMDPreset;
    QWidget *currentAdvOutputTab = nullptr;
    std::unique_ptr<MuxerInfo, void (*)(MuxerInfo *)> ffmpegMuxers{nullptr, nullptr};
    // ---- end output members

    // ---- audio and video members
    // ---- end audio and video members
};
