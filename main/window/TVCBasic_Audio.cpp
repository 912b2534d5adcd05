// The audio mixer of the main window: one row per active audio source that is not hidden, the
// rows' menus, mute-all with its memory of each source's own state, the peak samplers and the
// global audio device channels.
#include "TVCBasic.h"

#include "AudioMeter.h"
#include "NameDialog.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCDock.h"
#include "TVCMessageBox.h"
#include "TVCFrontendApi.h"
#include "VolControl.h"
#include "app-state.h"
#include "frontkit.h"
#include "obs-ext-filters.h"
#include "obs-ext-sources.h"
#include "tracelog.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>

#include <util/config-file.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

const char *kMixerModule = "audio-mixer";

// Null while there is no application object, so callers test the result before reading or writing.
config_t *globalConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// Read from the configuration on each call, not cached, so a change takes effect for the next row
// built. Without a configuration the mixer is horizontal.
bool verticalMixer()
{
    config_t *config = globalConfig();
    return config && config_get_bool(config, "BasicWindow", "VerticalVolControl");
}

// Tells whether the source's type can produce audio, not whether it is sounding or active now.
bool hasAudio(obs_source_t *source)
{
    return (obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO) != 0;
}

// A key that was never set reads as false, so an untouched source counts as not hidden and not
// previously muted.
bool privateBool(obs_source_t *source, const char *key)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    return obs_data_get_bool(settings, key);
}

void setPrivateBool(obs_source_t *source, const char *key, bool value)
{
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    obs_data_set_bool(settings, key, value);
}

// Compares the type id with the application's desktop and microphone capture types, which
// separates device sources from sources placed in scenes.
bool isAudioDeviceType(obs_source_t *source)
{
    const char *id = obs_source_get_id(source);
    const TVCApplication *app = TVCApplication::Get();
    if (!id || !app)
        return false;
    return std::strcmp(id, app->InputAudioSource()) == 0 || std::strcmp(id, app->OutputAudioSource()) == 0;
}

// Every public input source, stopping when visit answers false.
void forEachSource(const std::function<bool(obs_source_t *)> &visit)
{
    // libobs takes a plain function and a void pointer, so the address of visit is passed through
    // and cast back. The const_cast only fits the parameter type; the function is still called as
    // const. The address stays good because the enumeration ends before this returns.
    obs_enum_sources([](void *data, obs_source_t *source) { return (*static_cast<decltype(&visit)>(data))(source); },
                     const_cast<std::function<bool(obs_source_t *)> *>(&visit));
}

bool anySource(const std::function<bool(obs_source_t *)> &test)
{
    bool found = false;
    forEachSource([&](obs_source_t *source) {
        found = test(source);
        return !found;
    });
    return found;
}

// Every visible item with audio in every scene, inside expanded groups too; stops when visit
// answers false.
void forEachVisibleAudioItem(const std::function<bool(obs_source_t *)> &visit)
{
    // Returning false from a libobs callback ends only the innermost enumeration. The shared go
    // flag carries the stop outwards, from a group's children to the items and then to the scenes.
    struct Walk {
        const std::function<bool(obs_source_t *)> &visit;
        bool go = true;
    } walk{visit};
    obs_enum_scenes(
        [](void *data, obs_source_t *sceneSource) {
            auto *w = static_cast<Walk *>(data);
            // A removed scene stays enumerable while references hold it; its items are gone.
            if (obs_source_is_group(sceneSource) || obs_source_removed(sceneSource))
                return true;
            auto itemVisit = [](obs_scene_t *, obs_sceneitem_t *item, void *param) -> bool {
                auto *w = static_cast<Walk *>(param);
                obs_source_t *source = obs_sceneitem_get_source(item);
                if (obs_sceneitem_is_group(item)) {
                    OBSDataAutoRelease itemSettings = obs_sceneitem_get_private_settings(item);
                    // The children of a collapsed group are passed over, so they have no part in
                    // the mute-all count.
                    if (!obs_data_get_bool(itemSettings, "collapsed")) {
                        obs_sceneitem_group_enum_items(
                            item,
                            [](obs_scene_t *, obs_sceneitem_t *child, void *p) -> bool {
                                auto *w = static_cast<Walk *>(p);
                                obs_source_t *childSource = obs_sceneitem_get_source(child);
                                if (obs_sceneitem_visible(child) && hasAudio(childSource))
                                    w->go = w->visit(childSource);
                                return w->go;
                            },
                            w);
                    }
                } else if (obs_sceneitem_visible(item) && hasAudio(source)) {
                    w->go = w->visit(source);
                }
                return w->go;
            };
            obs_scene_enum_items(obs_scene_from_source(sceneSource), itemVisit, w);
            return w->go;
        },
        &walk);
}

// The two halves of the mute-all count: every device source, then every visible audio item;
// test answers whether a counted source is in the state asked about. Each half ends at its
// first source that is not.
QPair<int, bool> countAudio(obs_source_t *sceneLeftOut, obs_source_t *deviceLeftOut,
                            const std::function<bool(obs_source_t *)> &test)
{
    int count = 0;
    bool devicesAll = true;
    forEachSource([&](obs_source_t *source) {
        // deviceLeftOut lets a caller count as if a source were already gone, since one being
        // deactivated may still be enumerated.
        if (source == deviceLeftOut || !hasAudio(source) || !isAudioDeviceType(source))
            return true;
        ++count;
        devicesAll = test(source);
        return devicesAll;
    });
    // This half runs even when the devices have already failed the test. A source visible in two
    // scenes is counted twice, which does no harm as callers only ask whether the count is above
    // zero.
    bool itemsAll = true;
    forEachVisibleAudioItem([&](obs_source_t *source) {
        if (source == sceneLeftOut)
            return true;
        ++count;
        itemsAll = test(source);
        return itemsAll;
    });
    // With nothing to count the answer is {0, true}, so a caller that must not take "none" for
    // "all" checks the number first.
    return {count, devicesAll && itemsAll};
}

} // namespace

void TVCBasic::InitMixerControls()
{
    auto *master = new QAction(this);
    // UpdateMuteAllState finds the action again by this name, so the two strings must stay equal.
    master->setObjectName(QStringLiteral("audioMasterControl"));
    master->setProperty("muteAllAudio", IsAllMuted());
    master->setToolTip(TVCApplication::LocaleText(IsAllMuted() ? "Basic.Main.UnmuteAllAudio" : "Basic.Main.MuteAllAudio"));
    // The state is read when the button is pressed, so the same action serves for muting and
    // unmuting.
    connect(master, &QAction::triggered, this, [this]() {
        if (IsAllMuted())
            UnmuteAllAudio();
        else
            MuteAllAudio();
    });
    if (TVCDockTitle *title = ui->mixerDock->titleWidget())
        title->setButtonActions({master});

    connect(ui->hMixerScrollArea, &QWidget::customContextMenuRequested, this,
            &TVCBasic::on_hMixerScrollArea_customContextMenuRequested);
    connect(ui->vMixerScrollArea, &QWidget::customContextMenuRequested, this,
            &TVCBasic::on_vMixerScrollArea_customContextMenuRequested);
    ApplyMixerOrientation(verticalMixer());
}

// Gives an audio-active source its peak sampler and, unless it is hidden, its mixer row. Repeated
// calls are expected, from unhiding and from an orientation switch: an existing sampler or row is
// kept rather than doubled.
void TVCBasic::ActivateAudioSource(OBSSource source)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s",
                 "TVCBasic::ActivateAudioSource");
        return;
    }
    if (!source || !obs_source_audio_active(source))
        return;

    const double decayRate = basicConfig ? config_get_double(basicConfig, "Audio", "MeterDecayRate") : 0.0;
    // Samplers are made before the hidden test, so a hidden source still reports its peaks. The
    // map is keyed by the raw pointer, and DeactivateAudioSource has to erase the entry when the
    // source leaves.
    if (audioMeters.find(source) == audioMeters.end()) {
        auto meter = std::make_shared<AudioMeter>(source, decayRate);
        meter->AttachMeter();
        audioMeters.emplace(source.Get(), std::move(meter));
    }

    if (SourceMixerHidden(source))
        return;

    // A source that arrives while mute-all is on is muted too, and remembered as unmuted, so
    // UnmuteAllAudio turns its sound on again.
    if (IsAllMuted()) {
        setPrivateBool(source, "previous_muted", false);
        obs_source_set_muted(source, true);
    }

    const auto held = std::find_if(volumeControls.begin(), volumeControls.end(),
                                   [&](VolControl *control) { return control->GetSource() == source; });
    if (held != volumeControls.end())
        return;

    const bool vertical = verticalMixer();
    auto *control = new VolControl(source, true, vertical, TVCDpiHelper());
    control->SetMeterDecayRate(decayRate);
    // Only the value 1 chooses true peak; any other value, or no profile configuration, gives
    // sample peak.
    control->SetPeakMeterType(basicConfig && config_get_uint(basicConfig, "Audio", "PeakMeterType") == 1
                                  ? TRUE_PEAK_METER
                                  : SAMPLE_PEAK_METER);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, &TVCBasic::ShowVolumeControlMenu);
    connect(control, &VolControl::ConfigClicked, this, &TVCBasic::ShowVolumeControlMenu);

    // Keeps the list sorted by object name: the row goes before the first greater name, so "Mic"
    // lands between "Desktop" and "Music". Equal names keep their order of arrival, and capitals
    // sort before small letters.
    const auto after = std::find_if(volumeControls.begin(), volumeControls.end(), [&](VolControl *other) {
        return other->objectName() > control->objectName();
    });
    volumeControls.insert(after, control);
    rebuildMixerLayout();
}

void TVCBasic::rebuildMixerLayout()
{
    QBoxLayout *layout = verticalMixer() ? static_cast<QBoxLayout *>(ui->vVolControlLayout)
                                         : static_cast<QBoxLayout *>(ui->hVolControlLayout);
    // The layout ends in a stretch: rows go in front of it, in list order.
    for (int i = 0; i < static_cast<int>(volumeControls.size()); ++i) {
        // Qt takes a widget out of its old place before inserting it, so rows already in the
        // layout are moved, not doubled, and the loop leaves them in list order.
        layout->insertWidget(i, volumeControls[size_t(i)]);
        TVCDpiHelper::dpiDynamicUpdate(volumeControls[size_t(i)]);
    }
}

bool TVCBasic::SourceMixerHidden(obs_source_t *source)
{
    tvc_info(false, kMixerModule, __FILE__, __LINE__, 0, "SourceMixerHidden");
    return privateBool(source, "mixer_hidden");
}

// Drops the sampler and the row. For a device source it also works out the mute-all state afresh
// from what remains.
void TVCBasic::DeactivateAudioSource(OBSSource source)
{
    audioMeters.erase(source.Get());
    RemoveAudioControl(source);
    if (source && isAudioDeviceType(source)) {
        // The leaving source is not counted. If it was the only unmuted one, the rest are all
        // muted and mute-all switches on. When nothing remains, the state is left as it was.
        const QPair<int, bool> count = CountMutedAudio(nullptr, source);
        if (count.first > 0)
            UpdateMuteAllState(count.second);
    }
}

void TVCBasic::RemoveAudioControl(OBSSource source)
{
    const auto found = std::find_if(volumeControls.begin(), volumeControls.end(),
                                    [&](VolControl *control) { return control->GetSource() == source; });
    // Having no row is normal, for instance for a hidden source.
    if (found == volumeControls.end())
        return;
    // The row's own menu may be running inside one of its signals: it goes once that returns.
    (*found)->hide();
    (*found)->deleteLater();
    volumeControls.erase(found);
}

// Deletes the rows at once, unlike RemoveAudioControl, so it must not be called from inside a
// signal of one of them.
void TVCBasic::ClearVolumeControls()
{
    for (VolControl *control : volumeControls)
        delete control;
    volumeControls.clear();
}

// Meaningful only in a slot started by a row menu's action, which carries the row in its
// "volControl" property. The stored QPointer gives null if the row was deleted while the menu was
// open.
VolControl *TVCBasic::menuControl() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? action->property("volControl").value<QPointer<VolControl>>().data() : nullptr;
}

void TVCBasic::HideAudioControl()
{
    VolControl *control = menuControl();
    if (!control)
        return;
    const QByteArray step = "hideAudioControl AudioControl name:" + control->GetName().toUtf8();
    tvc_ui_step(false, kMixerModule, step.constData(), "Click", __FILE__, __LINE__);
    // This reference keeps the source alive while its row is removed. The sampler in audioMeters
    // stays, as hiding concerns only the row.
    OBSSource source = control->GetSource();
    if (!SourceMixerHidden(source)) {
        setPrivateBool(source, "mixer_hidden", true);
        RemoveAudioControl(source);
    }
}

void TVCBasic::UnhideAllAudioControls()
{
    tvc_ui_step(false, kMixerModule, "show all audio controls", "Click", __FILE__, __LINE__);
    // Sources are gathered first and changed afterwards, so no rows are built inside libobs's
    // enumeration. The vector's references keep them alive in between.
    std::vector<OBSSource> hidden;
    forEachSource([&](obs_source_t *source) {
        // Only active sources are unhidden; an inactive one keeps its hidden mark.
        if (obs_source_active(source) && SourceMixerHidden(source))
            hidden.emplace_back(source);
        return true;
    });
    for (const OBSSource &source : hidden) {
        setPrivateBool(source, "mixer_hidden", false);
        ActivateAudioSource(source);
    }
}

void TVCBasic::ToggleHideMixer()
{
    OBSSceneItem item = GetCurrentSceneItem();
    OBSSource source = item ? obs_sceneitem_get_source(item) : nullptr;
    const char *name = source ? obs_source_get_name(source) : nullptr;
    // Taken before the change, because it decides both the wording of the step and the direction
    // of the toggle. Without a current item the step is recorded with "null" and nothing changes.
    const bool hidden = source && SourceMixerHidden(source);
    const std::string step = std::string("source[") + (name ? name : "null") + "]" +
                             (hidden ? " Unhide in Mixer" : " Hide in Mixer");
    tvc_ui_step(false, "main/main-frame", step.c_str(), "Click", __FILE__, __LINE__);
    if (!source)
        return;
    if (hidden) {
        setPrivateBool(source, "mixer_hidden", false);
        // If the source is not audio-active, this returns early and clearing the mark is the only
        // effect.
        ActivateAudioSource(source);
    } else {
        setPrivateBool(source, "mixer_hidden", true);
        RemoveAudioControl(source);
    }
}

// Serves both the right click and the config button of a row, and finds the row through sender().
void TVCBasic::ShowVolumeControlMenu()
{
    auto *control = qobject_cast<VolControl *>(sender());
    if (!control)
        return;
    QMenu menu(mainView ? mainView : this);
    menu.setObjectName(QStringLiteral("audioMixer"));
    // The row goes into the actions as a QPointer, so it reads as null rather than dangling if the
    // row disappears before a slot runs.
    const QVariant row = QVariant::fromValue(QPointer<VolControl>(control));
    auto add = [&](const char *text, void (TVCBasic::*slot)(), bool carriesRow = true) {
        QAction *action = menu.addAction(TVCApplication::LocaleText(text));
        action->setObjectName(QString::fromLatin1(text));
        if (carriesRow)
            action->setProperty("volControl", row);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add("UnhideAll", &TVCBasic::UnhideAllAudioControls, false);
    add("Hide", &TVCBasic::HideAudioControl);
    add("Rename", &TVCBasic::MixerRenameSource);
    menu.addSeparator();
    add("Copy.Filters", &TVCBasic::AudioMixerCopyFilters);
    QAction *paste = add("Paste.Filters", &TVCBasic::AudioMixerPasteFilters);
    // Paste is enabled only while a source with the remembered name still exists. Whether it is
    // this same source is left for AudioMixerPasteFilters to test.
    OBSSourceAutoRelease copied =
        copiedFiltersName.isEmpty() ? nullptr : obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
    paste->setEnabled(copied != nullptr);
    menu.addSeparator();
    QAction *filters = menu.addAction(TVCApplication::LocaleText("Filters"));
    filters->setObjectName(QStringLiteral("Filters"));
    filters->setProperty("volControl", row);
    // The lambda keeps its own QPointer and tests it, as the row may be gone by the time the entry
    // is chosen.
    connect(filters, &QAction::triggered, this, [this, control = QPointer<VolControl>(control)]() {
        tvc_ui_step(false, kMixerModule, "audio source filters", "Click", __FILE__, __LINE__);
        if (control)
            OpenFiltersWindow(control->GetSource());
    });
    QAction *properties = menu.addAction(TVCApplication::LocaleText("Properties"));
    properties->setObjectName(QStringLiteral("Properties"));
    properties->setProperty("volControl", row);
    connect(properties, &QAction::triggered, this, [this, control = QPointer<VolControl>(control)]() {
        tvc_ui_step(false, kMixerModule, "audio source properties", "Click", __FILE__, __LINE__);
        if (control)
            CreatePropertiesWindow(control->GetSource(), false, this, 0);
    });
    // exec blocks, so the menu on the stack outlives the handling of the chosen entry.
    menu.exec(QCursor::pos());
}

// The menu of the mixer's free area. No row belongs to it, so it offers only what applies to the
// whole mixer.
void TVCBasic::StackedMixerAreaContextMenuRequested()
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("audioMixer"));
    QAction *unhide = menu.addAction(TVCApplication::LocaleText("UnhideAll"));
    unhide->setObjectName(QStringLiteral("UnhideAll"));
    connect(unhide, &QAction::triggered, this, &TVCBasic::UnhideAllAudioControls);
    QAction *advanced = menu.addAction(TVCApplication::LocaleText("Basic.MainMenu.Edit.AdvAudio"));
    advanced->setObjectName(QStringLiteral("Basic.MainMenu.Edit.AdvAudio"));
    // The advanced audio window comes with the properties windows; it is reached by name.
    connect(advanced, &QAction::triggered, this,
            [this]() { QMetaObject::invokeMethod(this, "on_actionAdvAudioProperties_triggered"); });
    menu.exec(QCursor::pos());
}

void TVCBasic::on_hMixerScrollArea_customContextMenuRequested()
{
    StackedMixerAreaContextMenuRequested();
}

void TVCBasic::on_vMixerScrollArea_customContextMenuRequested()
{
    StackedMixerAreaContextMenuRequested();
}

void TVCBasic::MixerRenameSource()
{
    tvc_ui_step(false, kMixerModule, "mixer rename source", "Click", __FILE__, __LINE__);
    QPointer<VolControl> control = menuControl();
    if (!control)
        return;
    // Holding the source itself lets the rename finish even if the row is deleted while a dialog
    // is open.
    OBSSource source = control->GetSource();
    const QString current = QString::fromUtf8(obs_source_get_name(source));
    // Asks again after an empty or taken name; only a cancelled dialog or a successful rename
    // leaves the loop.
    for (;;) {
        std::string answer;
        if (!NameDialog::AskForName(this, TVCApplication::LocaleText("Basic.Main.MixerRename.Title"),
                                    TVCApplication::LocaleText("Basic.Main.MixerRename.Text"), answer, current, 100))
            return;
        // Trims the ends and reduces inner runs of white space to one space: "  Mic   2 " becomes
        // "Mic 2". The tests below therefore see the name exactly as it would be stored.
        const QString name = QString::fromStdString(answer).simplified();
        if (name.isEmpty()) {
            TVCMessageBox::warning(this, TVCApplication::LocaleText("NoNameEntered.Title"),
                                   TVCApplication::LocaleText("NoNameEntered.Text"));
            continue;
        }
        OBSSourceAutoRelease taken = obs_get_source_by_name(name.toUtf8().constData());
        if (taken) {
            TVCMessageBox::warning(this, TVCApplication::LocaleText("NameExists.Title"), TVCApplication::LocaleText("NameExists.Text"));
            continue;
        }
        obs_source_set_name(source, name.toUtf8().constData());
        return;
    }
}

// Remembers only the source's name. The filters are read at the time of pasting, so later changes
// to them are included, and a renamed or deleted source leaves nothing to paste.
void TVCBasic::AudioMixerCopyFilters()
{
    tvc_ui_step(false, kMixerModule, "AudioMixerCopyFilters", "Click", __FILE__, __LINE__);
    if (VolControl *control = menuControl())
        copiedFiltersName = QString::fromUtf8(obs_source_get_name(control->GetSource()));
}

void TVCBasic::AudioMixerPasteFilters()
{
    tvc_ui_step(false, kMixerModule, "AudioMixerPasteFilters", "Click", __FILE__, __LINE__);
    VolControl *control = menuControl();
    if (!control || copiedFiltersName.isEmpty())
        return;
    OBSSourceAutoRelease from = obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
    OBSSource to = control->GetSource();
    // Pasting onto the source the filters came from does nothing, which avoids doubling its own
    // filters.
    if (!from || from.Get() == to.Get())
        return;
    obs_source_copy_filters_with_callback(
        to, from,
        [](void *, obs_source_t *filter) {
            // The callback answers false for the RNNoise suppression filter alone; a filter
            // without an id gets true like the others.
            const char *id = obs_source_get_id(filter);
            return !id || std::strcmp(id, "noise_suppress_filter_rnnoise") != 0;
        },
        nullptr);
}

void TVCBasic::MuteAllAudio()
{
    // A second mute-all keeps the memory of the first: every source is muted already.
    const bool keepMemory = IsAllMuted();
    // keepMemory must be read before this line changes the state. The state must also change
    // before the loop: VolumeMuted writes previous_muted as true for a mute that arrives while
    // mute-all is off, which would overwrite the memory.
    UpdateMuteAllState(true);
    forEachSource([keepMemory](obs_source_t *source) {
        if (!hasAudio(source))
            return true;
        // Saved before the source is muted; in the other order each source would be remembered as
        // muted.
        if (!keepMemory)
            setPrivateBool(source, "previous_muted", obs_source_muted(source));
        obs_source_set_muted(source, true);
        return true;
    });
}

// Ends mute-all and gives the sources back their own state, with one exception: if all counted
// sources were muted before, restoring them would leave silence, so everything is unmuted.
void TVCBasic::UnmuteAllAudio()
{
    UpdateMuteAllState(false);
    // Counted ahead of the loop, because the loop clears the marks it is based on. With A
    // remembered as muted and B not, A stays muted and B sounds; with both remembered as muted,
    // both sound.
    const QPair<int, bool> previous = CountPreviousMuted();
    forEachSource([&previous](obs_source_t *source) {
        if (!hasAudio(source))
            return true;
        if (previous.second) {
            setPrivateBool(source, "previous_muted", false);
            obs_source_set_muted(source, false);
        } else {
            obs_source_set_muted(source, privateBool(source, "previous_muted"));
        }
        return true;
    });
}

QPair<int, bool> TVCBasic::CountPreviousMuted() const
{
    return countAudio(nullptr, nullptr, [](obs_source_t *source) { return privateBool(source, "previous_muted"); });
}

QPair<int, bool> TVCBasic::CountMutedAudio(obs_source_t *sceneLeftOut, obs_source_t *deviceLeftOut) const
{
    return countAudio(sceneLeftOut, deviceLeftOut, [](obs_source_t *source) { return obs_source_muted(source); });
}

// Keeps the memory and the mute-all state in step with a change to a single source. The source is
// looked up by name, so a report for one renamed or removed in the meantime is ignored.
void TVCBasic::VolumeMuted(QString sourceName, bool muted)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(sourceName.toUtf8().constData());
    if (!source)
        return;
    if (muted) {
        // While mute-all is on, a mute is not the source's own choice and must not enter the
        // memory.
        if (!IsAllMuted())
            setPrivateBool(source, "previous_muted", true);
        // Muting the last source that still sounded turns mute-all on. The count test keeps an
        // empty mixer from passing as all muted.
        const QPair<int, bool> count = CountMutedAudio(nullptr, nullptr);
        if (count.first > 0 && count.second)
            UpdateMuteAllState(true);
    } else {
        // One unmuted source is enough to end mute-all; the others are not touched and stay muted.
        UpdateMuteAllState(false);
        setPrivateBool(source, "previous_muted", false);
    }
}

// Stores the state and carries it to the title button and to the frontend event. It mutes nothing
// itself; that is up to the callers.
void TVCBasic::UpdateMuteAllState(bool state)
{
    muteAllState = state;
    if (ui && ui->mixerDock) {
        if (TVCDockTitle *title = ui->mixerDock->titleWidget()) {
            for (QAction *action : title->buttonActions()) {
                if (action->objectName() != QLatin1String("audioMasterControl"))
                    continue;
                action->setProperty("muteAllAudio", state);
                action->setToolTip(TVCApplication::LocaleText(state ? "Basic.Main.UnmuteAllAudio" : "Basic.Main.MuteAllAudio"));
                for (QWidget *button : action->associatedWidgets()) {
                    // Qt does not restyle a widget when a dynamic property changes, so the style
                    // is refreshed after each button gets the new value.
                    button->setProperty("muteAllAudio", state);
                    tvc_flush_style(button);
                }
            }
        }
    }
    // Sent on every call, even when the state has not changed.
    if (m_api)
        m_api->dispatchFrontendEvent(8, {state});
}

void TVCBasic::InitOutputAudioMeter()
{
    // A second call keeps the running meter instead of replacing it.
    if (outputMeter)
        return;
    const double decayRate = basicConfig ? config_get_double(basicConfig, "Audio", "MeterDecayRate") : 0.0;
    outputMeter = std::make_shared<OutputMeter>(decayRate);
    outputMeter->AttachMeter();
}

void TVCBasic::UnInitOutputAudioMeter()
{
    outputMeter.reset();
}

int TVCBasic::GetOutputPeak()
{
    // Without a meter, before InitOutputAudioMeter or after UnInitOutputAudioMeter, the peak reads
    // as 0.
    return outputMeter ? outputMeter->TakeAveragePeak() : 0;
}

// Appends to peaks without clearing it, so a caller that reuses the vector empties it first.
// Sources hidden in the mixer are included.
void TVCBasic::GetAudioPeaks(std::vector<AudioPeak> &peaks)
{
    for (const auto &entry : audioMeters) {
        OBSSourceAutoRelease source = entry.second->GetSource();
        // The source may be gone while its entry is still in the map; such an entry is skipped.
        if (!source)
            continue;
        peaks.push_back({entry.second->TakeAveragePeak(), QString::fromUtf8(obs_source_get_name(source)),
                         OBSSource(source.Get())});
    }
}

// Brings the existing rows up to date after the setting changes; new rows read the same key in
// ActivateAudioSource.
void TVCBasic::ApplyMeterDecayRate()
{
    const double rate = basicConfig ? config_get_double(basicConfig, "Audio", "MeterDecayRate") : 0.0;
    for (VolControl *control : volumeControls)
        control->SetMeterDecayRate(rate);
}

void TVCBasic::ApplyPeakMeterType()
{
    const bool truePeak = basicConfig && config_get_uint(basicConfig, "Audio", "PeakMeterType") == 1;
    for (VolControl *control : volumeControls)
        control->SetPeakMeterType(truePeak ? TRUE_PEAK_METER : SAMPLE_PEAK_METER);
}

void TVCBasic::ApplyMixerOrientation(bool vertical)
{
    if (vertical) {
        ui->stackedMixerArea->setMinimumSize(180, 220);
        ui->stackedMixerArea->setCurrentIndex(1);
    } else {
        // The zero height lifts the 220 minimum that the vertical page sets; otherwise the mixer
        // could not shrink again after a switch.
        ui->stackedMixerArea->setMinimumSize(220, 0);
        ui->stackedMixerArea->setCurrentIndex(0);
    }
}

// Flips the stored orientation and builds the rows anew, since a row is given its orientation when
// it is constructed.
void TVCBasic::SwitchMixerOrientation()
{
    const bool vertical = !verticalMixer();
    // Stored before the rows are rebuilt, because ActivateAudioSource and rebuildMixerLayout read
    // the orientation from the configuration.
    if (config_t *config = globalConfig())
        config_set_bool(config, "BasicWindow", "VerticalVolControl", vertical);
    ApplyMixerOrientation(vertical);
    // The references are collected before the rows are deleted, as the rows are the list of what
    // to build again.
    std::vector<OBSSource> sources;
    for (VolControl *control : volumeControls)
        sources.push_back(control->GetSource());
    ClearVolumeControls();
    for (const OBSSource &source : sources)
        ActivateAudioSource(source);
}

// Brings one output channel in line with the wanted device: creates a source, removes it, switches
// its device or leaves it alone. A null id and "disabled" both mean no device.
void TVCBasic::SetChannelDevice(const char *sourceType, const char *deviceId, const char *name, int channel)
{
    const bool off = !deviceId || std::strcmp(deviceId, "disabled") == 0;
    OBSSourceAutoRelease current = obs_get_output_source(uint32_t(channel));
    if (!current) {
        if (off)
            return;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "device_id", deviceId);
        OBSSourceAutoRelease source = obs_source_create(sourceType, name, settings, nullptr);
        if (!source)
            return;
        // The channel takes its own reference, so the local one may be released on return.
        obs_set_output_source(uint32_t(channel), source);
        obs_ext_source_set_flags(source, obs_ext_source_get_flags(source) | OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE);
        return;
    }
    if (off) {
        obs_set_output_source(uint32_t(channel), nullptr);
        return;
    }
    OBSDataAutoRelease settings = obs_source_get_settings(current);
    const char *held = obs_data_get_string(settings, "device_id");
    // Updates only on a real change, so choosing the held device again does not disturb a running
    // source. If "default" is held, "default" does nothing and "mic-2" updates it; an empty held
    // id is left alone.
    if (held && *held && std::strcmp(held, deviceId) != 0) {
        // Holds the device id alone; obs_source_update merges it into the source's settings and
        // keeps the rest.
        OBSDataAutoRelease change = obs_data_create();
        obs_data_set_string(change, "device_id", deviceId);
        obs_source_update(current, change);
    }
}

// Any monitoring type other than none counts, whether or not the source is active or muted.
bool TVCBasic::HasMonitoredAudio()
{
    return anySource([](obs_source_t *source) {
        return hasAudio(source) && obs_source_get_monitoring_type(source) != OBS_MONITORING_TYPE_NONE;
    });
}

bool TVCBasic::HasMixerHiddenSource()
{
    return anySource([](obs_source_t *source) { return SourceMixerHidden(source); });
}

bool TVCBasic::HasChatSource()
{
    return anySource([](obs_source_t *source) {
        const char *id = obs_source_get_id(source);
        return id && std::strcmp(id, "talvo_chat_source") == 0;
    });
}

