// The main window's scenes: the reset of a collection's scene data, the default collection, the
// export and logout, the window title, and the bookkeeping of the scenes libobs holds.
#include "TVCBasic.h"

#include "TVCBackgroundMusicView.h"

#include "NameDialog.h"
#include "SourceTree.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicMetaTypes.h"
#include "TVCBasicPreview.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFilterView.h"
#include "TVCDialogView.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCMessageBox.h"
#include "TVCProjector.h"
#include "TVCRemux.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCFrontendApi.h"
#include "app-state.h"
#include "frontkit.h"
#include "global-config.h"
#include "log-setup.h"
#include "obs-ext-modules.h"
#include "obs-ext-sources.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

const char *kSceneModule = "main/scene";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// The application, null where the window runs without one (tests of single features).
TVCApplication *application()
{
    return TVCApplication::Get();
}

config_t *globalConfigOrNull()
{
    TVCApplication *app = application();
    return app ? app->GlobalConfig() : nullptr;
}

// Each source is stored as an OBSSource, which takes its own reference, so the vector can be used
// after the enumeration has ended. Returning true keeps the enumeration going.
bool collectSource(void *param, obs_source_t *source)
{
    static_cast<std::vector<OBSSource> *>(param)->emplace_back(source);
    return true;
}

// Whether the source type's default properties list at least one "device_id" entry.
bool typeHasDevices(const char *id)
{
    // The properties are built from the type id alone, without creating a source. The caller owns
    // them, so the entry count is read before they are destroyed. A type that yields no properties
    // counts as having no devices.
    obs_properties_t *props = obs_get_source_properties(id);
    if (!props)
        return false;
    obs_property_t *devices = obs_properties_get(props, "device_id");
    const bool found = devices && obs_property_list_item_count(devices) > 0;
    obs_properties_destroy(props);
    return found;
}

// The press may arrive on a thread other than the window's, so the switch is queued to the window.
// AddScene registers the bare source pointer as data, with no reference behind it.
void selectSceneHotkey(void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed)
{
    if (!pressed)
        return;
    // ---- a scene being destroyed gives no reference, and its hotkey does nothing
    OBSSourceAutoRelease ref = obs_source_get_ref(static_cast<obs_source_t *>(data));
    if (!ref)
        return;
    // This second reference travels with the queued call and keeps the scene alive until the call
    // runs; the one in ref ends with this function.
    OBSSource source(ref.Get());
    TVCBasic *main = TVCBasic::Get();
    if (main)
        QMetaObject::invokeMethod(main, [main, source]() { main->SetCurrentScene(source, false); },
                                  Qt::QueuedConnection);
}

// Leading and trailing blanks removed, inner runs of blanks turned into one.
std::string collapseBlanks(const std::string &name)
{
    // For example, "  Intro   2 " becomes "Intro 2". A name of blanks alone becomes empty, which
    // DuplicateSelectedScene refuses.
    return QString::fromStdString(name).simplified().toStdString();
}

} // namespace

// ---- the current scene

obs_scene_t *TVCBasic::currentScene() const
{
    // The pointer carries no reference, because the temporary OBSScene gives its own back before
    // the caller sees the result. Use GetSafeCurrentScene where the scene has to be kept.
    return GetSafeCurrentScene().Get();
}

// Hands out a new reference that the caller must release, or null when there is no current scene.
obs_source_t *TVCBasic::GetCurrentScene() const
{
    OBSScene scene = GetSafeCurrentScene();
    return scene ? obs_source_get_ref(obs_scene_get_source(scene)) : nullptr;
}

OBSScene TVCBasic::GetSafeCurrentScene() const
{
    // m_currentScene is a weak reference, so it does not keep the scene alive. It is turned into a
    // strong one under the lock; a scene already destroyed gives null here, and the OBSScene
    // returned is then empty.
    std::lock_guard<std::mutex> lock(sceneMutex);
    OBSSourceAutoRelease source = obs_weak_source_get_source(m_currentScene);
    return OBSScene(obs_scene_from_source(source));
}

// Makes the given scene the current one and brings the program and the source list in line with
// it. A null scene clears the current scene.
void TVCBasic::SetSceneFromSceneView(obs_scene_t *scene)
{
    obs_source_t *source = obs_scene_get_source(scene);
    OBSWeakSourceAutoRelease weak = source ? obs_source_get_weak_source(source) : nullptr;
    {
        // libobs keeps one weak reference object for each source, so equal pointers mean the same
        // scene and nothing is left to do. The lock ends before the calls below, because
        // std::mutex is not recursive and GetSafeCurrentScene takes it too.
        std::lock_guard<std::mutex> lock(sceneMutex);
        if (weak.Get() == m_currentScene.Get())
            return;
        m_currentScene = weak.Get();
    }
    if (source)
        tvc_info(false, kSceneModule, __FILE__, __LINE__, 2, "Current scene is changed : '%s' [%p]",
                 obs_source_get_name(source), static_cast<void *>(source));
    // Without any transition type the program shows the current scene as it is; otherwise the
    // scene reaches the program through the transition (SetCurrentScene).
    OBSSourceAutoRelease output = obs_get_output_source(0);
    // In studio mode the program keeps its own scene, so channel 0 is left alone. An empty channel
    // 0 is treated like one without a transition and receives the scene directly.
    if (!studioMode.load() && (!output || obs_source_get_type(output) != OBS_SOURCE_TYPE_TRANSITION))
        obs_set_output_source(0, source);
    // The source list shows the items of the current scene.
    if (ui && ui->sources)
        ui->sources->ReloadItems(scene);
}

void TVCBasic::UpdateSceneSelection(OBSSource source)
{
    TVCSceneListView *panel = scenePanel();
    if (!panel || !obs_scene_from_source(source))
        return;
    // Tiles are looked up by the source's name; when none matches, the panel's selection stays as
    // it is.
    const QList<TVCSceneItemView *> tiles = panel->FindItems(QString::fromUtf8(obs_source_get_name(source)));
    if (!tiles.isEmpty())
        panel->SetCurrentItem(tiles.first());
    TVCSceneItemView *current = panel->GetCurrentItem();
    if (current && current->GetScene().Get() != source.Get() && m_api)
        m_api->on_event(28);
}

TVCSceneItemView *TVCBasic::GetCurrentSceneItemView() const
{
    TVCSceneListView *panel = scenePanel();
    return panel ? panel->GetCurrentItem() : nullptr;
}

// Turns the weak programScene into a strong reference, which is null once that scene is gone.
OBSSource TVCBasic::ProgramSceneSource() const
{
    OBSSourceAutoRelease source = obs_weak_source_get_source(programScene);
    return OBSSource(source.Get());
}

// ---- the reset

void TVCBasic::HideBrowserInteractions(obs_source_t *spared)
{
    // The sources are gathered first and addressed afterwards, so no command is sent while libobs
    // holds its source list locked for the enumeration.
    std::vector<OBSSource> sources;
    obs_enum_sources(collectSource, &sources);
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "HideInterct");
    for (const OBSSource &source : sources) {
        const char *id = obs_source_get_id(source);
        if (source.Get() != spared && id && strcmp(id, "browser_source") == 0)
            obs_source_set_private_data(source, command);
    }
    // Only a call that spares no source forgets the interaction item; otherwise the spared
    // source's window may still be in use.
    if (!spared)
        interactionItem = nullptr;
}

void TVCBasic::CloseChildWindows()
{
    HideBrowserInteractions(nullptr);
    // A dialog is a window of its own: the application's windows are far fewer than the
    // widgets below this one.
    QVector<QPointer<QDialog>> dialogs;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        // The whole parent chain is climbed, so a dialog opened from another dialog is found as
        // well. The break lists each dialog once.
        for (QWidget *up = dialog ? dialog->parentWidget() : nullptr; up; up = up->parentWidget()) {
            if (up == this) {
                dialogs.push_back(dialog);
                break;
            }
        }
    }
    // Closing one dialog can delete another on the list, for instance its child. The QPointer
    // turns null then, and the entry is skipped.
    for (const QPointer<QDialog> &dialog : dialogs) {
        if (dialog)
            dialog->close();
    }
    DeleteProjectors();
    if (statsDialog)
        statsDialog->close();
    if (m_remux)
        m_remux->close();
}

// Empties the collection in a fixed order: windows and views first, then the output channels and
// the kept scenes, then the sources themselves, and last the wait for their destruction. libobs
// destroys a source only when its last reference is gone, so a new holder of sources has to let go
// before that wait.
void TVCBasic::ClearSceneData()
{
    tvc_info(false, kSceneModule, __FILE__, __LINE__, 1, "%sclear scene data.", "[TRACE-SOURCE]");
    // This is a count, not a flag, so the calls can nest. Starting from 0, CreateDefaultScene
    // raises it to 1, this method to 2 and back to 1, and saving stays off until the outer method
    // is done.
    ++disableSaving;
    // Waiting for libobs's threads to let go costs a video and an audio tick: when libobs holds
    // no source at all (the first load of a start), nothing is let go.
    bool holdsSources = false;
    obs_enum_all_sources(
        [](void *param, obs_source_t *) {
            *static_cast<bool *>(param) = true;
            // One source is enough for the answer, so false ends the enumeration at the first.
            return false;
        },
        &holdsSources);

    CloseChildWindows();
    if (bgmView) {
        bgmView->DisconnectSourceSignals();
        bgmView->StopAllBgmSources();
    }

    if (OBSDataAutoRelease browser = obs_plugin_get_private_data("browser_source")) {
        // The window size is carried from the browser plugin's private data to the global config.
        // config_set_int changes only the loaded config; nothing is written to disk here.
        if (config_t *config = globalConfigOrNull()) {
            config_set_int(config, "InteractionWindow", "cx", obs_data_get_int(browser, "interaction_cx"));
            config_set_int(config, "InteractionWindow", "cy", obs_data_get_int(browser, "interaction_cy"));
        }
    }

    if (ui && ui->preview) {
        ui->preview->CreateDisplay();
        // The callback is dropped before the scenes go. CreateDefaultScene attaches a new one as
        // its last step.
        previewDrawCallback.reset();
    }

    ClearVolumeControls();

    TVCSceneListView *panel = scenePanel();
    if (panel)
        panel->StopRefreshThumbnailTimer();
    // The panel keeps the old tiles for the next collection's scenes.
    if (panel)
        panel->KeepTiles(TVCSceneDataMgr::instance()->takeAllTiles());
    else
        TVCSceneDataMgr::instance()->deleteAllData();
    TVCBeautyDataMgr::instance()->Clear();
    // The beauty panel's list holds the old collection's camera items.
    if (beautyView)
        beautyView->ClearSourceList();

    if (ui && ui->sources)
        ui->sources->Clear();
    if (panel) {
        panel->ClearSceneItems();
        panel->ClearTransitions();
        panel->update();
    }

    // Channels 1 to 6 hold the audio devices: none of them may outlive its collection.
    for (uint32_t channel = 0; channel <= 6; ++channel)
        obs_set_output_source(channel, nullptr);

    lastScene = nullptr;
    swapScene = nullptr;
    programScene = nullptr;
    // ---- nothing of the old collection stays held for the program
    fadeToBlackSource = nullptr;
    overridingTransition = false;
    cutTransition = nullptr;
    {
        // The same mutex guards the reads in GetSafeCurrentScene, so a reader gets either the old
        // scene or none.
        std::lock_guard<std::mutex> lock(sceneMutex);
        m_currentScene = nullptr;
    }

    std::vector<OBSSource> sources;
    // obs_enum_sources leaves scenes out, hence the two passes into one list. Removal waits until
    // both are complete, and the references in the list keep each source valid during the loop.
    obs_enum_scenes(collectSource, &sources);
    obs_enum_sources(collectSource, &sources);
    for (const OBSSource &source : sources)
        obs_source_remove(source);
    // These references must go before the wait below; sources still held here could not be
    // destroyed.
    sources.clear();

    if (m_api)
        m_api->on_event(29);

    // Plain event processing may leave deleteLater objects standing, so their deletion is asked
    // for by event type. Widgets waiting to be deleted may still hold sources.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Events delivered between two waits can release further sources, so the loop runs until a
    // wait reports nothing more to destroy. When libobs held no source at the start, the condition
    // fails at once and no tick is spent.
    while (holdsSources && obs_wait_for_destroy_queue())
        QCoreApplication::sendPostedEvents();

    unsetCursor();
    // Lowered by one rather than set to 0, since a caller may still be holding saving off.
    --disableSaving;
    tvc_info(false, kSceneModule, __FILE__, __LINE__, 0, "All scene data cleared");
    tvc_info(false, kSceneModule, __FILE__, __LINE__, 0, "------------------------------------------------");
}

// ---- the default collection

void TVCBasic::CreateDefaultScene(bool firstStart)
{
    // Saving stays off until the new scene is current, so that no half-built collection is stored.
    // The old data goes first, then the transitions are made, because SetCurrentScene brings a
    // scene to the program through them.
    ++disableSaving;
    ClearSceneData();
    InitDefaultTransitions();
    if (TVCSceneListView *panel = scenePanel())
        panel->SetTransitionDuration(300);

    // The reference from the creation ends with this method; from then on the scene lives through
    // its other holders.
    OBSSceneAutoRelease scene = obs_scene_create(T("Basic.Scene.first").toUtf8().constData());
    // On any other call the device channels stay empty, as ClearSceneData left them.
    if (firstStart)
        AddDefaultAudioDevices();

    // The flag covers just this one switch and has to be lowered right after it, or later switches
    // would count as part of a load.
    sceneLoading = true;
    SetCurrentScene(obs_scene_get_source(scene), true);
    sceneLoading = false;
    --disableSaving;
    AttachPreviewDrawCallback();
}

void TVCBasic::AddDefaultAudioDevices()
{
    TVCApplication *app = application();
    if (!app)
        return;
    const char *desktop = app->OutputAudioSource();
    const char *mic = app->InputAudioSource();
    // A type with no device listed gets no source. On a machine with speakers but no microphone,
    // channel 1 is filled and channel 3 stays empty.
    if (typeHasDevices(desktop))
        SetChannelDevice(desktop, "default", T("Basic.DesktopDevice1").toUtf8().constData(), 1);
    if (typeHasDevices(mic))
        SetChannelDevice(mic, "default", T("Basic.AuxDevice1").toUtf8().constData(), 3);
}

// ---- export and logout

void TVCBasic::ExportSceneCollection(bool import_scene, ExprotCallback callback)
{
    // The export copies the collection's file from disk, so the present state has to be written
    // there first.
    SaveProjectImmediately();
    char path[512];
    if (GetConfigPath(path, sizeof(path), "TalvoCast/basic/scenes/") <= 0) {
        tvc_error(false, kSceneModule, __FILE__, __LINE__, 0, "Failed to get scene collection config path");
        return;
    }
    config_t *global = globalConfigOrNull();
    const char *file = global ? config_get_string(global, "Basic", "SceneCollectionFile") : nullptr;
    const QString currentFile = QString::fromUtf8(file ? file : "");
    auto *dialog = new QFileDialog(this, T("Basic.MainMenu.SceneCollection.Export"),
                                   m_lastExportFolder.isEmpty() ? QDir::homePath() : m_lastExportFolder,
                                   QStringLiteral("JSON Files (*.json)"));
    dialog->setObjectName(QStringLiteral("exportSceneCollectionDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setWindowModality(Qt::ApplicationModal);
    const QString folder = QString::fromUtf8(path);
    // The dialog is shown without blocking, and this method returns before a file is chosen. The
    // signal comes on cancel too, so the callback is handled either way. Folder and file name are
    // captured now, so the export concerns the collection that was current when the dialog opened.
    connect(dialog, &QFileDialog::finished, this, [this, dialog, folder, currentFile, callback, import_scene]() {
        OnSelectExportFile(dialog, folder, currentFile, callback, import_scene);
    });
    dialog->show();
}

void TVCBasic::OnSelectExportFile(QFileDialog *dialog, QString path, QString currentFile, ExprotCallback callback,
                                  bool import_scene)
{
    const bool accepted = dialog->result() == QDialog::Accepted;
    // A cancelled dialog, an empty selection and a URL that is no local file all give an empty
    // target, and the copy is then skipped.
    const QString target = accepted ? dialog->selectedUrls().value(0).toLocalFile() : QString();
    if (!target.isEmpty()) {
        // From "/home/u/out/show.json" the folder "/home/u/out" is kept for the next export. A
        // file directly under "/" leaves it empty, and the next dialog starts in the home folder.
        m_lastExportFolder = target.left(target.lastIndexOf(QLatin1Char('/')));
        const QString collection = path + currentFile + QStringLiteral(".json");
        // Canonical paths resolve links, so a link to the collection's file is recognised as that
        // file. The path is empty when the file does not exist; the copy is then tried, fails and
        // is reported.
        const QString canonical = QFileInfo(collection).canonicalFilePath();
        // Exporting onto the collection's own file leaves it as it is.
        if (canonical.isEmpty() || canonical != QFileInfo(target).canonicalFilePath()) {
            // The old target goes only once a complete copy stands beside it.
            const QString partial = target + QStringLiteral(".part");
            // QFile::copy does not overwrite, so a partial file left from an earlier attempt would
            // make every further export to this target fail.
            QFile::remove(partial);
            const bool copied = QFile::copy(collection, partial);
            // On POSIX systems std::rename replaces an existing target in one step, where
            // QFile::rename would refuse. Both names lie in the same folder, so no move between
            // file systems is involved.
            const bool replaced = copied && std::rename(QFile::encodeName(partial).constData(),
                                                        QFile::encodeName(target).constData()) == 0;
            if (!replaced) {
                // The unfinished copy is cleared away; a target that existed before keeps its old
                // content.
                QFile::remove(partial);
                tvc_error(false, kSceneModule, __FILE__, __LINE__, 1, "Failed to export the scene collection to %s",
                          target.toUtf8().constData());
                QueueAlert(T("Basic.MainMenu.SceneCollection.Export"), T("Basic.Main.ExportFailed"));
            }
        }
    }
    if (import_scene && !target.isEmpty())
        ImportSceneCollection(target);
    if (callback) {
        // Cancelling the export on the way to a logout leads back to the logout question instead
        // of logging out. The timer lets this handler finish before that question opens. Other
        // callbacks run whether or not a file was chosen.
        if (callback == &tvc_talvo_logout && !accepted)
            QTimer::singleShot(0, this, &TVCBasic::TalvoLogout);
        else
            callback();
    }
    // The dialog is still sending its finished signal at this point, so it must not be deleted
    // directly.
    dialog->deleteLater();
}

// OK exports first and passes the logout on as the callback, so it runs once the export dialog has
// been accepted. Any other answer logs out at once, without an export.
void TVCBasic::TalvoLogout()
{
    const auto answer = TVCAlertView::question(this, tr("Confirm"), tr("Basic.Main.SaveSceneCollection.Text"),
                                               QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (answer == QDialogButtonBox::Ok)
        ExportSceneCollection(false, &tvc_talvo_logout);
    else
        tvc_talvo_logout();
}

void TVCBasic::UpdateTitleBar()
{
    // With profile "Live" and collection "Show", the title ends in the profile label, ": Live", "
    // - ", the scenes label and ": Show". Without a config the labels stay and the values are
    // empty.
    QString title = QStringLiteral("TalvoCast ") + QString::fromStdString(TVCApplication::GetVersionString());
    if (application() && application()->IsPortableMode())
        title += QStringLiteral(" - Portable Mode");
    config_t *global = globalConfigOrNull();
    const char *profile = global ? config_get_string(global, "Basic", "Profile") : nullptr;
    const char *collection = global ? config_get_string(global, "Basic", "SceneCollection") : nullptr;
    title += QStringLiteral(" - ") + T("TitleBar.Profile") + QStringLiteral(": ") + QString::fromUtf8(profile ? profile : "");
    title += QStringLiteral(" - ") + T("TitleBar.Scenes") + QStringLiteral(": ") +
             QString::fromUtf8(collection ? collection : "");
    setWindowTitle(title);
}

// ---- scenes

void TVCBasic::AddScene(OBSSource source)
{
    obs_scene_t *scene = obs_scene_from_source(source);
    if (!scene)
        return;
    const QString name = QString::fromUtf8(obs_source_get_name(source));
    TVCSceneListView *panel = scenePanel();
    // A scene already in the panel (created, then loaded) is registered once.
    if (panel && panel->HasTile(name, source))
        return;

    // The hotkey belongs to the source and goes away with it. The data is the bare pointer, so
    // that the registration does not keep the scene alive.
    obs_hotkey_register_source(source, "TVCBasic.SelectScene", T("Basic.Hotkeys.SelectScene").toUtf8().constData(),
                               selectSceneHotkey, source.Get());

    // An OBSSignal disconnects when it is destroyed, so the scene's item signals last as long as
    // some copy of this container does. The panel receives it with the tile; without a panel the
    // connections end with this method.
    SignalContainer<OBSScene> container;
    container.ref = scene;
    signal_handler_t *handler = obs_source_get_signal_handler(source);
    const std::pair<const char *, signal_callback_t> itemSignals[] = {
        {"item_add", OnItemAddSignal},       {"item_remove", OnItemRemoveSignal}, {"item_select", OnItemSelectSignal},
        {"item_deselect", OnItemDeselectSignal}, {"reorder", OnReorderSignal},
    };
    for (const auto &[signal, callback] : itemSignals)
        container.handlers.push_back(std::make_shared<OBSSignal>(handler, signal, callback, this));

    if (panel) {
        panel->AddSceneItem(name, source, container, loadingCollection);
        // A load places its tiles once, in the collection's order, when it ends.
        if (!loadingCollection)
            panel->PlaceTiles(true);
    }

    // A duplicated or loaded scene can already hold items, and their item_add signals came before
    // the connection above. They are added by hand here.
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<TVCBasic *>(param)->AddSceneItem(OBSSceneItem(item));
            return true;
        },
        this);

    SaveProject();
    if (!savingDisabled())
        tvc_info(false, kSceneModule, __FILE__, __LINE__, 1, "User added scene '%s'", name.toUtf8().constData());

    if (m_api) {
        // DuplicateSelectedScene raises sceneDuplicating before it copies, and event 9 then takes
        // the place of 13.
        m_api->on_event(sceneDuplicating ? 9 : 13);
        m_api->on_event(28);
        m_api->on_event(10);
    }
}

void TVCBasic::RemoveScene(OBSSource source)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s", "TVCBasic::RemoveScene");
        return;
    }
    const QString name = QString::fromUtf8(obs_source_get_name(source));
    TVCSceneListView *panel = scenePanel();
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList(QString())) {
        auto *tile = qobject_cast<TVCSceneItemView *>(entry.second);
        // The tile is matched by its source pointer, not by its name.
        if (!tile || tile->GetScene().Get() != source.Get())
            continue;
        // The source list shows the current scene's items, so it is emptied only when that scene
        // is the one removed.
        if (panel && panel->GetCurrentItem() == tile && ui && ui->sources)
            ui->sources->Clear();
        if (panel)
            panel->SelectScene(entry.first);
        // The removed scene's items no longer count: the rest may all be muted now.
        const QPair<int, bool> muted = CountMutedAudio(nullptr, nullptr);
        // Both parts are needed: with a count of 0 the mute-all state is left unchanged.
        if (muted.first > 0 && muted.second)
            UpdateMuteAllState(true);
        break;
    }

    SaveProject();
    if (!savingDisabled())
        tvc_info(false, kSceneModule, __FILE__, __LINE__, 1, "User Removed scene '%s'", name.toUtf8().constData());
    if (m_api) {
        m_api->on_event(13);
        m_api->on_event(11);
    }
}

void TVCBasic::OnScenesCurrentItemChanged()
{
    if (m_api) {
        m_api->on_event(28);
        m_api->on_event(13);
        m_api->on_event(12);
    }
}

void TVCBasic::OnScenesItemDoubleClicked()
{
    config_t *global = globalConfigOrNull();
    // ---- a double click applies the preview in studio mode
    if (IsPreviewProgramMode() && global && config_get_bool(global, "BasicWindow", "TransitionOnDoubleClick"))
        TransitionClicked();
}

void TVCBasic::DuplicateSelectedScene()
{
    TVC_UI_STEP("main/main-menu", "Duplicate Selected Scene", "Click");
    // This strong reference keeps the scene alive while the name dialog is open.
    OBSScene current = GetSafeCurrentScene();
    if (!current)
        return;
    obs_source_t *currentSource = obs_scene_get_source(current);
    const QString pattern = QString::fromUtf8(obs_source_get_name(currentSource)) + QStringLiteral(" %1");
    QString proposal;
    // For a scene "Intro" the first proposal is "Intro 2"; if that name is taken, "Intro 3" is
    // tried, and so on up to the first free number.
    for (int i = 2;; ++i) {
        proposal = pattern.arg(i);
        OBSSourceAutoRelease taken = obs_get_source_by_name(proposal.toUtf8().constData());
        if (!taken)
            break;
    }

    for (;;) {
        std::string name = proposal.toStdString();
        if (!NameDialog::AskForName(this, T("Basic.Main.AddSceneDlg.Title"), T("Basic.Main.AddSceneDlg.Text"), name,
                                    proposal, 100))
            return;
        // The blanks are collapsed before both checks, so "Intro   2" is refused when "Intro 2"
        // exists, and a name of blanks counts as empty.
        name = collapseBlanks(name);
        if (name.empty()) {
            TVCMessageBox::warning(this, T("NoNameEntered.Title"), T("NoNameEntered.Text"));
            continue;
        }
        // Scenes and input sources share one set of names in libobs, so the name of an input is
        // refused as well. The loop then asks again.
        OBSSourceAutoRelease taken = obs_get_source_by_name(name.c_str());
        if (taken) {
            TVCMessageBox::warning(this, T("NameExists.Title"), T("NameExists.Text"));
            continue;
        }
        // Raised before the copy, because AddScene reads the flag when the new scene is announced.
        sceneDuplicating = true;
        // With OBS_SCENE_DUP_REFS the copy's items point to the same sources as the original's. A
        // change to a source's settings therefore shows in both scenes.
        OBSSceneAutoRelease copy = obs_scene_duplicate(current, name.c_str(), OBS_SCENE_DUP_REFS);
        if (!copy) {
            // No tile will come to clear the flag.
            sceneDuplicating = false;
            return;
        }
        SetCurrentScene(obs_scene_get_source(copy), true);
        TVCDrawPenDataMgr::instance()->RequestRedrawAll();
        return;
    }
}

void TVCBasic::EditSceneName()
{
    TVC_UI_STEP("main/main-frame", "Edit Scene Name", "Click");
    if (TVCSceneItemView *tile = GetCurrentSceneItemView())
        tile->OnRenameOperation();
}

bool TVCBasic::ConfirmSourceRemoval(obs_source_t *source, QWidget *parent)
{
    // In libobs a group also has the scene type, so it is excluded by name here and gets the
    // ordinary question below.
    if (obs_source_get_type(source) == OBS_SOURCE_TYPE_SCENE && !obs_source_is_group(source) &&
        TVCSceneDataMgr::instance()->getSceneCount() == 1) {
        // The last scene stays; it is emptied instead, after the same question.
        SourceTree *list = ui ? ui->sources : nullptr;
        const int rows = list ? list->Count() : 0;
        if (rows == 0) {
            TVCMessageBox::information(parent, T("FinalScene.Title"), T("FinalScene.Text"));
            return false;
        }
        if (TVCAlertView::question(T("ConfirmRemove.Title"), T("ConfirmRemove.Text.title"),
                                   QString::fromUtf8(obs_source_get_name(source)), parent,
                                   QDialogButtonBox::Ok | QDialogButtonBox::Cancel) != QDialogButtonBox::Ok)
            return false;
        // The items are collected before any is removed, since a removal can shift the rows of the
        // list being read.
        std::vector<OBSSceneItem> items;
        for (int row = 0; row < rows; ++row)
            items.push_back(list->Get(row));
        for (const OBSSceneItem &item : items)
            obs_sceneitem_remove(item);
        list->ReloadItems(nullptr);
        // False tells the caller not to remove the scene, even though its items have just been
        // taken out.
        return false;
    }

    const QString message = T("ConfirmRemove.Text.title");
    const QString name = QString::fromUtf8(obs_source_get_name(source));
    // Only the order of the two texts depends on the language: Korean puts the name before the
    // message.
    const bool korean = application() && strcmp(application()->GetLocale(), "ko-KR") == 0;
    return TVCAlertView::question(T("ConfirmRemove.Title"), korean ? name : message, korean ? message : name, parent,
                                  QDialogButtonBox::Ok | QDialogButtonBox::Cancel) == QDialogButtonBox::Ok;
}

void TVCBasic::RemoveSelectedScene()
{
    TVC_UI_STEP("main/main-menu", "Remove Selected Scene", "Click");
    OBSScene scene = GetSafeCurrentScene();
    if (!scene)
        return;
    obs_source_t *source = obs_scene_get_source(scene);
    // obs_source_remove marks the source as removed and signals it; the scene is destroyed only
    // when its last reference is released.
    if (ConfirmSourceRemoval(source, mainView ? mainView : this))
        obs_source_remove(source);
}

void TVCBasic::SceneCopyFilters()
{
    TVC_UI_STEP("main/main-menu", "Scene Copy Filters", "Click");
    // Only the name is remembered, so a copied scene is not kept alive. If it is renamed or
    // removed before the paste, ScenePasteFilters may find no source and then does nothing.
    if (OBSScene scene = GetSafeCurrentScene())
        copiedFiltersName = QString::fromUtf8(obs_source_get_name(obs_scene_get_source(scene)));
}

void TVCBasic::ScenePasteFilters()
{
    TVC_UI_STEP("main/main-menu", "Scene Paste Filters", "Click");
    OBSScene scene = GetSafeCurrentScene();
    if (!scene)
        return;
    OBSSourceAutoRelease origin = obs_get_source_by_name(copiedFiltersName.toUtf8().constData());
    obs_source_t *target = obs_scene_get_source(scene);
    // Pasting onto the scene the filters came from is skipped, as it would double them.
    if (origin && origin.Get() != target)
        obs_source_copy_filters(target, origin);
}

void TVCBasic::OnMultiviewShowTriggered(bool checked)
{
    TVC_UI_STEP("main/main-frame", "Scene Multiview Show", "Click");
    setMultiviewFlag(false, checked);
}

void TVCBasic::OnMultiviewHideTriggered(bool checked)
{
    TVC_UI_STEP("main/main-frame", "Scene Multiview Hide", "Click");
    setMultiviewFlag(true, checked);
}

// Acts only when the scene's present state equals whenShown. For a hidden scene, Show passes
// false, which matches, and checked is stored; Hide passes true, which does not match, and nothing
// changes.
void TVCBasic::setMultiviewFlag(bool whenShown, bool checked)
{
    OBSScene scene = GetSafeCurrentScene();
    if (!scene)
        return;
    OBSDataAutoRelease settings = obs_source_get_private_settings(obs_scene_get_source(scene));
    // A scene whose flag was never set counts as shown.
    obs_data_set_default_bool(settings, "show_in_multiview", true);
    if (obs_data_get_bool(settings, "show_in_multiview") != whenShown)
        return;
    obs_data_set_bool(settings, "show_in_multiview", checked);
    RebuildMultiviewProjectors();
}

void TVCBasic::RenameSources(OBSSource source, QString newName, QString prevName)
{
    if (tvc_is_main_window_destroyed()) {
        tvc_warn(false, "main/main-menu", __FILE__, __LINE__, 1, "Invalid invoking in %s", "TVCBasic::RenameSources");
        return;
    }
    if (TVCSceneListView *panel = scenePanel()) {
        // Tiles are looked up under the old name, so this comes before renameData moves the
        // entries to the new one.
        for (TVCSceneItemView *tile : panel->FindItems(prevName))
            tile->SetName(newName);
        TVCSceneDataMgr::instance()->renameData(prevName, newName);
    }
    // The lookup uses the new name, because the source already carries it at this point.
    if (obs_sceneitem_t *bgmItem = GetCurrentSceneItemBySourceName(newName))
        RenameBgmSourceName(bgmItem, newName, prevName);
    SaveProject();
    const char *id = obs_source_get_id(source);
    // The source goes out as a plain number that identifies it; a receiver gets no reference with
    // it.
    emit sourceRenmame(qlonglong(source.Get()), QString::fromUtf8(id ? id : ""), newName, prevName);
    if (m_api)
        m_api->on_event(13);
}
