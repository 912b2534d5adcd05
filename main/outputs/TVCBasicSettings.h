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
#include <vector>

class Auth;
class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QSpinBox;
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
    void RebuildScaledResolutionLists(uint32_t cx, uint32_t cy, bool mark);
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
    void onCloseEvent(QCloseEvent *event);
    // ---- end frame slots

    // ---- general slots
    // ---- end general slots

    // ---- output slots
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
