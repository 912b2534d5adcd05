// The general and advanced settings: their readers and writers, the list fillers and the scene
// display method.
#include "TVCBasicSettings.h"
#include "profile-output.h"

#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCCompleter.h"
#include "global-config.h"
#include "platform-helpers.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "startup-state.h"
#include "locale-list.h"

#include <Registry.h>

#include <obs.hpp>
#include <util/config-file.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardItemModel>

#include <cstring>
#include <utility>

namespace {

// Category passed to the log macros and UI step records in this file, so messages from the
// general, advanced and scene display code share one tag.
constexpr const char *kModule = "main/setting";
// Under this key WriteGeneralPage stores the numeric id of the chosen language as
// "InstallLanguage"; the config itself keeps the locale tag.
constexpr const char *kInstallKey =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Talvo Cast";

// Callers test the result for null before they read or write, and the check-box helpers below do
// so too, so a missing global config leaves the widgets and the store as they are.
config_t *globalConfig()
{
    return GetGlobalConfig();
}

// Reads the dynamic "changed" property, which is set on a widget when it is edited. A widget that
// never got the property yields an invalid QVariant, which converts to false, so an untouched or
// null widget counts as unchanged.
bool isChanged(const QObject *widget)
{
    return widget && widget->property("changed").toBool();
}

// Loads one stored boolean into a box. If the box or the config is null, the box keeps the state
// it had. setChecked can emit signals, so the page readers call this while isLoading is true.
void setCheck(QCheckBox *box, config_t *config, const char *section, const char *key)
{
    if (box && config)
        box->setChecked(config_get_bool(config, section, key));
}

// Writes the key only after an edit, so a value that was merely shown is not written back. That
// keeps a default from being turned into an explicit user value just because the page was applied.
void writeCheckIfChanged(QCheckBox *box, config_t *config, const char *section, const char *key)
{
    if (isChanged(box) && config)
        config_set_bool(config, section, key, box->isChecked());
}

// Writes the box's state whether or not it was edited. Use it where the key should be in the store
// after each apply, or where the caller has already tested the "changed" property.
void writeCheck(QCheckBox *box, config_t *config, const char *section, const char *key)
{
    if (box && config)
        config_set_bool(config, section, key, box->isChecked());
}

// The part of a theme file's name before its first ".".
QString themeName(const QString &fileName)
{
    // Cuts at the first dot, not the last: "Dark.qss" gives "Dark", and "Night.Blue.qss" gives
    // "Night". Two files that differ only after the first dot therefore share one name in the
    // list.
    return fileName.section(QLatin1Char('.'), 0, 0);
}

// A display name only. Code that takes a theme name from the combo must turn it back into "Dark"
// before storing or loading it, as WriteGeneralPage and on_theme_activated do.
const char *const kDarkDefault = "Dark (Default)";

} // namespace


// Rebuilds the language list with the locale tag as item data and records the active entry in
// initialLanguageTag and initialLanguageName. If no entry matches the current locale, those two
// fields keep their former values.
void TVCBasicSettings::FillLanguageList()
{
    QComboBox *combo = ui->language;
    combo->clear();
    const char *current = TVCApplication::Get()->GetLocale();
    try {
        // The list is delivered or refused as a whole: when GetLocaleNames throws a std::string,
        // the combo stays empty and only a warning is logged, so the rest of the page still loads.
        for (const LocaleEntry &entry : GetLocaleNames()) {
            const QString name = QString::fromStdString(entry.name);
            const QString tag = QString::fromStdString(entry.code);
            combo->addItem(name, tag);
            // entry.code is a std::string, so this compares the characters with the C string and
            // not two pointers.
            if (entry.code == current) {
                combo->setCurrentIndex(combo->count() - 1);
                initialLanguageTag = tag;
                initialLanguageName = name;
            }
            qDebug() << "language = " << name << "------" << tag;
        }
    } catch (const std::string &error) {
        TVC_WARN(kModule, "no language list: %s", error.c_str());
    }
    // Sorting comes after the selection on purpose. QComboBox holds its current item as a
    // persistent model index, so the chosen language stays chosen when its row moves; a plain row
    // number remembered before this call would be wrong afterwards.
    combo->model()->sort(0);
}

// Lists the user's themes first, then those of the program whose names are not taken yet, and
// selects the theme in use. The name in use at load time is kept in initialTheme.
void TVCBasicSettings::FillThemeList()
{
    initialTheme = QString::fromUtf8(TVCApplication::Get()->GetTheme());
    QComboBox *combo = ui->theme;
    combo->clear();

    QStringList userThemes;
    char userPath[512];
    // A result of zero or less means there is no usable path, so the user themes are skipped and
    // userPath, which has not been initialised, is not read.
    if (GetConfigPath(userPath, sizeof(userPath), "TalvoCast/themes/") > 0) {
        const QDir dir(QString::fromUtf8(userPath));
        for (const QString &file : dir.entryList({QStringLiteral("*.qss")}, QDir::Files)) {
            const QString name = themeName(file);
            combo->addItem(name);
            userThemes << name;
        }
    }

    std::string dataPath;
    if (GetDataFilePath("themes/", dataPath)) {
        const QDir dir(QString::fromStdString(dataPath));
        for (const QString &file : dir.entryList({QStringLiteral("*.qss")}, QDir::Files)) {
            // The program's Dark is listed as the default beside a user theme named Dark.
            QString name = themeName(file);
            if (name == QLatin1String("Dark"))
                name = QString::fromLatin1(kDarkDefault);
            // A user theme hides a program theme of the same name: with "Light.qss" in both
            // folders, "Light" appears once. Because "Dark" was renamed just above, a user's
            // "Dark" does not hide the program's own.
            if (!userThemes.contains(name))
                combo->addItem(name);
        }
    }

    // The stored name "Dark" has to be mapped to its display name before the search, or the
    // default theme would not be found. A theme whose file is gone gives index -1, which leaves
    // the combo with no selection.
    const QString shown = initialTheme == QLatin1String("Dark") ? QString::fromLatin1(kDarkDefault) : initialTheme;
    combo->setCurrentIndex(combo->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// Loads the page from two stores: most keys come from the global config, while
// "OpenStatsOnStartup" belongs to the profile. Either may be null; the controls that depend on it
// then keep their state.
void TVCBasicSettings::ReadGeneralPage()
{
    // Filling and checking widgets emits the same signals as a user's edit. The flag lets handlers
    // tell the two apart, so it must stay set until the last widget is filled.
    isLoading = true;
    FillLanguageList();
    FillThemeList();

    config_t *global = globalConfig();
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    setCheck(ui->enableAutoUpdates, global, "General", "EnableAutoUpdates");
    setCheck(ui->openStatsOnStartup, profile, "General", "OpenStatsOnStartup");
    const struct {
        QCheckBox *box;
        const char *key;
    } window[] = {
        {ui->recordWhenStreaming, "RecordWhenStreaming"},
        {ui->keepRecordStreamStops, "KeepRecordingWhenStreamStops"},
        {ui->replayWhileStreaming, "ReplayBufferWhileStreaming"},
        {ui->keepReplayStreamStops, "KeepReplayBufferStreamStops"},
        {ui->saveProjectors, "SaveProjectors"},
        {ui->snappingEnabled, "SnappingEnabled"},
        {ui->screenSnapping, "ScreenSnapping"},
        {ui->centerSnapping, "CenterSnapping"},
        {ui->sourceSnapping, "SourceSnapping"},
    };
    for (const auto &item : window)
        setCheck(item.box, global, "BasicWindow", item.key);
    // Unlike the boxes, the spin box has no helper that tests the config, so the test is made
    // here.
    if (global)
        ui->snapDistance->setValue(config_get_double(global, "BasicWindow", "SnapDistance"));
    const struct {
        QCheckBox *box;
        const char *key;
    } rest[] = {
        {ui->warnBeforeStreamStart, "WarnBeforeStartingStream"},
        {ui->warnBeforeStreamStop, "WarnBeforeStoppingStream"},
        {ui->warnBeforeRecordStop, "WarnBeforeStoppingRecord"},
        {ui->hideProjectorCursor, "HideProjectorCursor"},
        {ui->projectorAlwaysOnTop, "ProjectorAlwaysOnTop"},
        {ui->overflowHide, "OverflowHidden"},
        {ui->overflowAlwaysVisible, "OverflowAlwaysVisible"},
        {ui->overflowSelectionHide, "OverflowSelectionHidden"},
        {ui->doubleClickSwitch, "TransitionOnDoubleClick"},
        {ui->studioPortraitLayout, "StudioPortraitLayout"},
        {ui->prevProgLabelToggle, "StudioModeLabels"},
        {ui->multiviewMouseSwitch, "MultiviewMouseSwitch"},
        {ui->multiviewDrawNames, "MultiviewDrawNames"},
        {ui->multiviewDrawAreas, "MultiviewDrawAreas"},
    };
    for (const auto &item : rest)
        setCheck(item.box, global, "BasicWindow", item.key);

    // The page can be read more than once, so the list is emptied first; otherwise each load would
    // add the five layouts again.
    ui->multiviewLayout->clear();
    const char *layouts[] = {
        "Basic.Settings.General.MultiviewLayout.Horizontal.Top",
        "Basic.Settings.General.MultiviewLayout.Horizontal.Bottom",
        "Basic.Settings.General.MultiviewLayout.Vertical.Left",
        "Basic.Settings.General.MultiviewLayout.Vertical.Right",
        "Basic.Settings.General.MultiviewLayout.Horizontal.Extended.Top",
    };
    // The row number is stored as item data, and that data is what saveMultiviewSettings writes.
    // The order of the array is thus part of the stored format: moving an entry would change the
    // meaning of layouts already saved.
    for (int i = 0; i < 5; ++i)
        ui->multiviewLayout->addItem(TVCApplication::LocaleText(layouts[i]), i);
    const int layout = global ? int(config_get_int(global, "BasicWindow", "MultiviewLayout")) : 0;
    // Only 0 to 4 name a layout. A stored 7, for example, selects nothing (-1) instead of passing
    // for another layout.
    ui->multiviewLayout->setCurrentIndex(layout >= 0 && layout < 5 ? layout : -1);
    isLoading = false;
}

// Stores the page and applies what can take effect at once: theme, watermark, studio panes and
// multiview projectors. Most keys are written only if their widget was edited, and without a
// global config nothing is written, the profile's key included.
void TVCBasicSettings::WriteGeneralPage()
{
    config_t *global = globalConfig();
    if (!global)
        return;

    if (isChanged(ui->language)) {
        // The tag is taken from the item data because the visible text is the language's name,
        // which is not what FillLanguageList compares with the current locale.
        const QString tag = ui->language->currentData().toString();
        config_set_string(global, "General", "Language", tag.toUtf8().constData());
        // This value stays in place when no entry has the chosen tag or when the locale list
        // cannot be read, so the registry entry is written in those cases too.
        int languageId = 1033;
        try {
            for (const LocaleEntry &entry : GetLocaleNames())
                if (QString::fromStdString(entry.code) == tag)
                    languageId = entry.languageId;
        } catch (const std::string &) {
        }
        tvc::platform::setRegistryValue(QString::fromLatin1(kInstallKey), QStringLiteral("InstallLanguage"),
                                        languageId);
    }

    QString themeText = ui->theme->currentText();
    // Undoes the renaming done by FillThemeList, so the display name reaches neither the config
    // nor LoadTheme.
    if (themeText == QLatin1String(kDarkDefault))
        themeText = QStringLiteral("Dark");
    if (isChanged(ui->theme)) {
        config_set_string(global, "General", "CurrentTheme", themeText.toUtf8().constData());
        TVCApplication::Get()->LoadTheme(themeText, QString());
    }

    writeCheckIfChanged(ui->enableAutoUpdates, global, "General", "EnableAutoUpdates");
    if (isChanged(ui->watermarkCheckBox)) {
        // The watermark is switched in the running program as well as stored, so the change does
        // not wait for the next start.
        obs_watermark_set_enabled(ui->watermarkCheckBox->isChecked());
        config_set_bool(global, "General", "Watermark", ui->watermarkCheckBox->isChecked());
    }
    // This key lives in the profile config, which is reached through the main window, hence the
    // separate null test.
    if (main)
        writeCheckIfChanged(ui->openStatsOnStartup, main->GetProfileConfig(), "General", "OpenStatsOnStartup");

    writeCheckIfChanged(ui->snappingEnabled, global, "BasicWindow", "SnappingEnabled");
    writeCheckIfChanged(ui->screenSnapping, global, "BasicWindow", "ScreenSnapping");
    writeCheckIfChanged(ui->centerSnapping, global, "BasicWindow", "CenterSnapping");
    writeCheckIfChanged(ui->sourceSnapping, global, "BasicWindow", "SourceSnapping");
    if (isChanged(ui->snapDistance))
        config_set_double(global, "BasicWindow", "SnapDistance", ui->snapDistance->value());
    writeCheckIfChanged(ui->overflowAlwaysVisible, global, "BasicWindow", "OverflowAlwaysVisible");
    writeCheckIfChanged(ui->overflowHide, global, "BasicWindow", "OverflowHidden");
    writeCheckIfChanged(ui->overflowSelectionHide, global, "BasicWindow", "OverflowSelectionHidden");
    writeCheckIfChanged(ui->doubleClickSwitch, global, "BasicWindow", "TransitionOnDoubleClick");

    // These five are written on each apply, edited or not, so after the first apply the global
    // config holds an explicit value for each of them.
    writeCheck(ui->warnBeforeStreamStart, global, "BasicWindow", "WarnBeforeStartingStream");
    writeCheck(ui->warnBeforeStreamStop, global, "BasicWindow", "WarnBeforeStoppingStream");
    writeCheck(ui->warnBeforeRecordStop, global, "BasicWindow", "WarnBeforeStoppingRecord");
    writeCheck(ui->hideProjectorCursor, global, "BasicWindow", "HideProjectorCursor");
    writeCheck(ui->projectorAlwaysOnTop, global, "BasicWindow", "ProjectorAlwaysOnTop");

    writeCheckIfChanged(ui->recordWhenStreaming, global, "BasicWindow", "RecordWhenStreaming");
    writeCheckIfChanged(ui->keepRecordStreamStops, global, "BasicWindow", "KeepRecordingWhenStreamStops");
    writeCheckIfChanged(ui->replayWhileStreaming, global, "BasicWindow", "ReplayBufferWhileStreaming");
    writeCheckIfChanged(ui->keepReplayStreamStops, global, "BasicWindow", "KeepReplayBufferStreamStops");
    writeCheckIfChanged(ui->saveProjectors, global, "BasicWindow", "SaveProjectors");
    // ---- the studio-mode panes follow their layout keys
    bool studioLayoutChanged = false;
    // The pairs let both boxes share one loop, and the flag gathers their result, so ResetUI runs
    // once even if both were edited.
    for (const auto &[box, key] : {std::pair{ui->studioPortraitLayout, "StudioPortraitLayout"},
                                   std::pair{ui->prevProgLabelToggle, "StudioModeLabels"}}) {
        if (!isChanged(box))
            continue;
        writeCheck(box, global, "BasicWindow", key);
        studioLayoutChanged = true;
    }
    // ResetUI comes after both keys are written, so that a layout rebuilt from the config sees the
    // new values.
    if (studioLayoutChanged && main)
        main->ResetUI();

    // Kept last and below the null test at the top: saveMultiviewSettings fetches the global
    // config again but does not test it itself.
    saveMultiviewSettings();
}

// Writes the edited multiview keys and then rebuilds the projectors once, however many keys
// changed. The caller must have made sure that a global config exists.
void TVCBasicSettings::saveMultiviewSettings()
{
    config_t *global = globalConfig();
    bool written = false;
    const struct {
        QCheckBox *box;
        const char *key;
    } boxes[] = {
        {ui->multiviewMouseSwitch, "MultiviewMouseSwitch"},
        {ui->multiviewDrawNames, "MultiviewDrawNames"},
        {ui->multiviewDrawAreas, "MultiviewDrawAreas"},
    };
    for (const auto &item : boxes) {
        if (isChanged(item.box)) {
            config_set_bool(global, "BasicWindow", item.key, item.box->isChecked());
            written = true;
        }
    }
    if (isChanged(ui->multiviewLayout)) {
        // Stores the item data, 0 to 4. With no selection the data is an invalid QVariant, which
        // toInt turns into 0, the first layout.
        config_set_int(global, "BasicWindow", "MultiviewLayout", ui->multiviewLayout->currentData().toInt());
        written = true;
    }
    // With nothing edited, open projectors are left alone; a rebuild is done only when a stored
    // value was written.
    if (written && main)
        main->RebuildMultiviewProjectors();
}

namespace {

// The position in this array is the stored "SceneDisplayMethod" value: 0 realtime, 1 thumbnail, 2
// text. New entries belong at the end, or saved choices would point to another view.
const char *const kSceneDisplayTexts[] = {"Setting.Scene.Display.Realtime.View", "Setting.Scene.Display.Thumbnail.View",
                                          "Setting.Scene.Display.Text.View"};
// Runs parallel to kSceneDisplayTexts, with the tip for entry i at index i.
// OnSceneDisplayMethodIndexChanged tests against the literal 3, so a new view needs a line here
// and a new bound there.
const char *const kSceneDisplayTips[] = {"Setting.Scene.Display.Realtime.Tips", "Setting.Scene.Display.Thumbnail.Tips",
                                         "Setting.Scene.Display.Text.Tips"};

} // namespace

// Refills the view list, selects the stored method and shows its tip. It sets and clears isLoading
// itself, so a caller that had already set the flag finds it cleared on return.
void TVCBasicSettings::ReadSceneDisplayMethod()
{
    isLoading = true;
    QComboBox *combo = ui->sceneDisplayComboBox;
    {
        // Signals are held back only inside this block, because clear, addItem and setCurrentIndex
        // would each report index changes that nobody chose.
        const QSignalBlocker blocker(combo);
        // Filled anew at every load, so the list never grows.
        combo->clear();
        for (const char *key : kSceneDisplayTexts)
            combo->addItem(TVCApplication::LocaleText(key));
        int value = globalConfig() ? int(config_get_int(globalConfig(), "BasicWindow", "SceneDisplayMethod")) : 0;
        // A value outside the list falls back to the first view: with three entries, both -1 and 3
        // become 0.
        if (value < 0 || value >= combo->count())
            value = 0;
        combo->setCurrentIndex(value);
    }
    // The blocked combo sent no signal, so the tip is updated by a direct call. Without it the
    // label could still describe the previous selection.
    OnSceneDisplayMethodIndexChanged(combo->currentIndex());
    isLoading = false;
}

// Stores the index and hands it to the main window, on each call and without looking at the
// "changed" property. Config and main window are tested separately, so either one is served if the
// other is missing.
void TVCBasicSettings::WriteSceneDisplayMethod()
{
    const int index = ui->sceneDisplayComboBox->currentIndex();
    if (globalConfig())
        config_set_int(globalConfig(), "BasicWindow", "SceneDisplayMethod", index);
    if (main)
        main->SetSceneDisplayMethod(index);
}

void TVCBasicSettings::OnSceneDisplayMethodIndexChanged(int index)
{
    // An index of -1, which Qt reports for an empty or unselected combo, must not reach the array;
    // the label then keeps its text.
    if (index >= 0 && index < 3)
        ui->sceneDisplayTipsLabel->setText(TVCApplication::LocaleText(kSceneDisplayTips[index]));
}

// ---- advanced settings

void TVCBasicSettings::SelectComboItemByText(QComboBox *combo, const char *text)
{
    // The match is exact and case-sensitive: "NV12" is found, "nv12" is not. An unknown text
    // leaves the present selection untouched, and the caller is not told.
    const int index = combo->findText(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Selects the first item whose data equals the given string and reports whether there was one. On
// false the selection has not moved, so callers can add a placeholder or try a default.
bool TVCBasicSettings::SelectComboItemByData(QComboBox *combo, const char *data)
{
    const QString wanted = QString::fromUtf8(data);
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant value = combo->itemData(i);
        // An item without data would convert to an empty string and so match an empty search; the
        // validity test keeps such items out.
        if (value.isValid() && value.toString() == wanted) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// Shows a stored value that the list no longer offers, such as an unplugged device. The item keeps
// its data, so a later SelectComboItemByData finds it and no second one is added as long as the
// list is not refilled.
bool TVCBasicSettings::InsertUnavailableComboItem(QComboBox *combo, const QString &text, const QString &data)
{
    combo->insertItem(0, text, data);
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    // Only a QStandardItemModel, which QComboBox uses by default, lets the item be disabled. With
    // another model the item has already been inserted at this point and remains enabled.
    if (!model)
        return false;
    // With no flags the user cannot pick the item from the list, yet setCurrentIndex can still
    // select it from code.
    model->item(0)->setFlags(Qt::NoItemFlags);
    combo->setCurrentIndex(0);
    return true;
}

QString TVCBasicSettings::StreamDelayMemoryText(int kbps, int seconds)
{
    // Kilobits divided by 8000 give megabytes: 6000 kbps for 20 seconds is 120000 / 8000 = 15.
    // Integer division drops the remainder, so 2500 kbps for 2 seconds shows 0. The product is
    // formed in 32 bits before the division and must fit there.
    const int32_t megabytes = int32_t(kbps) * int32_t(seconds) / 8000;
    return TVCApplication::LocaleText("Basic.Settings.Advanced.StreamDelay.MemoryUsage").arg(megabytes);
}

// The visible text is translated while the data stays "Partial" or "Full". The profile is read by
// that data, so a change of language does not affect stored settings.
void TVCBasicSettings::FillColorRangeList()
{
    ui->colorRange->clear();
    ui->colorRange->addItem(TVCApplication::LocaleText("Basic.Settings.Advanced.Video.ColorRange.Partial"),
                            QStringLiteral("Partial"));
    ui->colorRange->addItem(TVCApplication::LocaleText("Basic.Settings.Advanced.Video.ColorRange.Full"),
                            QStringLiteral("Full"));
}

void TVCBasicSettings::FillRendererList()
{
    // A null here, from a missing config or an unset key, is handled at the end, where the first
    // entry is chosen.
    const char *stored = globalConfig() ? config_get_string(globalConfig(), "Video", "Renderer") : nullptr;
    QComboBox *combo = ui->renderer;
    combo->clear();
    // OpenGL is this platform's only renderer (TVCApp::GetRenderModule): a stored "Direct3D 11",
    // from Windows, runs on it too.
    combo->addItem(QStringLiteral("OpenGL"));

    // The adapter choice has no meaning on this system; it goes once, later reads find it gone.
    delete ui->find<QComboBox>("adapter");
    // Deleting a null pointer does nothing, so a repeated call is harmless once the lookup no
    // longer finds the widget.
    delete ui->find<QLabel>("adapterLabel");

    const int index = stored ? combo->findText(QString::fromUtf8(stored), Qt::MatchExactly | Qt::MatchCaseSensitive)
                             : -1;
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// Puts the translated default entry, with the id "default", in front of the devices that OBS
// reports. The id, not the name, identifies a device when the profile is read.
void TVCBasicSettings::FillMonitoringDeviceList()
{
    QComboBox *combo = ui->monitoringDevice;
    combo->clear();
    combo->addItem(TVCApplication::LocaleText("Basic.Settings.Advanced.Audio.MonitoringDevice.Default"),
                   QStringLiteral("default"));
    // The callback is a C function pointer, so the lambda can capture nothing and receives the
    // combo through the data argument. Returning true asks for the next device; both strings are
    // copied into QStrings during the call.
    obs_enum_audio_monitoring_devices(
        [](void *data, const char *name, const char *id) {
            static_cast<QComboBox *>(data)->addItem(QString::fromUtf8(name), QString::fromUtf8(id));
            return true;
        },
        combo);
}

// Fills the page from profile and global config and needs both; if one is missing it returns
// before touching a widget or a flag. The lists for monitoring device, bind address, colour range,
// priority and hotkey focus must be filled by PrepareGeneralPages first, as values are only
// selected here.
void TVCBasicSettings::ReadAdvancedPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    config_t *global = globalConfig();
    if (!profile || !global)
        return;
    const char *focusType = config_get_string(global, "General", "HotkeyFocusType");

    isLoading = true;
    FillRendererList();

    const char *monitorName = config_get_string(profile, "Audio", "MonitoringDeviceName");
    const char *monitorId = config_get_string(profile, "Audio", "MonitoringDeviceId");
    // A stored device that is not in the list is shown as a disabled entry instead of being
    // replaced by the default. It keeps the stored id, so applying the page does not silently
    // change the device. The id stands in for a missing name.
    if (monitorId && !SelectComboItemByData(ui->monitoringDevice, monitorId))
        InsertUnavailableComboItem(ui->monitoringDevice, QString::fromUtf8(monitorName ? monitorName : monitorId),
                                   QString::fromUtf8(monitorId));

    ui->filenameFormatting->setText(QString::fromUtf8(config_get_string(profile, "Output", "FilenameFormatting")));
    setCheck(ui->overwriteIfExists, profile, "Output", "OverwriteIfExists");
    ui->simpleRBPrefix->setText(QString::fromUtf8(config_get_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix)));
    ui->simpleRBSuffix->setText(QString::fromUtf8(config_get_string(profile, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSuffix)));
    // The advanced replay buffer's controls are the output page's; it writes them.
    if (auto *box = ui->find<QCheckBox>("advReplayBuf"))
        box->setChecked(config_get_bool(profile, "AdvOut", "RecRB"));
    if (auto *spin = ui->find<QSpinBox>("advRBSecMax"))
        spin->setValue(int(config_get_int(profile, "AdvOut", "RecRBTime")));
    if (auto *spin = ui->find<QSpinBox>("advRBMegsMax"))
        spin->setValue(int(config_get_int(profile, "AdvOut", "RecRBSize")));
    setCheck(ui->reconnectEnable, profile, "Output", "Reconnect");
    ui->reconnectRetryDelay->setValue(int(config_get_uint(profile, "Output", "RetryDelay")));
    ui->reconnectMaxRetries->setValue(int(config_get_uint(profile, "Output", "MaxRetries")));
    ui->streamDelaySec->setValue(int(config_get_uint(profile, "Output", "DelaySec")));
    setCheck(ui->streamDelayPreserve, profile, "Output", "DelayPreserve");
    setCheck(ui->streamDelayEnable, profile, "Output", "DelayEnable");
    setCheck(ui->autoRemux, profile, "Video", "AutoRemux");
    setCheck(ui->dynBitrate, profile, "Output", "DynamicBitrate");

    // Format and space are found by their visible text, the range by its item data, because only
    // the range list carries translated text with a fixed key behind it.
    if (const char *format = config_get_string(profile, "Video", "ColorFormat"))
        SelectComboItemByText(ui->colorFormat, format);
    if (const char *space = config_get_string(profile, "Video", "ColorSpace"))
        SelectComboItemByText(ui->colorSpace, space);
    if (const char *range = config_get_string(profile, "Video", "ColorRange"))
        SelectComboItemByData(ui->colorRange, range);

    const char *bindIp = config_get_string(profile, "Output", "BindIP");
    // The same approach as for the monitoring device: an address this machine no longer has stays
    // visible and stored, but cannot be picked again.
    if (bindIp && !SelectComboItemByData(ui->bindToIP, bindIp))
        InsertUnavailableComboItem(ui->bindToIP, QString::fromUtf8(bindIp), QString::fromUtf8(bindIp));

    setCheck(ui->disableAudioDucking, global, "Audio", "DisableAudioDucking");

    const char *priority = config_get_string(global, "General", "ProcessPriority");
    // Both a missing and an unknown priority end at "Normal", so the combo does not keep a
    // selection from an earlier load.
    if (!priority || !SelectComboItemByData(ui->processPriority, priority))
        SelectComboItemByData(ui->processPriority, "Normal");

    setCheck(ui->enableNewSocketLoop, profile, "Output", "NewSocketLoopEnable");
    setCheck(ui->enableLowLatencyMode, profile, "Output", "LowLatencyEnable");
    ui->enableLowLatencyMode->setToolTip(TVCApplication::LocaleText("Basic.Settings.Advanced.Network.TCPPacing.Tooltip"));
    setCheck(ui->browserHWAccel, global, "General", "BrowserHWAccel");
    if (focusType)
        SelectComboItemByData(ui->hotkeyFocusType, focusType);

    // The flag and the dirty mark are cleared together, after the last value is set, so the
    // changes made by loading do not count as the user's edits.
    isLoading = false;
    advancedDirty = false;
    // The renderer and colours cannot change under a running output.
    ui->advancedVideoContainer->setEnabled(!main->IsOutputActive());
}

// Stores the page in the profile and global config and applies what the running program can take
// over: process priority, audio ducking and the monitoring device. If either config is missing,
// nothing is written.
void TVCBasicSettings::WriteAdvancedPage()
{
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    config_t *global = globalConfig();
    if (!profile || !global)
        return;
    // The old id must be copied before SaveComboData replaces it below. A std::string is needed
    // because the pointer belongs to the config and may no longer be valid once the key is set
    // again; a missing key becomes an empty string.
    const std::string lastMonitoringId = [profile]() {
        const char *id = config_get_string(profile, "Audio", "MonitoringDeviceId");
        return std::string(id ? id : "");
    }();

    if (isChanged(ui->renderer))
        config_set_string(global, "Video", "Renderer", ui->renderer->currentText().toUtf8().constData());

    const QByteArray priority = ui->processPriority->currentData().toString().toUtf8();
    config_set_string(global, "General", "ProcessPriority", priority.constData());
    // The priority is applied now only while an output is running; otherwise it is just stored.
    if (main->IsOutputActive())
        SetProcessPriority(priority.constData());

    SaveCheckBox(ui->enableNewSocketLoop, "Output", "NewSocketLoopEnable");
    SaveCheckBox(ui->enableLowLatencyMode, "Output", "LowLatencyEnable");
    writeCheck(ui->browserHWAccel, global, "General", "BrowserHWAccel");
    if (isChanged(ui->hotkeyFocusType))
        config_set_string(global, "General", "HotkeyFocusType",
                          ui->hotkeyFocusType->currentData().toString().toUtf8().constData());

    SaveCombo(ui->colorFormat, "Video", "ColorFormat");
    SaveCombo(ui->colorSpace, "Video", "ColorSpace");
    SaveComboData(ui->colorRange, "Video", "ColorRange");
    // Name and id are saved as a pair. ReadAdvancedPage looks a device up by id and needs the name
    // to label one that is no longer present.
    SaveCombo(ui->monitoringDevice, "Audio", "MonitoringDeviceName");
    SaveComboData(ui->monitoringDevice, "Audio", "MonitoringDeviceId");

    if (isChanged(ui->disableAudioDucking)) {
        config_set_bool(global, "Audio", "DisableAudioDucking", ui->disableAudioDucking->isChecked());
        // Applied at once, and only after an edit, so an ordinary apply does not touch the ducking
        // state.
        DisableAudioDucking(ui->disableAudioDucking->isChecked());
    }

    SaveEdit(ui->filenameFormatting, "Output", "FilenameFormatting");
    SaveEdit(ui->simpleRBPrefix, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBPrefix);
    SaveEdit(ui->simpleRBSuffix, ProfileOutput::kSimpleOutput, SimpleOutputKey::RecRBSuffix);
    SaveCheckBox(ui->overwriteIfExists, "Output", "OverwriteIfExists");
    SaveCheckBox(ui->streamDelayEnable, "Output", "DelayEnable");
    SaveSpinBox(ui->streamDelaySec, "Output", "DelaySec");
    SaveCheckBox(ui->streamDelayPreserve, "Output", "DelayPreserve");
    SaveCheckBox(ui->reconnectEnable, "Output", "Reconnect");
    SaveSpinBox(ui->reconnectRetryDelay, "Output", "RetryDelay");
    SaveSpinBox(ui->reconnectMaxRetries, "Output", "MaxRetries");
    SaveComboData(ui->bindToIP, "Output", "BindIP");
    SaveCheckBox(ui->autoRemux, "Video", "AutoRemux");
    SaveCheckBox(ui->dynBitrate, "Output", "DynamicBitrate");

    const QByteArray id = ui->monitoringDevice->currentData().toString().toUtf8();
    // The device is set again only if the id differs from the one stored before this call. Going
    // from "default" to another id triggers it; applying the page for some unrelated edit does not
    // disturb monitoring.
    if (lastMonitoringId != id.constData()) {
        const QByteArray name = ui->monitoringDevice->currentText().toUtf8();
        obs_set_audio_monitoring_device(name.constData(), id.constData());
        TVC_INFO(kModule, "Audio monitoring device:\n\tname: %s\n\tid: %s", name.constData(), id.constData());
    }
}

// Keeps characters that Windows forbids in file names out of the format. Slashes are not in the
// set, so they pass. The setText calls below do not start this handler again, because QLineEdit
// emits textEdited for user edits only.
void TVCBasicSettings::on_filenameFormatting_textEdited(const QString &text)
{
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    for (const QChar c : text) {
        if (forbidden.contains(c)) {
            // The character just typed goes again; the cursor stays where it was.
            QLineEdit *edit = ui->filenameFormatting;
            // The position is read before setText, which moves the cursor to the end.
            const int cursor = edit->cursorPosition();
            QString cleaned = text;
            // Typing ":" between "ab" and "c" gives "ab:c" with the cursor at 3. The character at
            // index 2 is removed, leaving "abc" with the cursor at 2, where it stood before the
            // key press.
            if (cursor > 0 && forbidden.contains(cleaned.at(cursor - 1))) {
                cleaned.remove(cursor - 1, 1);
                edit->setText(cleaned);
                edit->setCursorPosition(cursor - 1);
            } else {
                // Reached when the forbidden character is not directly before the cursor, as after
                // pasting "a:b" with the cursor behind "b". All forbidden characters are then
                // removed in one go.
                cleaned.remove(QRegularExpression(QStringLiteral("[<>:\"|?*]")));
                edit->setText(cleaned);
            }
            // The loop variable runs over the old text, and one correction deals with the edit, so
            // the handler ends here.
            return;
        }
    }
}

// Any format other than "NV12" shows a warning beside the combo. Setting and clearing use the same
// number and widget, which must stay equal for the warning to go away.
void TVCBasicSettings::on_colorFormat_currentIndexChanged(const QString &text)
{
    if (text == QLatin1String("NV12"))
        ClearAlertMessage(1, ui->colorFormat, true);
    else
        SetAlertMessage(1, ui->colorFormat, TVCApplication::LocaleText("Basic.Settings.Advanced.FormatWarning"));
}

// Loads the picked theme straight away as a preview; the config is written only by
// WriteGeneralPage. QComboBox sends activated for user choices only, so filling the list does not
// load a theme.
void TVCBasicSettings::on_theme_activated(int idx)
{
    QString name = ui->theme->itemText(idx);
    if (name == QLatin1String(kDarkDefault))
        name = QStringLiteral("Dark");
    TVCApplication::Get()->LoadTheme(name, QString());
}

// ---- construction steps

void TVCBasicSettings::PrepareGeneralPages()
{
    // Kept and still read and written, but not shown here.
    ui->groupBox_15->hide();
    // Hidden widgets must not be deleted: the readers and writers above still use them through ui.
    ui->studioPortraitLayout->hide();
    ui->prevProgLabelToggle->hide();
    ui->replayWhileStreaming->hide();
    ui->keepReplayStreamStops->hide();
    ui->groupBox_5->hide();
    ui->autoRemux->hide();
    ui->streamDelaySec->setMaximumWidth(180);
    ui->colorSpace->setMaximumWidth(185);
    ui->colorRange->setMaximumWidth(185);

    const char *priorities[][2] = {
        {"High", "Basic.Settings.Advanced.General.ProcessPriority.High"},
        {"AboveNormal", "Basic.Settings.Advanced.General.ProcessPriority.AboveNormal"},
        {"Normal", "Basic.Settings.Advanced.General.ProcessPriority.Normal"},
        {"BelowNormal", "Basic.Settings.Advanced.General.ProcessPriority.BelowNormal"},
        {"Idle", "Basic.Settings.Advanced.General.ProcessPriority.Idle"},
    };
    // The untranslated key is the item data and the translated text is only shown.
    // ReadAdvancedPage selects by this key and WriteAdvancedPage stores it, so the keys must keep
    // their spelling.
    for (const auto &item : priorities)
        ui->processPriority->addItem(TVCApplication::LocaleText(item[1]), QString::fromLatin1(item[0]));
    const char *focusTypes[][2] = {
        {"NeverDisableHotkeys", "Basic.Settings.Advanced.Hotkeys.NeverDisableHotkeys"},
        {"DisableHotkeysInFocus", "Basic.Settings.Advanced.Hotkeys.DisableHotkeysInFocus"},
        {"DisableHotkeysOutOfFocus", "Basic.Settings.Advanced.Hotkeys.DisableHotkeysOutOfFocus"},
    };
    for (const auto &item : focusTypes)
        ui->hotkeyFocusType->addItem(TVCApplication::LocaleText(item[1]), QString::fromLatin1(item[0]));
    // These lists are filled once, during construction, and not at each read. That is why a
    // disabled placeholder added by ReadAdvancedPage is still there at the next load.
    FillColorRangeList();
    FillMonitoringDeviceList();
    // The bind addresses come from the property list of the RTMP output. If that output type or
    // its "bind_ip" property is missing, the combo gets no entries from here.
    if (obs_properties_t *props = obs_get_output_properties("rtmp_output")) {
        if (obs_property_t *list = obs_properties_get(props, "bind_ip")) {
            for (size_t i = 0; i < obs_property_list_item_count(list); ++i)
                ui->bindToIP->addItem(QString::fromUtf8(obs_property_list_item_name(list, i)),
                                      QString::fromUtf8(obs_property_list_item_string(list, i)));
        }
        // The caller owns the properties object. It is released after the loop because the item
        // names and strings belong to it until they are copied into QStrings.
        obs_properties_destroy(props);
    }

    // currentIndexChanged is overloaded in Qt 5, so the int version is named explicitly.
    connect(ui->sceneDisplayComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        TVC_UI_STEP(kModule, "Settings > View > sceneDisplayComboBox", "Select");
        OnSceneDisplayMethodIndexChanged(index);
        // The tip follows each index change, but the Apply button is enabled only for a change
        // that does not come from loading.
        if (!isLoading)
            ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
    });
    // The placeholders offered while the file name format is typed. The list is static, so it is
    // built once and shared by later settings windows.
    static const QStringList placeholders = {
        QStringLiteral("%CCYY"), QStringLiteral("%YY"), QStringLiteral("%MM"), QStringLiteral("%DD"),
        QStringLiteral("%hh"),   QStringLiteral("%mm"), QStringLiteral("%ss"), QStringLiteral("%%"),
        QStringLiteral("%a"),    QStringLiteral("%A"),  QStringLiteral("%b"),  QStringLiteral("%B"),
        QStringLiteral("%d"),    QStringLiteral("%H"),  QStringLiteral("%I"),  QStringLiteral("%m"),
        QStringLiteral("%M"),    QStringLiteral("%p"),  QStringLiteral("%S"),  QStringLiteral("%y"),
        QStringLiteral("%Y"),    QStringLiteral("%z"),  QStringLiteral("%Z"),  QStringLiteral("%FPS"),
        QStringLiteral("%CRES"), QStringLiteral("%ORES"), QStringLiteral("%VF"),
    };
    // No completer may come back, in which case the field works as a plain line edit.
    if (TVCCompleter *completer = TVCCompleter::attachLineEdit(this, ui->filenameFormatting, placeholders)) {
        connect(completer, &TVCCompleter::activated, this, [this](const QString &) {
            // Choosing a completion is recorded by hand as an edit: the page becomes dirty, the
            // field gets the "changed" property that isChanged reads, and Apply is enabled.
            advancedDirty = true;
            ui->filenameFormatting->setProperty("changed", true);
            TVC_UI_STEP(kModule, "Settings > Output > filenameFormatting", "Completer");
            ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
        });
    }

    PrepareHotkeyPage();
}

