/*
 * Runs the life of the settings dialog: it builds and fills the pages, tracks edits, saves or
 * rolls them back, resets to defaults and decides the code the dialog ends with. Change slots
 * raise one dirty flag for each group of settings, and those flags then steer which pages
 * LoadSettings rereads, which pages SaveSettings writes and whether closing asks a question. While
 * isLoading is true the change slots ignore signals, so filling controls does not count as
 * editing. SaveSettings and LoadSettings leave the dirty flags standing; their callers clear them
 * afterwards. exitCode collects the reason for closing along the way, and done() hands it to the
 * base dialog in place of the plain result.
 */
#include "TVCBasicSettings.h"
#include "profile-output.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCEventFilter.h"
#include "TVCHotkeyWidget.h"
#include "TVCMessageBox.h"
#include "TVCThemeManager.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "platform-helpers.h"
#include "qt-wrappers.h"

#include <util/config-file.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

namespace {

// Module tag passed to the log and UI step macros below.
constexpr const char *kModule = "main/setting";

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

} // namespace

// The order matters here: widgets must exist before slots are connected by name, the pages are
// prepared before their values are read, and the comparison indexes are taken only after that
// read.
TVCBasicSettings::TVCBasicSettings(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Ui_TVCBasicSettings)
{
    setObjectName(QStringLiteral("TVCBasicSettings"));
    dpiHelper.setCss(this, {TVCThemeManager::TVCBasicSettings});
    dpiHelper.setInitSize(this, QSize(940, 700));
    dpiHelper.updateCssWithParent(this);

    main = TVCMainWindow::Get();
    // Returning false refuses the close and leaves the dialog open. The base close handling runs
    // only after onCloseEvent has agreed.
    setCloseEventCallback([this](QCloseEvent *event) {
        if (!onCloseEvent(event))
            return false;
        callBaseCloseEvent(event);
        return true;
    });
    // Switched off again in the destructor, so the setting lasts as long as the dialog object.
    SetBlockingMessageEnabled(true);

    ui->setupUi(content());
    setWindowTitle(text("Basic.Settings"));
    // Connects slots named on_<object>_<signal>, such as on_resetButton_clicked, to the child with
    // that object name. It has to follow setupUi, since it looks only at children that already
    // exist, and renaming a widget silently breaks the link.
    QMetaObject::connectSlotsByName(this);

    if (QWidget *group = ui->find<QWidget>("groupBox_15"))
        group->hide();
    // Paired with LowerSettingsDialogCount in the destructor.
    if (main)
        main->RaiseSettingsDialogCount();
    for (const char *name : {"advOutRecPath", "simpleOutputPath"})
        if (QWidget *edit = ui->find<QWidget>(name))
            edit->setProperty("hidePath", true);
    if (QWidget *ip = ui->find<QWidget>("bindToIP"))
        ip->setProperty("maskAddress", true);
    for (const char *name : {"studioPortraitLayout", "prevProgLabelToggle", "fpsInteger", "fpsDenNumWidget",
                             "replayWhileStreaming", "keepReplayStreamStops", "groupBox_5", "autoRemux",
                             "advOutputModeContainer"})
        if (QWidget *widget = ui->find<QWidget>(name))
            widget->hide();
    if (QWidget *tabs = ui->find<QWidget>("outputSettingsAdvTabs")) {
        tabs->installEventFilter(this);
        auto *line = new QWidget(tabs);
        line->setObjectName(QStringLiteral("outputSettingsAdvTabsHLine"));
        // Puts the line at the bottom of the stacking order, so the other children of the tab
        // widget are drawn over it.
        line->lower();
    }
    // The string form is matched at run time: a renamed signal or slot still compiles, and the
    // connection then fails with only a warning.
    connect(this, SIGNAL(updateStreamEncoderPropsSize(TVCPropertiesView *)), this, SLOT(AlignOutputPageLabels()));

    // The first show only activates the window. Label widths and alert margins are worked out on
    // later calls, when the dialog's DPI changes.
    dpiHelper.notifyDpiChanged(this, [this](double dpi, double, bool firstShow) {
        if (QWidget *delay = ui->find<QWidget>("streamDelaySec"))
            delay->setMaximumWidth(TVCDpiHelper::calculate(dpi, 180));
        for (const char *name : {"colorSpace", "colorRange"})
            if (QWidget *combo = ui->find<QWidget>(name))
                combo->setMaximumWidth(TVCDpiHelper::calculate(dpi, 185));
        if (firstShow) {
            activateWindow();
            return;
        }
        updateFormLabelWidths(dpi);
        // A hidden alert frame gets no margin, so it takes no space. A visible one gets the scaled
        // 20 on the left, right and bottom, and 0 at the top.
        const int margin = ui->alertMessageFrame->isHidden() ? 0 : TVCDpiHelper::calculate(dpi, 20);
        ui->alertMessageLayout->setContentsMargins(margin, 0, margin, margin);
    });

    UpdateReplayBufferHotkeyMessages();
    ui->listWidget->setAttribute(Qt::WA_MacShowFocusRect, false);
    for (QWidget *page : {ui->generalPage, ui->outputPage, ui->audioPage, ui->viewPage, ui->sourcePage, ui->hotkeyPage})
        page->installEventFilter(this);
    // Queued, so the change is logged once control is back in the event loop and not in the middle
    // of the slot that emits the signal.
    connect(this, &TVCBasicSettings::asyncNotifyComponentValueChanged, this,
            [this](QWidget *page, QObject *sender) { LogWidgetChange(page, sender); }, Qt::QueuedConnection);
    ui->alertMessageLayout->setContentsMargins(0, 0, 0, 0);

    TrackAllWidgets();
    // No such options on this platform.
    for (const char *name : {"disableOSXVSync", "resetOSXVSync"})
        delete ui->find<QWidget>(name);
    EnableApplyButton(false);
    installEventFilter(CreateHotkeyEventFilter(this));

    // The pages connect their libobs signals (hotkeys, audio sources) in their preparation.
    PrepareGeneralPages();
    PrepareOutputPages();
    PrepareAudioVideoPages();

    // With false, each group is read whatever its dirty flag says.
    LoadSettings(false);

    // Some styles give standard buttons an icon of their own; an empty icon leaves just the text.
    for (QAbstractButton *button : ui->buttonBox->buttons())
        button->setIcon(QIcon());
    SimpleRecordingQualityChanged();
    UpdateAutomaticReplayBufferCheckboxes();

    // Taken after LoadSettings, so these are the indexes of the stored values. SaveSettings and
    // AudioChangedRestart compare against them to tell whether the audio format differs; taken
    // earlier, the stored choice itself could look like a change.
    if (auto *channels = ui->find<QComboBox>("channelSetup"))
        initialChannelSetupIndex = channels->currentIndex();
    if (auto *rate = ui->find<QComboBox>("sampleRate"))
        initialSampleRateIndex = rate->currentIndex();

    connectOutputStateSignals();
    loadRecordDisabledWidgets();
}

TVCBasicSettings::~TVCBasicSettings()
{
    // The main window may be gone first when the program ends during the dialog.
    if (main && main == TVCMainWindow::Get())
        main->LowerSettingsDialogCount();
    SetBlockingMessageEnabled(false);
}

namespace {

// The controls a page group's reader fills, by the slot they report to.
bool slotOfGroup(const QByteArray &slot, bool general, bool stream, bool outputs, bool audio, bool video,
                 bool advanced)
{
    // Prefix matching lets one test cover the restart variants too: "AudioChangedRestart" starts
    // with "AudioChanged" and so belongs to the audio group. A new slot whose name begins with one
    // of these prefixes joins that group automatically.
    return (general && slot.startsWith("GeneralChanged")) || (stream && slot.startsWith("Stream1Changed"))
           || (outputs && slot.startsWith("OutputsChanged")) || (audio && slot.startsWith("AudioChanged"))
           || (video && slot.startsWith("VideoChanged")) || (advanced && slot.startsWith("AdvancedChanged"));
}

} // namespace

// With changedOnly set, only groups whose dirty flag is up are read again, which is how a "No" in
// the close question drops edits. If only audioDirty is set, for example, ReadAudioPage runs and
// the other six group readers are skipped. The flags are input here and are not cleared, so a
// caller must reset them after this call, not before.
void TVCBasicSettings::LoadSettings(bool changedOnly)
{
    const bool general = !changedOnly || generalDirty;
    const bool stream = !changedOnly || stream1Dirty;
    const bool outputs = !changedOnly || outputsDirty;
    const bool audio = !changedOnly || audioDirty;
    const bool video = !changedOnly || videoDirty;
    const bool hotkeys = !changedOnly || hotkeysDirty;
    const bool advanced = !changedOnly || advancedDirty;

    // A page reader ends its read with isLoading false: each one reads under it anew.
    if (general) {
        isLoading = true;
        ReadGeneralPage();
    }
    if (stream) {
        isLoading = true;
        loadStreamSettings();
        // The stream page is locked while a stream is running; without a main window it stays
        // enabled.
        ui->streamPage->setEnabled(!(main && main->StreamingActive()));
    }
    if (outputs) {
        isLoading = true;
        ReadOutputPage();
        setOutputControlsEnabled();
    }
    if (audio) {
        isLoading = true;
        ReadAudioPage();
        setAudioFormatEnabled();
    }
    if (video) {
        isLoading = true;
        ReadVideoPage();
        setVideoResolutionEnabled();
    }
    if (hotkeys) {
        isLoading = true;
        ReadHotkeysPage(-1);
    }
    if (advanced) {
        isLoading = true;
        ReadAdvancedPage();
        setAdvancedVideoEnabled();
    }

    // What was read again is no longer an edit.
    for (QWidget *widget : findChildren<QWidget *>()) {
        // Widgets without a trackSlot property return an invalid QVariant and are skipped. The
        // mark is removed only for groups read in this call, so edits in other groups keep theirs.
        const QVariant slot = widget->property("trackSlot");
        if (slot.isValid() && slotOfGroup(slot.toByteArray(), general, stream, outputs, audio, video, advanced))
            widget->setProperty("changed", false);
    }
    // The last reader needs the guard as well. From the final false onwards, changes count as
    // edits by the user.
    isLoading = true;
    ReadSceneDisplayMethod();
    isLoading = false;
}

// Returns false only when the lock check refuses, and that happens before anything is written, so
// a refused save leaves the configuration as it was. The dirty flags stay set on success too; the
// caller clears them.
bool TVCBasicSettings::SaveSettings()
{
    if (!CheckLockedWhileActive())
        return false;

    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (main && profile) {
        // Stored on every save, whether or not hotkeysDirty is set. Spaces are removed, so a text
        // like "Alt + R" becomes "Alt+R", the same form that ResetAllSettings writes.
        if (TVCHotkeyWidget *hotkey = replayBufferHotkey()) {
            QString sequence = hotkey->KeySequenceText();
            sequence.remove(QLatin1Char(' '));
            config_set_string(profile, "Others", "Hotkeys.ReplayBuffer", sequence.toUtf8().constData());
        }
    }
    if (hotkeysDirty)
        WriteHotkeysPage();
    if (generalDirty)
        WriteGeneralPage();
    if (stream1Dirty)
        saveStreamSettings();
    if (outputsDirty)
        WriteOutputPage();
    if (audioDirty)
        WriteAudioPage();
    if (videoDirty)
        WriteVideoPage();
    if (advancedDirty)
        WriteAdvancedPage();
    // Comes after the page writers so that video restarts with the new values. This test works
    // because the flags are still set at this point.
    if (main && (videoDirty || advancedDirty))
        main->ResetVideo();
    WriteSceneDisplayMethod();

    // Writes to a temporary file with the "tmp" extension first and then swaps it in, so an
    // interrupted write does not leave half a file. The null argument means that no backup copy is
    // kept.
    if (profile)
        config_save_safe(profile, "tmp", nullptr);
    if (config_t *global = GetGlobalConfig())
        config_save_safe(global, "tmp", nullptr);
    if (main)
        main->SaveProject();

    const QString pages = ChangedPagesText();
    if (!pages.isEmpty()) {
        TVC_INFO(kModule, "Settings changed (%s)", pages.toUtf8().constData());
        TVC_INFO(kModule, "%s", std::string(48, '-').c_str());
    }
    if (main)
        main->setStatusBarVideoInfo();

    // Compares with the indexes recorded when the dialog opened. If the sample rate was at index 1
    // and is now at 0, exitCode becomes 1281 and done() later reports it to whoever opened the
    // dialog. A missing combo box counts as unchanged.
    auto *channels = ui->find<QComboBox>("channelSetup");
    auto *rate = ui->find<QComboBox>("sampleRate");
    if ((channels && channels->currentIndex() != initialChannelSetupIndex)
        || (rate && rate->currentIndex() != initialSampleRateIndex))
        exitCode = 1281;
    return true;
}

namespace {

// The language combo box when its choice differs from the running locale.
QComboBox *changedLanguage(Ui_TVCBasicSettings *ui)
{
    // Gives null when the combo box is missing, when nothing is selected, or when the selected
    // locale is the one already running. Callers can therefore use the result both as the test and
    // as the widget to roll back.
    auto *language = ui->find<QComboBox>("language");
    if (!language || language->currentIndex() < 0)
        return nullptr;
    return language->currentData().toString() != QString::fromUtf8(TVCApplication::Get()->GetLocale()) ? language : nullptr;
}

} // namespace

// Returns true when the dialog may go on closing: the edits were either saved or dropped. False
// means it must stay open.
bool TVCBasicSettings::AskToSaveChanges()
{
    // A refused save, a cancelled question or a dismissed one keep the edits and their marks,
    // so a later OK still saves them and a later close asks again.
    if (!CheckLockedWhileActive())
        return false;

    const QDialogButtonBox::StandardButton answer = TVCMessageBox::question(
        this, text("Basic.Settings.ConfirmTitle"), text("Basic.Settings.Confirm"),
        QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    if (answer == QDialogButtonBox::Yes) {
        if (QComboBox *language = changedLanguage(ui.get())) {
            if (TVCAlertView::warning(this, text("Basic.Settings.ConfirmTitle"),
                                      text("Basic.Settings.General.language.changed"),
                                      QDialogButtonBox::Yes | QDialogButtonBox::No)
                == QDialogButtonBox::Yes) {
                exitCode = 1280;
            } else {
                // Blocks the combo box's signals while the old language is put back; otherwise the
                // change slot would run and mark the widget as edited again. The other settings
                // are still saved afterwards.
                const QSignalBlocker blocker(language);
                language->setCurrentText(initialLanguageName);
                language->setProperty("changed", false);
            }
        }
        if (!SaveSettings())
            return false;
    } else if (answer == QDialogButtonBox::No) {
        // Needs the dirty flags to know which groups to reread, which is why they are cleared only
        // further down.
        LoadSettings(true);
    } else {
        return false;
    }
    generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty = false;
    EnableApplyButton(false);
    return true;
}

// Works mostly by removing stored values, after which reads fall back to the registered defaults.
// State that lives outside the two configurations, such as sources, audio devices and process
// priority, is reset by direct calls. Callers must refresh the controls and clear the dirty flags
// themselves.
void TVCBasicSettings::ResetAllSettings()
{
    config_t *global = GetGlobalConfig();
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    // A null main gives a null profile, so this check also covers the unguarded uses of main
    // below.
    if (!global || !profile)
        return;

    config_remove_value(global, "General", "EnableAutoUpdates");
    // The watermark is switched on at once and also stored explicitly, unlike the neighbouring
    // keys, which are just removed.
    obs_watermark_set_enabled(true);
    config_set_bool(global, "General", "Watermark", true);
    config_remove_value(profile, "General", "OpenStatsOnStartup");
    for (const char *key :
         {"SnappingEnabled", "ScreenSnapping", "CenterSnapping", "SourceSnapping", "SnapDistance",
          "OverflowAlwaysVisible", "OverflowHidden", "OverflowSelectionHidden", "TransitionOnDoubleClick",
          "WarnBeforeStartingStream", "WarnBeforeStoppingStream", "WarnBeforeStoppingRecord", "HideProjectorCursor",
          "ProjectorAlwaysOnTop", "RecordWhenStreaming", "KeepRecordingWhenStreamStops", "ReplayBufferWhileStreaming",
          "KeepReplayBufferStreamStops", "SaveProjectors", "StudioPortraitLayout", "StudioModeLabels",
          "MultiviewMouseSwitch", "MultiviewDrawNames", "MultiviewDrawAreas", "MultiviewLayout"})
        config_remove_value(global, "BasicWindow", key);

    config_remove_value(profile, "Output", "Mode");
    for (const char *key :
         {"VBitrate", "StreamEncoder", "ABitrate", "FilePath", "FileNameWithoutSpace", "RecFormat", "UseAdvanced",
          "EnforceBitrate", "QSVPreset", "NVENCPreset", "AMDPreset", "Preset", "x264Settings", "RecQuality",
          "RecEncoder", "MuxerCustom", "RecRB", "RecRBTime", "RecRBSize", "TrackIndex"})
        config_remove_value(profile, ProfileOutput::kSimpleOutput, key);
    for (const char *key :
         {"ApplyServiceSettings", "Encoder", "Rescale", "RescaleRes", "TrackIndex", "ImmersiveTrackIndex", "RecType",
          "RecFilePath", "RecFileNameWithoutSpace", "RecFormat", "RecEncoder", "RecRescale", "RecRescaleRes",
          "RecMuxerCustom", "RecTracks", "FLVTrack", "FFOutputToFile", "FFFilePath", "FFFileNameWithoutSpace", "FFURL",
          "FFFormat", "FFFormatMimeType", "FFExtension", "FFMCustom", "FFVBitrate", "FFVGOPSize", "FFRescale",
          "FFIgnoreCompat", "FFRescaleRes", "FFVEncoderId", "FFVEncoder", "FFVCustom", "FFABitrate", "FFAEncoderId",
          "FFAEncoder", "FFACustom", "FFAudioMixes", "Track1Bitrate", "Track2Bitrate", "Track3Bitrate",
          "Track4Bitrate", "Track5Bitrate", "Track6Bitrate", "TrackStereoBitrate", "TrackImmersiveBitrate",
          "Track1Name", "Track2Name", "Track3Name", "Track4Name", "Track5Name", "Track6Name", "TrackStereoName",
          "TrackImmersiveName", "RecRB", "RecRBTime", "RecRBSize"})
        config_remove_value(profile, "AdvOut", key);
    // Encoder settings are kept in files of their own, so removing the profile keys would not
    // reach them.
    DeleteProfileFile("streamEncoder.json");
    DeleteProfileFile("recordEncoder.json");
    for (const char *key : {"BaseCX", "BaseCY", "OutputCX", "OutputCY", "FPSType", "FPSCommon", "FPSInt", "FPSNum",
                            "FPSDen", "ScaleType", "DisableAero"})
        config_remove_value(profile, "Video", key);
    for (const char *key : {"SampleRate", "ChannelSetup", "MeterDecayRate", "PeakMeterType"})
        config_remove_value(profile, "Audio", key);

    // Push-to-mute and push-to-talk belong to the source objects, not to these configurations, so
    // each enumerated source with audio is changed directly. Returning true keeps the enumeration
    // going.
    obs_enum_sources(
        [](void *, obs_source_t *source) {
            if (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) {
                obs_source_enable_push_to_mute(source, false);
                obs_source_set_push_to_mute_delay(source, 0);
                obs_source_enable_push_to_talk(source, false);
                obs_source_set_push_to_talk_delay(source, 0);
            }
            return true;
        },
        nullptr);

    // Channels 1 and 2 carry desktop audio, 3 to 6 carry inputs. Only the first channel of each
    // kind, 1 and 3, gets the default device; the rest are disabled.
    const char *output = TVCApplication::Get()->OutputAudioSource();
    const char *input = TVCApplication::Get()->InputAudioSource();
    main->SetChannelDevice(output, "default", text("Basic.DesktopDevice1").toUtf8().constData(), 1);
    main->SetChannelDevice(output, "disabled", text("Basic.DesktopDevice2").toUtf8().constData(), 2);
    main->SetChannelDevice(input, "default", text("Basic.AuxDevice1").toUtf8().constData(), 3);
    main->SetChannelDevice(input, "disabled", text("Basic.AuxDevice2").toUtf8().constData(), 4);
    main->SetChannelDevice(input, "disabled", text("Basic.AuxDevice3").toUtf8().constData(), 5);
    main->SetChannelDevice(input, "disabled", text("Basic.AuxDevice4").toUtf8().constData(), 6);

    config_remove_value(profile, "Audio", "MonitoringDeviceId");
    config_remove_value(global, "Video", "Renderer");
    config_remove_value(global, "General", "ProcessPriority");
    // Reads the default directly and applies it to the running process, since removing the key
    // alone changes nothing until the value is next used. A null or empty default becomes
    // "Normal".
    const char *priority = config_get_default_string(global, "General", "ProcessPriority");
    SetProcessPriority(priority && *priority ? priority : "Normal");

    config_remove_value(profile, "Output", "NewSocketLoopEnable");
    config_remove_value(profile, "Output", "LowLatencyEnable");
    config_remove_value(global, "General", "BrowserHWAccel");
    config_remove_value(global, "General", "HotkeyFocusType");
    for (const char *key : {"ColorFormat", "ColorSpace", "ColorRange", "AutoRemux"})
        config_remove_value(profile, "Video", key);
    config_remove_value(profile, "Audio", "MonitoringDeviceName");
    config_remove_value(global, "Audio", "DisableAudioDucking");
    config_remove_value(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix);
    config_remove_value(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSuffix);
    for (const char *key : {"FilenameFormatting", "OverwriteIfExists", "DelayEnable", "DelaySec", "DelayPreserve",
                            "Reconnect", "RetryDelay", "MaxRetries", "BindIP", "DynamicBitrate"})
        config_remove_value(profile, "Output", key);

    // Fallback pair for a missing or empty combo box. Otherwise the first entry supplies both name
    // and id, so the two always describe the same device.
    QString monitorName = QStringLiteral("Default");
    QString monitorId = QStringLiteral("default");
    if (auto *monitoring = ui->find<QComboBox>("monitoringDevice"); monitoring && monitoring->count() > 0) {
        monitoring->setCurrentIndex(0);
        monitorName = monitoring->itemText(0);
        monitorId = monitoring->itemData(0).toString();
    }
    obs_set_audio_monitoring_device(monitorName.toUtf8().constData(), monitorId.toUtf8().constData());
    TVC_INFO(kModule, "Audio monitoring device:\n\tname: %s\n\tid: %s", monitorName.toUtf8().constData(),
             monitorId.toUtf8().constData());

    // The widgets are emptied before WriteHotkeysPage below, which then works from cleared
    // bindings.
    for (TVCHotkeyWidget *hotkey : findChildren<TVCHotkeyWidget *>())
        hotkey->Clear();
    if (auto *display = ui->find<QComboBox>("sceneDisplayComboBox")) {
        // Keeps clear() from sending change signals in the middle of the reset.
        const QSignalBlocker blocker(display);
        display->clear();
    }
    config_remove_value(global, "BasicWindow", "SceneDisplayMethod");
    main->SetSceneDisplayMethod(0);
    WriteHotkeysPage();
    // Placed after WriteHotkeysPage so that writing the cleared widgets cannot undo it. The JSON
    // binding and the display text in "Others" both say Alt+R and must be changed together.
    config_set_string(profile, "Hotkeys", "ReplayBuffer", "{\"ReplayBuffer.Save\":[{\"alt\":true,\"key\":\"OBS_KEY_R\"}]}");
    config_set_string(profile, "Others", "Hotkeys.ReplayBuffer", "Alt+R");

    // Registers the defaults before the calls below put them into effect; the ducking line, for
    // one, reads its default straight back.
    main->InitBasicConfigDefaults();
    DisableAudioDucking(config_get_default_bool(global, "Audio", "DisableAudioDucking"));
    main->ApplyMeterDecayRate();
    main->ApplyPeakMeterType();
    main->ResetUI();
    main->RebuildMultiviewProjectors();
    main->ResetOutputs();
    main->ResetVideo();
    main->SaveProject();

    // Saved last, so that values written by the calls above reach the disk too.
    config_save_safe(profile, "tmp", nullptr);
    config_save_safe(global, "tmp", nullptr);
    main->setStatusBarVideoInfo();
}

// The name must match exactly, including case. "Output" selects row 1, "Video" row 3, and any
// other name row 0. The second argument is ignored.
void TVCBasicSettings::SetCurrentPage(const QString &tab, const QString &)
{
    // The view page holds the resolution group that "Video" asks for.
    int row = 0;
    if (tab == QLatin1String("Output"))
        row = 1;
    else if (tab == QLatin1String("Video"))
        row = 3;
    ui->listWidget->setCurrentRow(row);
}

void TVCBasicSettings::EnableApplyButton(bool enabled)
{
    if (QPushButton *apply = ui->buttonBox->button(QDialogButtonBox::Apply))
        apply->setEnabled(enabled);
}

// Derives both buttons from current state: reset is unavailable while an output is active, and
// Apply is available when at least one group is dirty.
void TVCBasicSettings::updateButtonsState()
{
    ui->resetButton->setEnabled(!outputActive());
    EnableApplyButton(generalDirty || stream1Dirty || outputsDirty || audioDirty || videoDirty || hotkeysDirty
                      || advancedDirty);
}

// Shared by the change slots. The return value tells the caller whether this was a real edit, so
// that follow-up work such as refreshing alerts is skipped during loading.
bool TVCBasicSettings::ChangeCommonSteps(bool &flag)
{
    if (isLoading)
        return false;
    flag = true;
    // sender() is set only while a signal is being delivered. On a direct call it is null: the
    // group still becomes dirty, but no widget is marked or logged.
    if (QObject *changed = sender()) {
        changed->setProperty("changed", true);
        LogWidgetChange(PageOfWidget(changed), changed);
    }
    EnableApplyButton(true);
    return true;
}

void TVCBasicSettings::GeneralChanged()
{
    if (ChangeCommonSteps(generalDirty))
        UpdateAlertMessages();
}

void TVCBasicSettings::Stream1Changed()
{
    ChangeCommonSteps(stream1Dirty);
}

void TVCBasicSettings::OutputsChanged()
{
    if (ChangeCommonSteps(outputsDirty))
        UpdateAutomaticReplayBufferCheckboxes();
}

void TVCBasicSettings::AudioChanged()
{
    ChangeCommonSteps(audioDirty);
}

// The notice follows the values, not the act of editing. With an initial sample rate index of 1,
// choosing 0 shows the restart notice and going back to 1 clears it, provided the channel setup is
// also at its initial index. audioDirty is raised in both cases.
void TVCBasicSettings::AudioChangedRestart()
{
    if (isLoading)
        return;
    auto *channels = ui->find<QComboBox>("channelSetup");
    auto *rate = ui->find<QComboBox>("sampleRate");
    QWidget *page = PageOfWidget(sender());
    if ((!channels || channels->currentIndex() == initialChannelSetupIndex)
        && (!rate || rate->currentIndex() == initialSampleRateIndex))
        ClearAlertMessage(0, page, true);
    else
        SetAlertMessage(0, page, text("Basic.Settings.ProgramRestart"));
    ChangeCommonSteps(audioDirty);
}

void TVCBasicSettings::AdvancedChanged()
{
    ChangeCommonSteps(advancedDirty);
}

// Has no starting value to compare with, so each edit sets the notice, even one that returns to
// the old choice. The loading check is repeated here because the notice is set before
// ChangeCommonSteps makes its own check.
void TVCBasicSettings::AdvancedChangedRestart()
{
    if (isLoading)
        return;
    SetAlertMessage(0, PageOfWidget(sender()), text("Basic.Settings.ProgramRestart"));
    ChangeCommonSteps(advancedDirty);
}

// Recomputes the flag instead of only raising it: the first widget reporting a change is enough to
// set it, and when none does it drops back to false.
void TVCBasicSettings::HotkeysChanged()
{
    if (isLoading)
        return;
    for (TVCHotkeyWidget *hotkey : ui->hotkeyPage->findChildren<TVCHotkeyWidget *>()) {
        if (hotkey->Changed()) {
            hotkeysDirty = true;
            emit asyncNotifyComponentValueChanged(PageOfWidget(sender()), sender());
            EnableApplyButton(true);
            return;
        }
    }
    hotkeysDirty = false;
}

void TVCBasicSettings::on_listWidget_itemSelectionChanged()
{
    const int row = ui->listWidget->currentRow();
    // The selection signal can arrive again for the row already shown; comparing with pageIndex
    // prevents a second log entry and alert refresh.
    if (isLoading || row == pageIndex)
        return;
    pageIndex = row;
    const QListWidgetItem *item = ui->listWidget->item(row);
    const QString step = QStringLiteral("Settings > listWidgetItem %1").arg(item ? item->text() : QString());
    TVC_UI_STEP(kModule, step.toUtf8().constData(), "Click");
    UpdateAlertMessages();
}

// OK and Apply save, Cancel does not. Each path that goes on to close clears the dirty flags
// first, so done() does not ask about edits that were just saved or deliberately dropped. Apply
// ends with the dialog still open.
void TVCBasicSettings::on_buttonBox_clicked(QAbstractButton *button)
{
    const QDialogButtonBox::ButtonRole role = ui->buttonBox->buttonRole(button);
    const bool saving = role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole;
    if (saving) {
        if (QComboBox *language = changedLanguage(ui.get())) {
            if (TVCAlertView::warning(this, text("Basic.Settings.ConfirmTitle"),
                                      text("Basic.Settings.General.language.changed"),
                                      QDialogButtonBox::Yes | QDialogButtonBox::No)
                == QDialogButtonBox::Yes) {
                // A refused save keeps the dialog open with its edits, as for a refused OK.
                if (!SaveSettings())
                    return;
                generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty =
                    false;
                EnableApplyButton(false);
                // Set after SaveSettings, which may have stored 1281 for an audio format change;
                // the language change takes precedence. The dialog closes here even when Apply was
                // pressed.
                exitCode = 1280;
                done(1280);
                return;
            }
            const QSignalBlocker blocker(language);
            language->setCurrentText(initialLanguageName);
            language->setProperty("changed", false);
        }
        // Takes the focus away from the field being edited, so a control that commits its text on
        // losing focus does so before the save reads it.
        setFocus();
        if (!SaveSettings())
            return;
    } else if (role == QDialogButtonBox::RejectRole) {
        exitCode = 1;
    }
    generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty = false;
    EnableApplyButton(false);
    if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole)
        done(exitCode);
}

// Reached from both the close event and done(), which passes null, so the event must not be used.
// A Yes or No answer clears the flags, so a second pass through here does not ask again. Codes 3
// and 4 close without any question, even with unsaved edits.
bool TVCBasicSettings::onCloseEvent(QCloseEvent *)
{
    if (exitCode == 3 || exitCode == 4)
        return true;
    const bool dirty =
        generalDirty || stream1Dirty || outputsDirty || audioDirty || videoDirty || hotkeysDirty || advancedDirty;
    return !dirty || AskToSaveChanges();
}

void TVCBasicSettings::done(int result)
{
    // The account page ends the dialog with its own codes.
    if (result == 3 || result == 4)
        exitCode = result;
    // The close question may set the code (a language change, a new audio format) first.
    if (!onCloseEvent(nullptr))
        return;
    // A stored code wins over the argument, and -1 stands for no code. If saving set 1281 and the
    // call was done(0), the base dialog receives 1281.
    TVCDialogView::done(exitCode != -1 ? exitCode : result);
}

// Closes without a question when the main window goes away. Detaching from the parent first means
// the parent's destruction no longer deletes this dialog, and clearing the flags drops unsaved
// edits so that done() passes straight through.
void TVCBasicSettings::closeOnMainClosing()
{
    setParent(nullptr);
    generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty = false;
    EnableApplyButton(false);
    done(0);
}

void TVCBasicSettings::on_resetButton_clicked()
{
    TVC_UI_STEP(kModule, "Reset Button", "Click");
    if (TVCAlertView::question(this, text("Confirm"), text("Basic.Settings.Reset.Question"),
                               QDialogButtonBox::Yes | QDialogButtonBox::No)
        != QDialogButtonBox::Yes)
        return;
    // Checked after the question because the message box runs its own event loop, and an output
    // may have started while it was open.
    if (outputActive()) {
        showOutputActiveWarning();
        return;
    }
    ResetAllSettings();
    // The reset changes controls while isLoading is off, so change slots may have raised flags.
    // Rereading each page and then clearing the flags brings the controls and the flags back in
    // line with the stored defaults.
    LoadSettings(false);
    generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty = false;
    EnableApplyButton(false);
    updateFormLabelWidths(TVCDpiHelper::getDpi(this));
}

namespace {

// Does nothing for a null list or a row outside it, because item() returns null there. The icon
// setters below can therefore pass fixed rows without checking the length of the list.
void setRowIcon(QListWidget *list, int row, const QIcon &icon)
{
    if (QListWidgetItem *item = list ? list->item(row) : nullptr)
        item->setIcon(icon);
}

} // namespace

void TVCBasicSettings::SetGeneralIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 0, icon);
}
void TVCBasicSettings::SetStreamIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 1, icon);
}
void TVCBasicSettings::SetOutputIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 2, icon);
}
void TVCBasicSettings::SetAudioIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 3, icon);
}
void TVCBasicSettings::SetVideoIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 4, icon);
}
void TVCBasicSettings::SetHotkeysIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 5, icon);
}
void TVCBasicSettings::SetAdvancedIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 6, icon);
}

