// The scene-collection file of the main window: its writer, its reader and the counter that keeps
// the studio from saving while a collection is half loaded.
#include "TVCBasic.h"
#include "TVCBeautyPlugin.h"
#include "TVCLaboratoryManage.h"

#include "CollectionFileReader.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyHelper.h"
#include "TVCBeautySourceSetting.h"
#include "TVCDrawPenView.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCSceneListView.h"
#include "TVCFrontendApi.h"
#include "app-state.h"
#include "file-helpers.h"
#include "global-config.h"
#include "obs-ext-capture.h"
#include "obs-ext-sources.h"
#include "platform-helpers.h"
#include "startup-state.h"
#include "qt-wrappers.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>

#include <util/config-file.h>
#include <util/platform.h>
#include <util/profiler.h>
#include <util/text-lookup.h>

#include <algorithm>
#include <utility>

namespace {

const char *kModule = "main/scene";
const char *kScenesFolder = "TalvoCast/basic/scenes/";

// The audio-channel keys of the file: the locale text of each name, on libobs output channels 1 to 6.
struct AudioChannel {
    // Both the key of the locale text and, as it stands, a key under which a file may hold the
    // device.
    const char *name;
    uint32_t channel;
};
const AudioChannel kAudioChannels[] = {
    {"DesktopAudioDevice1", 1}, {"DesktopAudioDevice2", 2}, {"AuxAudioDevice1", 3},
    {"AuxAudioDevice2", 4},     {"AuxAudioDevice3", 5},     {"AuxAudioDevice4", 6},
};

config_t *globalConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// The returned text belongs to the config and is valid only until the key is set again; null when
// there is no config or no value.
const char *globalString(const char *section, const char *key)
{
    config_t *config = globalConfig();
    return config ? config_get_string(config, section, key) : nullptr;
}

QByteArray localeText(const char *key)
{
    return TVCApplication::LocaleText(key).toUtf8();
}

// The texts every shipped locale gives each channel name, so that a file written under another
// language still finds its devices. The locale files are program data: read once for the data
// folder they are found in.
QHash<QByteArray, QList<QByteArray>> readShippedLocaleTexts(const std::string &index)
{
    QHash<QByteArray, QList<QByteArray>> found;
    config_t *locales = nullptr;
    // Without a readable index the table stays empty, and channels are then found by the current
    // locale's text or the fixed name only.
    if (config_open(&locales, index.c_str(), CONFIG_OPEN_EXISTING) != CONFIG_SUCCESS)
        return found;
    const size_t count = config_num_sections(locales);
    for (size_t i = 0; i < count; ++i) {
        // Each section of the index names one locale: a section en-US leads to locale/en-US.ini. A
        // locale whose file is missing is passed over.
        const std::string file = std::string("locale/") + config_get_section(locales, i) + ".ini";
        std::string path;
        if (!GetDataFilePath(file.c_str(), path))
            continue;
        lookup_t *lookup = text_lookup_create(path.c_str());
        if (!lookup)
            continue;
        for (const AudioChannel &channel : kAudioChannels) {
            const char *text = nullptr;
            QList<QByteArray> &list = found[QByteArray(channel.name)];
            // Languages that share a text add it once, and an empty text is left out because it
            // could not serve as a key. The list stores a copy, since the lookup that owns the
            // text is destroyed below.
            if (text_lookup_getstr(lookup, channel.name, &text) && text && *text && !list.contains(text))
                list.append(text);
        }
        text_lookup_destroy(lookup);
    }
    config_close(locales);
    return found;
}

// Every channel's texts in the shipped locales of the data folder found now.
const QHash<QByteArray, QList<QByteArray>> &shippedLocaleTexts()
{
    static std::string readFrom;
    static QHash<QByteArray, QList<QByteArray>> texts;
    static const QHash<QByteArray, QList<QByteArray>> none;
    std::string index;
    if (!GetDataFilePath("locale.ini", index))
        return none;
    // The files are read again only if the index is found under another path. When no index is
    // found, the empty table is returned and the cached one is left as it is.
    if (index != readFrom) {
        texts = readShippedLocaleTexts(index);
        readFrom = index;
    }
    return texts;
}

// The shipped texts, looked up at most once per collection load.
struct ShippedTexts {
    const QHash<QByteArray, QList<QByteArray>> *texts = nullptr;
    QList<QByteArray> of(const char *name)
    {
        // Filled on the first call only: a file whose channels are all found under the first two
        // keys never causes the locale files to be read.
        if (!texts)
            texts = &shippedLocaleTexts();
        return texts->value(QByteArray(name));
    }
};

// The key under which the file holds the channel's device: the current locale's text, the fixed
// name, then any shipped locale's text; null when there is none.
obs_data_t *channelData(obs_data_t *data, const char *name, ShippedTexts &shipped)
{
    // The order matters: Save writes under the current locale's text, so that key is the usual
    // hit. The object comes back with a reference that the caller must release.
    const QByteArray keys[] = {localeText(name), QByteArray(name)};
    for (const QByteArray &key : keys) {
        if (obs_data_t *device = obs_data_get_obj(data, key.constData()))
            return device;
    }
    for (const QByteArray &text : shipped.of(name)) {
        if (obs_data_t *device = obs_data_get_obj(data, text.constData()))
            return device;
    }
    return nullptr;
}

// Turns a path such as a/b/Main.json into Main. Without a slash, lastIndexOf gives -1 and the name
// is taken from position 0. The last five characters are cut unseen, so the path must end in
// .json.
QString fileBaseName(const char *file)
{
    QString name = QString::fromUtf8(file);
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.chop(5); // ".json"
    return name;
}


struct LoadContext {
    TVCBasic *main;
    // Holds references, so the sources marked for removal stay valid until the load has finished
    // and they are dealt with.
    std::vector<OBSSource> removals;
    // Since the last pass of the event loop; invalid before the first.
    QElapsedTimer sincePump;
};

// Often enough for the window to stay responsive, rarely enough to cost little beside the sources.
constexpr qint64 kPumpIntervalMs = 10;

void sourceLoaded(void *param, obs_source_t *source)
{
    auto *context = static_cast<LoadContext *>(param);
    // A type without a display name is not registered, which means that nothing can run this
    // source. Only sources flagged for it are removed; others of a missing type stay. The removal
    // waits until the loader is done with its sources.
    const char *id = obs_source_get_id(source);
    if ((obs_ext_source_get_flags(source) & OBS_EXT_SOURCE_FLAG_REMOVE_UNREGISTERED) && id && *id
        && !obs_source_get_display_name(id))
        context->removals.emplace_back(source);
    // A scene is handed to the main window as soon as it is loaded, so its entry exists before
    // LoadSceneOrder looks for it.
    if (obs_scene_from_source(source))
        context->main->AddScene(OBSSource(source));
}

// The events are handled after the first source, then every few milliseconds; in the start's
// load, whose window is not shown yet, only once the load has run that long.
void loadProgress(void *param)
{
    auto *context = static_cast<LoadContext *>(param);
    if (context->sincePump.isValid() && context->sincePump.elapsed() < kPumpIntervalMs)
        return;
    TVCBasic::PumpEventsWhileLoading();
    // Restarted after the events were handled, so their own duration does not count towards the
    // interval and loading always gets its turn.
    context->sincePump.start();
}

struct ChannelSources {
    OBSSource sources[6];
    // Save asks this to leave the channel devices out of the general source list, as they are
    // stored under keys of their own.
    bool holds(obs_source_t *source) const
    {
        return std::any_of(std::begin(sources), std::end(sources),
                           [source](const OBSSource &kept) { return kept.Get() == source; });
    }
};

// Sources with audio among the devices and the visible items of the scene, and how many of them
// are muted.
struct MuteCount {
    int counted = 0;
    int muted = 0;
    void add(obs_source_t *source)
    {
        // Sources without audio are not counted at all, so a picture or a text cannot keep the
        // scene from counting as muted.
        if (!source || !(obs_source_get_output_flags(source) & OBS_SOURCE_AUDIO))
            return;
        ++counted;
        if (obs_source_muted(source))
            ++muted;
    }
};

bool countVisibleItem(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    if (obs_sceneitem_visible(item))
        static_cast<MuteCount *>(param)->add(obs_sceneitem_get_source(item));
    return true;
}

} // namespace

TVCSceneListView *TVCBasic::scenePanel() const
{
    return ui ? ui->scenesFrame : nullptr;
}

void TVCBasic::Load(const char *folder, const char *file)
{
    profile_start("TVCBasic::Load");
    // The parts are joined as they are, so the folder must end with a slash.
    const std::string path = std::string(folder ? folder : "") + (file ? file : "") + ".json";
    // Saving is allowed when the counter is 0. It is held one lower during the load so that the
    // save of a new default scene can get through; loadCollection raises and lowers it evenly, and
    // the last step here restores the value found.
    --disableSaving;
    LoadSceneCollectionData(path.c_str());
    ++disableSaving;
    profile_end("TVCBasic::Load");
}

void TVCBasic::LoadSceneCollectionData(const char *file)
{
    // The load handles events while it runs, and one of them may ask for another collection. Such
    // a request is refused, not queued, because two loads would clear and fill the same scenes.
    if (collectionLoadRunning) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "a collection is loading, %s is not loaded",
                 GetFileNameFromPath(file).c_str());
        return;
    }
    collectionLoadRunning = true;
    {
        // Events processed meanwhile must not start the close either.
        BlockingCallScope blocking;
        loadCollection(file);
    }
    collectionLoadRunning = false;
    // The laboratory's face maker gives the loaded cameras their stored effect again.
    if (TVCLaboratoryManage::instance()->getLabUseState(TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT))
        TVCBeautyPlugin::enumCameraSources();
}

namespace {

// What the clearing queued runs before the load. The start's first load has nothing to clear:
// it runs the queued calls only and leaves the polish and layout requests of the widgets made
// so far (hidden windows among them) to the event loop, after the first show.
void flushAfterClear(bool firstLoad)
{
    if (firstLoad)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    else
        QCoreApplication::sendPostedEvents();
}

} // namespace

void TVCBasic::loadCollection(const char *file)
{
    // Lowered once for each load: in the default-scene branch of loadCollectionData or near the
    // end of loadScenesAndProjectors. A streamed attempt that returns false has not lowered it, so
    // the second attempt starts without raising it again.
    ++disableSaving;
    // The file is read on a worker while the old collection is cleared; with neither the file
    // nor its backup there, the default scene below clears it.
    CollectionFileReader::start(file);
    const std::string backup = std::string(file) + ".bak";
    bool cleared = false;
    // Clearing starts before the contents are known, which uses the time the worker needs to read.
    // The flag tells loadCollectionData not to clear a second time.
    if (os_file_exists(file) || os_file_exists(backup.c_str())) {
        ClearSceneData();
        flushAfterClear(startLoad);
        cleared = true;
    }
    CollectionFileReader::StreamedRead read = CollectionFileReader::takeStreamed(file);
    OBSDataAutoRelease data = read.data();
    if (loadCollectionData(file, data, &read, cleared)) {
        // Its parsed elements as well.
        auto parsed = std::make_shared<CollectionFileReader::StreamedRead>(std::move(read));
        QMetaObject::invokeMethod(
            this, [parsed]() mutable { parsed.reset(); }, Qt::QueuedConnection);
        return;
    }
    // An element of the file failed the reader that streams it: what was made of the file goes,
    // and the file is taken as libobs's reader takes it, or its backup.
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "collection %s taken whole", GetFileNameFromPath(file).c_str());
    ClearSceneData();
    flushAfterClear(startLoad);
    data = read.fallback();
    // With no streamed read, the sources come from the array in the data. False is returned only
    // on the streamed path, so this result needs no test.
    loadCollectionData(file, data, nullptr, true);
}

namespace {

// The streamed sources' data by index: the file's elements, then its groups.
struct StreamedSources {
    CollectionFileReader::StreamedRead *read;
    obs_data_array_t *groups;
    static obs_data_t *element(void *param, size_t index)
    {
        auto *sources = static_cast<StreamedSources *>(param);
        // With 3 elements and 2 groups, indexes 0 to 2 give the file's elements, 3 the first group
        // and 4 the second. Groups come last, as in the array built for a load that is not
        // streamed.
        const size_t elements = sources->read->elements();
        return index < elements ? sources->read->element(index)
                                : obs_data_array_item(sources->groups, index - elements);
    }
};

} // namespace

bool TVCBasic::loadCollectionData(const char *file, obs_data_t *data, CollectionFileReader::StreamedRead *read,
                                  bool cleared)
{
    const bool streamed = read && read->elements() > 0;
    OBSDataArrayAutoRelease sources = data ? obs_data_get_array(data, "sources") : nullptr;
    // Data without a single source, streamed or in the array, is treated like a missing file and
    // gets the default scene.
    if (!data || (!streamed && (!sources || obs_data_array_count(sources) == 0))) {
        // Lowered before SaveProject, which would otherwise turn the request away because of this
        // load's own count.
        --disableSaving;
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "No scene file found, creating default scene");
        CreateDefaultScene(true);
        SaveProject();
        // Presets are kept even if the file had no sources to load.
        OBSDataAutoRelease beauty = data ? obs_data_get_obj(data, "beauty_config") : nullptr;
        applyBeautyPresets(beauty);
        // A first start has no collection yet: the asked starts follow its default scene.
        RunCommandLineStarts();
        // The default scene counts as a finished load, so the caller makes no second attempt.
        return true;
    }

    // Reached when neither file was seen beforehand but data arrived all the same: the old
    // collection must go before anything of the new one is made.
    if (!cleared) {
        ClearSceneData();
        flushAfterClear(startLoad);
    }

    OBSDataAutoRelease modules = obs_data_get_obj(data, "modules");
    // The modules get their saved data before any source exists, and the same object again in
    // on_load once scenes and projectors are in place.
    if (m_api)
        m_api->on_preload(modules);

    OBSDataArrayAutoRelease sceneOrder = obs_data_get_array(data, "scene_order");
    OBSDataArrayAutoRelease groups = obs_data_get_array(data, "groups");
    OBSDataArrayAutoRelease transitions = obs_data_get_array(data, "transitions");
    OBSDataAutoRelease beauty = obs_data_get_obj(data, "beauty_config");
    // Copied, because the starting scene may replace both names below and loadScenesAndProjectors
    // may write current_scene back into the data.
    std::string sceneName = obs_data_get_string(data, "current_scene");
    std::string programSceneName = obs_data_get_string(data, "current_program_scene");
    const char *transitionName = obs_data_get_string(data, "current_transition");

    // A scene asked for at the start overrides the file. If the file names A and B is asked for,
    // studio mode keeps A in the preview and puts B in the program; otherwise both are B.
    const std::string &startingScene = startupOptions().startingScene;
    if (!startingScene.empty()) {
        programSceneName = startingScene;
        if (!studioMode)
            sceneName = startingScene;
    }

    // A missing key reads as 0, so both a missing and a zero duration become 300.
    int duration = static_cast<int>(obs_data_get_int(data, "transition_duration"));
    if (duration == 0)
        duration = 300;
    // ---- the transitions without properties first, then the saved ones; the cut
    // transition when the file names none.
    InitDefaultTransitions();
    if (TVCSceneListView *panel = scenePanel())
        panel->LoadTransitions(transitions, cutTransition, duration,
                               QString::fromUtf8(transitionName ? transitionName : ""));

    applyBeautyPresets(beauty);

    const char *defaultName = globalString("Basic", "SceneCollection");
    // A default only fills in for a missing key. A name saved as empty still comes back empty,
    // which the next test replaces with the configured one.
    obs_data_set_default_string(data, "name", defaultName ? defaultName : "");
    const char *name = obs_data_get_string(data, "name");
    if (!name || !*name)
        name = defaultName ? defaultName : "";
    if (config_t *config = globalConfig()) {
        config_set_string(config, "Basic", "SceneCollection", name);
        // From here on this is the file being saved: SaveProjectDeferred puts the scenes folder
        // before this base name and .json after it.
        config_set_string(config, "Basic", "SceneCollectionFile", fileBaseName(file).toUtf8().constData());
    }

    muteAllState.reset();
    bool fileHadMuteState = false;
    // Tells a saved false from a key that was never written; in the second case the state is
    // worked out from the loaded sources further down.
    if (obs_data_has_user_value(data, "all_muted")) {
        muteAllState = obs_data_get_bool(data, "all_muted");
        fileHadMuteState = true;
    }

    ShippedTexts shipped;
    for (const AudioChannel &channel : kAudioChannels) {
        OBSDataAutoRelease device = channelData(data, channel.name, shipped);
        if (!device)
            continue;
        // The devices are loaded ahead of the other sources. The output channel takes its own
        // reference, so the local one can be released at the end of each round. The flag marks the
        // source as an audio device.
        OBSSourceAutoRelease source = obs_load_source(device);
        if (!source)
            continue;
        obs_set_output_source(channel.channel, source);
        obs_ext_source_set_flags(source, obs_ext_source_get_flags(source) | OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE);
    }

    const size_t groupCount = obs_data_array_count(groups);
    // obs_load_sources takes one array, so the groups are appended to the sources. The streamed
    // path reaches them by index instead and leaves the arrays as they are.
    if (!streamed) {
        for (size_t i = 0; i < groupCount; ++i) {
            OBSDataAutoRelease group = obs_data_array_item(groups, i);
            obs_data_array_push_back(sources, group);
        }
    }
    loadingCollection = true;

    LoadContext context{this, {}, {}};
    // A running timer makes loadProgress wait out its interval before the first pass of events;
    // left invalid, it would let that pass happen after the first source.
    if (startLoad)
        context.sincePump.start();
    QElapsedTimer elapsed;
    elapsed.start();
    // Displays wait for the sources (a paint after the load creates them).
    obs_set_source_is_loading(true);
    if (streamed) {
        // The first sources are made while the later ones are still parsed.
        StreamedSources streamedSources{read, groups};
        if (!obs_ext_load_sources_streamed(read->elements() + groupCount, StreamedSources::element, &streamedSources,
                                           sourceLoaded, loadProgress, &context)) {
            // Both loading marks are taken back because the caller clears the scenes and starts
            // over. The saving counter stays raised for that second attempt.
            obs_set_source_is_loading(false);
            loadingCollection = false;
            return false;
        }
    } else {
        obs_load_sources(sources, sourceLoaded, loadProgress, &context);
    }
    obs_set_source_is_loading(false);
    const qint64 took = elapsed.elapsed();

    // Removed only now, when the loader no longer walks its sources. The name and type are logged
    // before the removal.
    for (const OBSSource &source : context.removals) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 2, "source %s of the missing type %s removed",
                 obs_source_get_name(source), obs_source_get_id(source));
        obs_source_remove(source);
    }

    // Whole seconds, but at least one: 400 ms is logged as 1, 2900 ms as 2.
    const unsigned seconds = std::max<unsigned>(1, static_cast<unsigned>(took / 1000));
    const std::string fileName = GetFileNameFromPath(file);
    const std::string secondsText = std::to_string(seconds) + " seconds";
    tvc_logex(false, TVC_LOG_INFO, kModule, __FILE__, __LINE__,
              {{"load_scene_collection", secondsText.c_str()}, {"collection_name", fileName.c_str()}}, 2,
              "obs_load_sources take %u seconds for %s", seconds, fileName.c_str());

    // Runs after the sources, since the order can only be applied to scenes that already have an
    // entry.
    if (sceneOrder)
        LoadSceneOrder(sceneOrder, file);

    bool muted = false;
    if (fileHadMuteState) {
        // A saved state is taken as it is, even if the sources' own mute settings differ from it.
        muted = *muteAllState;
    } else {
        // Without a saved state, everything counts as muted if at least one source with audio was
        // found and all of them are muted: 3 of 3 gives true, 2 of 3 false, and 0 of 0 false as
        // well. The device channels are counted along with the visible items.
        MuteCount count;
        for (const AudioChannel &channel : kAudioChannels) {
            OBSSourceAutoRelease device = obs_get_output_source(channel.channel);
            count.add(device);
        }
        // An unknown scene name gives null here, and then only the devices are counted.
        OBSSourceAutoRelease current = obs_get_source_by_name(sceneName.c_str());
        if (obs_scene_t *scene = obs_scene_from_source(current))
            obs_scene_enum_items(scene, countVisibleItem, &count);
        muted = count.counted > 0 && count.muted == count.counted;
        obs_data_set_bool(data, "all_muted", muted);
    }
    UpdateMuteAllState(muted);

    loadScenesAndProjectors(sceneName.c_str(), data, programSceneName.c_str(), sceneOrder.Get(),
                            sources.Get(), groups.Get(), modules.Get());
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "load method complect.");
    // The parsed file (all but the settings the sources keep) is freed when the event loop runs
    // again, not before the load returns.
    QMetaObject::invokeMethod(
        this, [parsed = OBSData(data)]() mutable { parsed = nullptr; }, Qt::QueuedConnection);
    return true;
}

void TVCBasic::loadScenesAndProjectors(const char *sceneName, obs_data_t *data, const char *programSceneName,
                                       obs_data_array_t *, obs_data_array_t *, obs_data_array_t *,
                                       obs_data_t *modules)
{
    std::string currentName = sceneName ? sceneName : "";
    std::string programName = programSceneName ? programSceneName : "";
    OBSSourceAutoRelease current;
    OBSSourceAutoRelease program;
    // Runs twice at most. If a starting scene was asked for and either name finds no source, both
    // names are read from the data again and the option is cleared, so the second pass ends at the
    // break above the retry.
    for (;;) {
        current = nullptr;
        if (!currentName.empty()) {
            current = obs_get_source_by_name(currentName.c_str());
        } else {
            // Without a saved name the first scene of the list is taken, and its name is written
            // to the data so that a second pass reads it from there.
            const QByteArray first = TVCSceneDataMgr::instance()->getFirstSceneName().toUtf8();
            if (!first.isEmpty()) {
                obs_data_set_string(data, "current_scene", first.constData());
                current = obs_get_source_by_name(first.constData());
            }
        }
        program = obs_get_source_by_name(programName.c_str());

        std::string &startingScene = startupOptions().startingScene;
        if (startingScene.empty()) {
            // A program scene that no longer exists falls back to the current scene. It takes a
            // reference of its own, because both variables release theirs.
            if (!program)
                program = obs_source_get_ref(current);
            break;
        }
        if (current && program)
            break;
        currentName = obs_data_get_string(data, "current_scene");
        programName = obs_data_get_string(data, "current_program_scene");
        startingScene.clear();
    }

    sceneLoading = true;
    SetCurrentScene(current, true);
    sceneLoading = false;
    // ---- the saved program scene goes to the program
    if (IsPreviewProgramMode() && program)
        TransitionToScene(OBSSource(program.Get()), true);

    if (config_t *config = globalConfig()) {
        OBSDataArrayAutoRelease projectors = obs_data_get_array(data, "saved_projectors");
        // Saved projectors are reopened only if the setting asks for it. Their windows may cover
        // the main window, which is therefore activated afterwards.
        if (config_get_bool(config, "BasicWindow", "SaveProjectors") && projectors) {
            ReadProjectorData(projectors);
            ReopenProjectors();
            activateWindow();
        }
    }

    if (TVCBasicPreview *preview = ui ? ui->preview : nullptr) {
        // The user's choice is kept apart from the lock in force, so that Save writes the choice
        // and not a lock the draw pen's bar put on.
        const bool userLocked = obs_data_get_bool(data, "preview_locked");
        preview->SetUserLocked(userLocked);
        // The draw pen's bar, while it shows, keeps the preview locked.
        preview->SetLocked(userLocked || (drawPenView && drawPenView->isVisible()));
        const bool fixedScaling = obs_data_get_bool(data, "scaling_enabled");
        // Level and offset are taken over only for a fixed scaling, and before it is switched on,
        // so the switch finds them set.
        if (fixedScaling) {
            preview->SetScalingLevel(static_cast<int>(obs_data_get_int(data, "scaling_level")));
            preview->SetScrollingOffset(static_cast<float>(obs_data_get_double(data, "scaling_off_x")),
                                        static_cast<float>(obs_data_get_double(data, "scaling_off_y")));
        }
        preview->SetFixedScaling(fixedScaling);
    }

    // Called once the scenes, the projectors and the preview are set up, so modules find the
    // collection in place.
    if (m_api)
        m_api->on_load(modules);

    RunCommandLineStarts();

    // Undoes the increment made in loadCollection. It comes before the events, so a save requested
    // by one of their listeners is not refused on account of this load.
    --disableSaving;
    if (m_api) {
        m_api->on_event(8);
        m_api->on_event(28);
    }
    addLoadedTypeCounts();
    loadingCollection = false;
    // Reads and clears the mark in one step, so however often the count changed, the timer is
    // started once.
    if (std::exchange(sourceCountChanged, false))
        sourceCountTimer.start();
    if (TVCSceneListView *panel = scenePanel())
        panel->PlaceTiles(false);
    // Attached at the end, when the current scene, the lock and the scaling are all set.
    AttachPreviewDrawCallback();
}

void TVCBasic::LoadSceneOrder(obs_data_array_t *order, const char *)
{
    TVCSceneDataMgr *registry = TVCSceneDataMgr::instance();
    // Works on the list as it was at the start; the registry is not touched until the new order is
    // complete.
    const TVCSceneDataMgr::SceneList entries = registry->getDataList(QString());
    TVCSceneDataMgr::SceneList collected;
    const size_t count = obs_data_array_count(order);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease item = obs_data_array_item(order, i);
        const QString name = QString::fromUtf8(obs_data_get_string(item, "name"));
        // A name in the file without a scene in the list is passed over.
        for (const auto &entry : entries) {
            if (entry.first == name) {
                collected.append(entry);
                break;
            }
        }
    }
    // Applied only if the new list is as long as the registry's. With 3 scenes and an order naming
    // 2 of them, setting it would drop the third, so the existing order stays.
    if (!collected.isEmpty() && collected.size() == registry->getSceneCount(QString()))
        registry->setDataList(collected, QString());
}

void TVCBasic::applyBeautyPresets(obs_data_t *beautyConfig)
{
    // The user's own folder is read in any case; the collection's presets are added after it.
    TVCBeautyHelper::LoadBeautyConfig(TVCBeautyHelper::GetUserBeautyDir());
    if (!beautyConfig)
        return;
    OBSDataArrayAutoRelease presets = obs_data_get_array(beautyConfig, "custom_beauty_config");
    LoadBeautyPresets(presets);
}

void TVCBasic::LoadBeautyPresets(obs_data_array_t *presets)
{
    // A null array counts as 0 entries, so a collection without custom presets needs no test of
    // its own.
    const size_t count = obs_data_array_count(presets);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease record = obs_data_array_item(presets, i);
        BeautyConfig preset;
        // A record that cannot be read is skipped, and the others are still added under their
        // filter id.
        if (TVCBeautySourceSetting::ReadPresetRecord(record, preset))
            TVCBeautyDataMgr::instance()->AddPresetConfig(preset.filterId, preset);
    }
}

void TVCBasic::ReadProjectorData(obs_data_array_t *projectors)
{
    // Records of an earlier collection must go first, or ReopenProjectors would open them again.
    projectorRecords.clear();
    const size_t count = obs_data_array_count(projectors);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease item = obs_data_array_item(projectors, i);
        ProjectorRecord record;
        record.monitor = static_cast<int>(obs_data_get_int(item, "monitor"));
        record.type = static_cast<int>(obs_data_get_int(item, "type"));
        record.geometry = obs_data_get_string(item, "geometry");
        record.name = obs_data_get_string(item, "name");
        projectorRecords.push_back(record);
    }
}

void TVCBasic::RunCommandLineStarts()
{
    StartupOptions &options = startupOptions();
    // Each request is cleared once it is taken, so loading another collection later does not start
    // anything again. The starts are queued by slot name and run from the event loop.
    options.startingScene.clear();
    if (options.startStreaming) {
        tvc_info(false, "main/output", __FILE__, __LINE__, 0, "Starting stream due to command line parameter");
        QMetaObject::invokeMethod(this, "StartStreaming", Qt::QueuedConnection);
        options.startStreaming = false;
    }
    if (options.startRecording) {
        tvc_info(false, "main/output", __FILE__, __LINE__, 0, "Starting recording due to command line parameter");
        QMetaObject::invokeMethod(this, "StartRecording", Qt::QueuedConnection);
        options.startRecording = false;
    }
    if (options.startReplayBuffer) {
        QMetaObject::invokeMethod(this, "StartReplayBuffer", Qt::QueuedConnection);
        options.startReplayBuffer = false;
    }
}

bool TVCBasic::Save(const char *file)
{
    OBSSourceAutoRelease scene = GetCurrentScene();
    // ---- in studio mode the program has its own scene
    OBSSourceAutoRelease programScene = IsPreviewProgramMode() ? GetProgramSource() : nullptr;
    // Outside studio mode, or without a program scene, the current scene is saved under both
    // names. The extra reference balances the second release.
    if (!programScene)
        programScene = obs_source_get_ref(scene);

    OBSDataArrayAutoRelease sceneOrder = obs_data_array_create();
    for (const auto &entry : TVCSceneDataMgr::instance()->getDataList(QString())) {
        auto *tile = qobject_cast<TVCSceneItemView *>(entry.second);
        const OBSSource tileScene = tile ? tile->GetScene() : OBSSource();
        // Entries without a scene, or whose scene has been removed, are left out of the order.
        if (!tileScene || obs_source_removed(tileScene))
            continue;
        OBSDataAutoRelease item = obs_data_create();
        obs_data_set_string(item, "name", entry.first.toUtf8().constData());
        obs_data_array_push_back(sceneOrder, item);
    }

    OBSDataArrayAutoRelease noTransitions = obs_data_array_create();
    TVCSceneListView *panel = scenePanel();
    // The named variable keeps the panel's array alive, because only a plain pointer to it is used
    // from here on. Without a panel the empty array takes its place, so the key is written either
    // way.
    const OBSDataArray savedTransitions = panel ? panel->GetTransitionSaveArray() : OBSDataArray();
    obs_data_array_t *transitions = savedTransitions ? savedTransitions.Get() : noTransitions.Get();

    OBSDataArrayAutoRelease projectors = obs_data_array_create();
    SaveProjectors(projectors);

    OBSDataAutoRelease beauty = obs_data_create();
    OBSDataArrayAutoRelease custom = obs_data_array_create();
    for (const auto &preset : TVCBeautyDataMgr::instance()->GetCustomPresetList()) {
        OBSDataAutoRelease record = TVCBeautySourceSetting::MakePresetRecord(preset.second);
        obs_data_array_push_back(custom, record);
    }
    obs_data_set_array(beauty, "custom_beauty_config", custom);

    // The collection object, as BuildCollectionData makes it.
    OBSDataAutoRelease data = obs_data_create();
    ChannelSources channels;
    for (const AudioChannel &channel : kAudioChannels) {
        OBSSourceAutoRelease source = obs_get_output_source(channel.channel);
        if (!source)
            continue;
        // Channels count from 1 and the slots from 0, so channel 1 goes to slot 0. The slot keeps
        // a reference until the save ends.
        channels.sources[channel.channel - 1] = source.Get();
        OBSDataAutoRelease saved = obs_save_source(source);
        // The key is in the current language. After a change of language, channelData still finds
        // it among the shipped texts.
        obs_data_set_obj(data, localeText(channel.name).constData(), saved);
    }
    // Groups are left out because they get an array of their own, and channel devices because they
    // were stored above; either would otherwise be loaded twice. The filter captures nothing, as
    // it is passed as a plain function, and gets the channels through its parameter.
    OBSDataArrayAutoRelease savedSources = obs_ext_save_sources_filtered(
        [](void *param, obs_source_t *source) {
            return !obs_source_is_group(source) && !static_cast<ChannelSources *>(param)->holds(source);
        },
        &channels);
    OBSDataArrayAutoRelease savedGroups =
        obs_ext_save_sources_filtered([](void *, obs_source_t *source) { return obs_source_is_group(source); },
                                      nullptr);
    const char *collectionName = globalString("Basic", "SceneCollection");
    obs_data_set_string(data, "current_scene", obs_source_get_name(scene));
    obs_data_set_string(data, "current_program_scene", obs_source_get_name(programScene));
    obs_data_set_array(data, "scene_order", sceneOrder);
    obs_data_set_string(data, "name", collectionName ? collectionName : "");
    obs_data_set_array(data, "sources", savedSources);
    obs_data_set_array(data, "groups", savedGroups);
    obs_data_set_array(data, "transitions", transitions);
    obs_data_set_array(data, "saved_projectors", projectors);
    obs_data_set_obj(data, "beauty_config", beauty);
    // Without a panel, the same 300 is written that the load puts in for a missing duration.
    obs_data_set_int(data, "transition_duration", panel ? panel->GetTransitionDuration() : 300);
    const QByteArray currentTransition = panel ? panel->GetCurrentTransitionName().toUtf8() : QByteArray();
    // Left out rather than written empty; the load then sees no name and takes the cut transition.
    if (!currentTransition.isEmpty())
        obs_data_set_string(data, "current_transition", currentTransition.constData());

    const TVCBasicPreview *preview = ui ? ui->preview : nullptr;
    // The user's own lock, not the one in force: a lock due to the draw pen's bar must not come
    // back with the collection.
    obs_data_set_bool(data, "preview_locked", preview && preview->UserLocked());
    obs_data_set_bool(data, "scaling_enabled", preview && preview->IsFixedScaling());
    obs_data_set_int(data, "scaling_level", preview ? preview->GetScalingLevel() : 0);
    obs_data_set_double(data, "scaling_off_x", preview ? preview->GetScrollX() : 0.0);
    obs_data_set_double(data, "scaling_off_y", preview ? preview->GetScrollY() : 0.0);
    obs_data_set_bool(data, "all_muted", muteAllState.value_or(false));

    if (m_api) {
        OBSDataAutoRelease modules = obs_data_create();
        // The modules fill the object they are given; it is handed to them again on the next load.
        m_api->on_save(modules);
        obs_data_set_obj(data, "modules", modules);
    }

    // The previous file becomes the backup the reader falls back to; both steps replace their
    // target whole or not at all.
    const QString path = QString::fromUtf8(file);
    const QString backup = path + QStringLiteral(".bak");
    // The text belongs to the data object, which must stay alive until the file is written.
    const char *json = obs_data_get_json(data);
    QString error;
    // Each step runs only if the one before it succeeded. A failed backup therefore stops the
    // save, and the existing file stays as it is. On the first save there is no file yet and so
    // nothing to back up.
    bool saved = QDir().mkpath(QFileInfo(path).absolutePath());
    if (saved && QFileInfo::exists(path))
        saved = tvc_safe_copy(path, backup, &error);
    if (saved)
        saved = tvc_safe_save(path, QByteArray(json ? json : ""), &error);
    if (!saved)
        tvc_error(false, kModule, __FILE__, __LINE__, 1, "Could not save scene data to %s",
                  GetFileNameFromPath(file).c_str());
    return saved;
}

void TVCBasic::SaveProject()
{
    // A request made while saving is disabled is dropped, not remembered; DeferSaveEnd makes a
    // request of its own when the counter returns to 0.
    if (savingDisabled())
        return;
    saveRequested = true;
    // Queued, so that many changes cost one write: after three requests in a row the first queued
    // call saves and clears the mark, and the other two find nothing to do.
    QMetaObject::invokeMethod(this, "SaveProjectDeferred", Qt::QueuedConnection);
}

void TVCBasic::SaveProjectImmediately()
{
    if (savingDisabled())
        return;
    saveRequested = true;
    // Writes before it returns. Calls queued earlier then find the mark cleared and do nothing.
    SaveProjectDeferred();
}

void TVCBasic::SaveProjectDeferred()
{
    // Tested again, since saving may have been disabled after the call was queued. The mark then
    // stays set, so the next call that gets through still writes.
    if (savingDisabled() || !saveRequested)
        return;
    // Cleared before the write, so a request that arrives during it is not lost.
    saveRequested = false;
    const char *file = globalString("Basic", "SceneCollectionFile");
    if (!file)
        return;
    char folder[512];
    // A length of 0 or less means that no folder could be built, and nothing is written.
    if (GetConfigPath(folder, sizeof(folder), kScenesFolder) <= 0)
        return;
    const std::string path = std::string(folder) + file + ".json";
    if (Save(path.c_str())) {
        // A success arms the message again, so a later failure is shown anew.
        saveFailureShown = false;
        return;
    }
    // The write stays pending: the next request writes again, and the user hears once.
    saveRequested = true;
    reportSaveFailure(path.c_str());
}

void TVCBasic::reportSaveFailure(const char *file)
{
    // One message covers a run of failures, and none appears while the program is closing.
    if (saveFailureShown || tvc_get_app_exiting())
        return;
    saveFailureShown = true;
    const QString text = TVCApplication::LocaleText("Basic.SceneCollection.SaveFailed.Text")
                             .arg(QDir::toNativeSeparators(QString::fromUtf8(file)));
    auto *view = new TVCAlertView(this, TVCAlertView::Warning, TVCApplication::LocaleText("Basic.SceneCollection.SaveFailed.Title"),
                                  text, QString(), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    view->setObjectName(QStringLiteral("collectionSaveFailedView"));
    // The message is shown without waiting for an answer, so it has to free itself when the user
    // closes it.
    view->setAttribute(Qt::WA_DeleteOnClose, true);
    saveFailureView = view;
    view->show();
}

// Begin and end must come in pairs and may nest. The depth counts only these pairs, while
// disableSaving also counts the loads, so an end cannot take back a count that a load put there.
void TVCBasic::DeferSaveBegin()
{
    __atomic_add_fetch(&deferSaveDepth, 1, __ATOMIC_SEQ_CST);
    __atomic_add_fetch(&disableSaving, 1, __ATOMIC_SEQ_CST);
}

void TVCBasic::DeferSaveEnd()
{
    // A failed exchange writes the current depth back into the variable, and the test runs again
    // on that value. If two ends meet at depth 1, one brings it to 0 and the other then sees 0 and
    // is refused.
    int depth = __atomic_load_n(&deferSaveDepth, __ATOMIC_SEQ_CST);
    do {
        if (depth <= 0) {
            // Lowering the counter below its rest would keep saving off for the whole run.
            tvc_warn(false, kModule, __FILE__, __LINE__, 0, "DeferSaveEnd without DeferSaveBegin refused");
            return;
        }
    } while (!__atomic_compare_exchange_n(&deferSaveDepth, &depth, depth - 1, false, __ATOMIC_SEQ_CST,
                                          __ATOMIC_SEQ_CST));
    // The call gives the value before the subtraction: 1 means that nothing holds saving off any
    // more, and one save covers all that was deferred. An inner end sees 2 or more and leaves the
    // save to the last one.
    if (__atomic_fetch_sub(&disableSaving, 1, __ATOMIC_SEQ_CST) == 1)
        SaveProject();
}
