#pragma once
// The settings dialog: reads the global configuration and the current profile into its pages,
// tracks what the user changed, writes only that and applies it to the running studio. It ends
// with a result code the main window acts on.

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QCheckBox>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>

#include "TVCSpinBox.h"

#include <memory>
#include <vector>

class QAbstractButton;
class QCloseEvent;
class QResizeEvent;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
struct MuxerInfo;

class Auth;
class QCheckBox;
class QSpinBox;
class QPushButton;
class QRadioButton;
class QWidget;
class TVCMainWindow;
class TVCHotkeyLabel;
class TVCHotkeyWidget;
struct HotkeyPageBuild;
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
    // Ends with the result code once one is set; 3 and 4 (the account page's) become it.
    void done(int result) override;
    QIcon GetGeneralIcon() const { return generalIcon; }
    QIcon GetStreamIcon() const { return streamIcon; }
    QIcon GetOutputIcon() const { return outputIcon; }
    QIcon GetAudioIcon() const { return audioIcon; }
    QIcon GetVideoIcon() const { return videoIcon; }
    QIcon GetHotkeysIcon() const { return hotkeysIcon; }
    QIcon GetAdvancedIcon() const { return advancedIcon; }

    // Change tracking: each control of the tracking table reports to its page's change slot.
    void TrackAllWidgets();
    void TrackWidget(QObject *widget, const char *signal, const char *slot);
    void EnableApplyButton(bool enabled);
    // A change slot's common steps: false while loading; else the flag is set, the sender marked
    // "changed" and logged, and Apply enabled.
    bool ChangeCommonSteps(bool &flag);
    // The hotkey row of the replay buffer's save, when the hotkey page has one.
    TVCHotkeyWidget *replayBufferHotkey() const;
    // The replay buffer's hotkey notes of the output page, from its hotkey row or the profile.
    void UpdateReplayBufferHotkeyMessages();
    // False (the refusal queued, sigSaveVideoFailed emitted) when an output runs and a control
    // that may not change meanwhile is marked changed.
    bool CheckLockedWhileActive();
    QString ChangedPagesText() const;
    // The page (of the six in the list) that holds object, or the sender when none is given.
    QWidget *PageOfWidget(QObject *object = nullptr) const;
    void LogWidgetChange(QWidget *page, QObject *control);

    // Alerts: kind 0 error, 1 warning; one label per kind and control.
    void SetAlertMessage(int kind, QWidget *control, const QString &text, int position = -1);
    void ClearAlertMessage(int kind, QWidget *control, bool refresh = true);
    void UpdateAlertMessages();
    bool IsOnCurrentPage(QWidget *page, QWidget *control) const;
    QString AlertText(int kind, QWidget *control) const;

    // The savers: each writes the profile, and only a control marked "changed".
    void SaveCheckBox(QAbstractButton *widget, const char *section, const char *value, bool invert = false);
    void SaveCombo(QComboBox *widget, const char *section, const char *value);
    void SaveComboData(QComboBox *widget, const char *section, const char *value);
    void SaveEdit(QLineEdit *widget, const char *section, const char *value);
    void SaveSpinBox(QSpinBox *widget, const char *section, const char *value);
    static void SaveRadioGroup(config_t *config, const char *section, const char *value,
                               const QList<QRadioButton *> &buttons);

    static void SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QLabel *> &labels);
    static void SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QWidget *> &labels);
    static void SetLabelsFlexibleWidth(const char *name, int maxWidth, const QList<QWidget *> &labels,
                                       const QList<QWidget *> &more);
    static void ShowOnlyWidget(QWidget *parent, QWidget *shown, const QList<QWidget *> &hidden);
    static void SetSelectedButton(QAbstractButton *selected, const QList<QAbstractButton *> &buttons);
    // Deletes a file of the current profile's folder; nothing when no path can be formed.
    void DeleteProfileFile(const char *fileName);
    void AlignPageLabels(QWidget *page);

    void setOutputControlsEnabled();
    void setVideoResolutionEnabled();
    void setAudioFormatEnabled();
    void setAdvancedVideoEnabled();
    void showOutputActiveWarning();
    void connectOutputStateSignals();
    void loadRecordDisabledWidgets();
    void clearRecordDisabledChanged();
    const QList<QPointer<QWidget>> &lockedWhileActiveWidgets() const { return lockedWhileActive; }
    static bool outputActive();
    // ---- the frame's further steps
    // Refills the audio bit-rate lists of this build's layout from the AAC bit-rate map, keeping
    // each list's current text.
    void FillAudioBitrateLists();
    // Warns at the simple mode's bit rates the streaming service would lower.
    void SimpleServiceBitrateWarnings();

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
    // Construction steps of these pages: fixed visibility, the fixed lists, the libobs hotkey
    // signals and the page slots.
    void PrepareGeneralPages();
    void FillLanguageList();
    void FillThemeList();
    void saveMultiviewSettings();
    void FillColorRangeList();
    void FillRendererList();
    void FillMonitoringDeviceList();
    void FilterHotkeys(QFormLayout *layout, int firstRow, const QString &text);
    static void SelectComboItemByText(QComboBox *combo, const char *text);
    static bool SelectComboItemByData(QComboBox *combo, const char *data);
    // A disabled first item standing for a stored value the machine no longer offers.
    static bool InsertUnavailableComboItem(QComboBox *combo, const QString &text, const QString &data);
    static QString StreamDelayMemoryText(int kbps, int seconds);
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
    void PrepareAudioVideoPages();
    void ApplyImmersiveAudioLayout();
    void FillAudioDeviceLists();
    void FillAudioDeviceList(QComboBox *combo, obs_property_t *prop, int channel);
    void AddAudioSourceHotkeyRow(QFormLayout *layout, obs_source_t *source);
    void FillResolutionLists();
    void ReadFrameRateControls();
    void FillDownscaleFilterList();
    bool CheckResolutionTexts();
    void RememberOutputResolution(const QString &text);
    void resetDownscales(uint32_t cx, uint32_t cy, bool mark);
    // the stream page (TVCBasicSettings_Stream*.cpp)
    void initStreamPage();
    void loadServices(bool showAll);
    void loadStreamSettings();
    void saveStreamSettings();
    void onAccountConnected();
    void showStreamKeyAccount();
    void setStreamPageEnabled();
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
    bool onCloseEvent(QCloseEvent *event);
    void on_listWidget_itemSelectionChanged();
    void on_buttonBox_clicked(QAbstractButton *button);
    void on_resetButton_clicked();
    void updateButtonsState();
    void closeOnMainClosing();
    void updateFormLabelWidths(double dpi);
    void updateOutPutRelatedUI();
    void reloadOutputRelatedSettings();
    void updateResolutionInfo();
    void checkOutputTipsVisible();
    void updateOutputTipsUI();
    void setVisibleOfOutputTips(bool visible = true);
    void setVisibleOfErrorTips(bool visible = true);
    void AlignOutputPageLabels();
    // ---- end frame slots

    // ---- general slots
    void OnSceneDisplayMethodIndexChanged(int index);
    void ReloadHotkeys(obs_hotkey_id ignoreKey = -1);
    void onAsyncUpdateReplayBufferHotkeyMessage(const void *output, TVCHotkeyWidget *hw);
    void hotkeysClearButtonClicked(QPushButton *button);
    void on_filenameFormatting_textEdited(const QString &text);
    void on_colorFormat_currentIndexChanged(const QString &text);
    void on_theme_activated(int idx);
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
    void VideoChanged();
    void VideoChangedResolution();
    void VideoChangedRestart();
    void ReloadAudioSources();
    void SurroundWarning(int idx);
    void SpeakerLayoutChanged(int idx);
    void on_baseResolution_editTextChanged(const QString &text);
    void on_outputResolution_editTextChanged(const QString &text);
    void on_outputResolution_2_editTextChanged(const QString &text);
    // The resolution guide over the dialog; a resolution it applies is read back into the pages.
    void on_ToResolutionBtn_clicked();
    // A new reference to a service made of the stream page's unsaved values; the caller releases it.
    obs_service_t *SpawnTempService();
    void UpdateServerList();
    void UpdateKeyLink();
    void on_service_currentIndexChanged(int idx);
    void on_connectAccount_clicked();
    void on_disconnectAccount_clicked();
    void on_useStreamKey_clicked();
    void on_useAuth_toggled();
    void on_show_clicked();
    void on_authPwShow_clicked();
    // ---- end audio and video slots

protected:
    // ---- frame overrides
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // ---- end frame overrides

public:
    // The form's widgets; tests and the pages address them by object name.
    Ui_TVCBasicSettings *form() const { return ui.get(); }
    // The question the guide asks before it writes a resolution: the guide's own; false without
    // a main window.
    bool askApplyResolution(const QString &platformName, const QString &resolution) const;

private:
    // ---- frame members
    std::unique_ptr<Ui_TVCBasicSettings> ui;
    TVCMainWindow *main = nullptr;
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
    int pageIndex = 0;
    struct Alert {
        QPointer<QLabel> label;
        QPointer<QWidget> control;
    };
    QList<Alert> errorAlerts;
    QList<Alert> warningAlerts;
    QList<QPointer<QWidget>> lockedWhileActive;
    // ---- end frame members

    // ---- general members
    struct HotkeyRowEntry {
        bool isFrontend = false;
        QPointer<TVCHotkeyWidget> widget;
    };
    // A hotkey row is {none, widget, label, false}; a group row {0-height spacer, 30-pixel spacer,
    // header, true}.
    struct HotkeyFilterRow {
        QPointer<QWidget> extra;
        QPointer<QWidget> widget;
        QPointer<QWidget> label;
        bool isGroup = false;
    };
    // The libobs hotkey signals and the replay-buffer message's queued connection.
    void PrepareHotkeyPage();
    // libobs' "hotkey_register" and "hotkey_unregister": the page is rebuilt on the dialog's thread.
    static void OnHotkeyRegistered(void *data, calldata_t *params);
    static void OnHotkeyUnregistered(void *data, calldata_t *params);
    void BuildHotkeyRow(obs_hotkey_t *key, HotkeyPageBuild &build);
    // Files the row by the kind of its registerer; true when it is not to be placed.
    bool addHotkeyRow(obs_hotkey_registerer_t kind, void *registerer, TVCHotkeyLabel *label, TVCHotkeyWidget *keyWidget,
                      HotkeyPageBuild &build);
    void AddHotkeyGroups(HotkeyPageBuild &build);
    std::vector<HotkeyRowEntry> hotkeyRows;
    std::vector<HotkeyFilterRow> hotkeyFilterRows;
    QPointer<TVCHotkeyWidget> replayBufferHotkeyWidget;
    QPointer<QLabel> hotkeyFilterLabel;
    OBSSignal hotkeyRegisteredSignal;
    OBSSignal hotkeyUnregisteredSignal;
    // ---- end general members

    // ---- output members
    void CreateEncoderPropertiesView(TVCPropertiesView *&slot, QWidget *parent, const char *encoderId,
                                     const char *fileName, bool changed);
    void ShowAdvOutputTab(QPushButton *button, QWidget *tab);
    void ShowRecordRescaleRows(bool shown);
    TVCPropertiesView *streamEncoderProps = nullptr;
    TVCPropertiesView *recordEncoderProps = nullptr;
    QString curAdvStreamEncoder;
    QString curAdvRecordEncoder;
    QString curPreset, curQSVPreset, curNVENCPreset, curAMDPreset;
    QWidget *currentAdvOutputTab = nullptr;
    std::unique_ptr<MuxerInfo, void (*)(MuxerInfo *)> ffmpegMuxers{nullptr, nullptr};
    // ---- end output members

    // ---- audio and video members
    struct AudioSourceRow {
        OBSWeakSource source;
        QPointer<QCheckBox> pushToMute;
        QPointer<QSpinBox> pushToMuteDelay;
        QPointer<QCheckBox> pushToTalk;
        QPointer<QSpinBox> pushToTalkDelay;
    };
    std::vector<AudioSourceRow> audioSources;
    std::vector<OBSSignal> audioSourceSignals;
    OBSSignal sourceCreateSignal;
    OBSSignal channelChangeSignal;
    QPointer<QWidget> audioSourceRows;
    uint32_t currentOutputCx = 0;
    uint32_t currentOutputCy = 0;
    QString lastService;
    std::shared_ptr<Auth> auth;
    bool forceAuthReload = false;
    // ---- end audio and video members
};

// A check box and a spin box whose value a source sets without a change being reported.
class SilentUpdateCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
public slots:
    void setCheckedSilently(bool checked)
    {
        const bool blocked = blockSignals(true);
        setChecked(checked);
        blockSignals(blocked);
    }
};

class SilentUpdateSpinBox : public TVCSpinBox {
    Q_OBJECT
public:
    using TVCSpinBox::TVCSpinBox;
public slots:
    void setValueSilently(int val)
    {
        const bool blocked = blockSignals(true);
        setValue(val);
        blockSignals(blocked);
    }
};
