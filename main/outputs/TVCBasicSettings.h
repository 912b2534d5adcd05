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

class QCloseEvent;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QWidget;
class TVCBasic;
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
    // Construction steps of these pages: fixed visibility, the fixed lists, the libobs hotkey
    // signals and the page slots.
    void PrepareGeneralPages();
    void FillLanguageList();
    void FillThemeList();
    void WriteMultiviewSettings();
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
    void OnSceneDisplayMethodIndexChanged(int index);
    void ReloadHotkeys(obs_hotkey_id ignoreKey = -1);
    void onAsyncUpdateReplayBufferHotkeyMessage(const void *output, TVCHotkeyWidget *hw);
    void hotkeysClearButtonClicked(QPushButton *button);
    void on_filenameFormatting_textEdited(const QString &text);
    void on_colorFormat_currentIndexChanged(const QString &text);
    void on_theme_activated(int idx);
    // ---- end general slots

    // ---- output slots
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
    void AddHotkeyRow(obs_hotkey_t *key, HotkeyPageBuild &build);
    // Files the row by the kind of its registerer; true when it is not to be placed.
    bool SortHotkeyRowByRegisterer(obs_hotkey_t *key, TVCHotkeyLabel *label, TVCHotkeyWidget *widget,
                                   HotkeyPageBuild &build);
    void AddHotkeyGroups(HotkeyPageBuild &build);
    // least form until setframe lands: the frame's change tracking of these pages' controls and
    // its save operations
    void TrackGeneralWidgets();
    void SaveCheckBox(QWidget *widget, const char *section, const char *key);
    void SaveEdit(QWidget *widget, const char *section, const char *key);
    void SaveSpinBox(QWidget *widget, const char *section, const char *key);
    void SaveCombo(QWidget *widget, const char *section, const char *key);
    void SaveComboData(QWidget *widget, const char *section, const char *key);
    std::vector<HotkeyRowEntry> hotkeyRows;
    std::vector<HotkeyFilterRow> hotkeyFilterRows;
    QPointer<TVCHotkeyWidget> replayBufferHotkeyWidget;
    QPointer<QLabel> hotkeyFilterLabel;
    OBSSignal hotkeyRegisteredSignal;
    OBSSignal hotkeyUnregisteredSignal;
    // ---- end general members

    // ---- output members
    // ---- end output members

    // ---- audio and video members
    // ---- end audio and video members
};
