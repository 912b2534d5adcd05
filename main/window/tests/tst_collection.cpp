// The scene-collection file under real libobs: what survives a save and a load, how saves are
// coalesced and deferred, what a damaged, empty or unwritable file does, devices across a change
// of language, and the start actions of the command line.
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "CollectionFileReader.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBeautyDataMgr.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneItemView.h"
#include "TVCStudioAPI.h"
#include "obs-ext-sources.h"
#include "program-entry.h"
#include "qt-wrappers.h"
#include "user-dirs.h"

#include <obs.hpp>
#include <util/config-file.h>
#include <util/text-lookup.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The tests place their window as the application's.
class TVCAppTestAccess {
public:
    // Tiles read the mode and the program scene through the application's window. A test that sets
    // it puts null back before it ends, so that later tests do not depend on it.
    static void setMainWindow(TVCBasic *main) { static_cast<TVCApp *>(qApp)->mainWindow = main; }
};

namespace {

// The module is opened by its full path, so the tests need a Debian-style 64-bit installation of
// OBS. It brings "color_source_v3" and "image_source", which the fixtures are made of.
const char *kImageModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
const char *kImageData = "/usr/share/obs/obs-plugins/image-source";

// A main window whose output slots only record that they were invoked.
class RecordingBasic : public TVCBasic {
    Q_OBJECT

public:
    // The names stand in the order in which the slots ran, which is what the command-line test
    // compares. init() empties the list before each test and each data row.
    QStringList invoked;

public slots:
    void StartStreaming() { invoked << QStringLiteral("StartStreaming"); }
    void StartRecording() { invoked << QStringLiteral("StartRecording"); }
    void StartReplayBuffer() { invoked << QStringLiteral("StartReplayBuffer"); }
};

// Counts the files that appear whole under one name in a folder: a safe save links its unnamed
// temporary file in as the name, or renames a named one onto it.
class WriteCounter {
public:
    WriteCounter(const QString &folder, const QString &name) : m_name(name.toUtf8())
    {
        // Without the non-blocking flag, the read in count() would wait for the next event instead
        // of returning once the queue is empty.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Counting starts with this watch. A save still queued from earlier would be counted too,
        // so tests run the event loop once before they make a counter.
        inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CREATE);
    }
    ~WriteCounter() { ::close(m_fd); }
    // Takes what the kernel has queued since the last call and returns the total since
    // construction, not the increase. A test therefore waits for 1, then for 2, on the same
    // counter.
    int count()
    {
        // The bytes are read as inotify_event structs, so the buffer needs the alignment of that
        // struct and not that of char.
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *p = buffer; p < buffer + got;) {
                auto *event = reinterpret_cast<inotify_event *>(p);
                // An event about the folder itself has no name and a length of 0. A name is padded
                // with zero bytes, and the comparison stops at the first of them.
                if (event->len && m_name == event->name)
                    ++m_count;
                // Records differ in size: the fixed header is followed by len bytes of name with
                // its padding, so the step has to add both.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return m_count;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
    int m_count = 0;
};

// libobs reads the colour as alpha, blue, green, red from the high byte down: 0xff0000ff is opaque
// red, 0xffff0000 opaque blue. The caller owns the returned reference; a scene that the source is
// added to takes its own.
OBSSourceAutoRelease colour(const char *name, uint32_t rgba)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "color", rgba);
    return obs_source_create("color_source_v3", name, settings, nullptr);
}

// A file that cannot be opened or parsed gives an empty object, so the checks that follow fail on
// the absent values.
QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed, but its body runs
// on. The file is closed when the helper ends, so its text is complete before a load reads it.
void writeJson(const QString &path, const QJsonObject &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(object).toJson());
}

// The names stay in the order of the file, since that order is what the tests check. sourceNames()
// sorts instead, because the order in which sources are written is not under test.
QStringList sceneOrder(const QJsonObject &collection)
{
    QStringList names;
    for (const QJsonValue &entry : collection.value("scene_order").toArray())
        names << entry.toObject().value("name").toString();
    return names;
}

QStringList sourceNames(const QJsonObject &collection)
{
    QStringList names;
    for (const QJsonValue &entry : collection.value("sources").toArray())
        names << entry.toObject().value("name").toString();
    names.sort();
    return names;
}

// A null scene gives an empty string: libobs returns null for its name, and Qt turns that into a
// null QString. Tests rely on this to see that there is no current scene.
QString sceneName(obs_source_t *scene)
{
    return QString::fromUtf8(obs_source_get_name(scene));
}

// The sorted names of the scene's own items, or an empty list when no scene has the name.
// Comparing with a list of names thus also checks that the scene exists.
QStringList itemNames(const char *sceneName)
{
    QStringList names;
    OBSSourceAutoRelease source = obs_get_source_by_name(sceneName);
    obs_scene_t *scene = obs_scene_from_source(source);
    if (!scene)
        return names;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
            return true;
        },
        &names);
    names.sort();
    return names;
}

// The first difference between two data, item by item in their order, or empty when equal.
QString dataDifference(obs_data_t *a, obs_data_t *b, const QString &at = QStringLiteral("/"));

// Calls dataDifference() for each pair of elements, which calls back here for nested arrays; hence
// the declaration ahead of both. The path grows on the way down: "/sources" becomes
// "/sources[1]/", and a difference in that element's name is reported as "/sources[1]/name".
QString arrayDifference(obs_data_array_t *a, obs_data_array_t *b, const QString &at)
{
    const size_t count = obs_data_array_count(a);
    if (count != obs_data_array_count(b))
        return at + QStringLiteral(": %1 against %2 entries").arg(count).arg(obs_data_array_count(b));
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease left = obs_data_array_item(a, i);
        OBSDataAutoRelease right = obs_data_array_item(b, i);
        const QString difference = dataDifference(left, right, at + QStringLiteral("[%1]/").arg(i));
        if (!difference.isEmpty())
            return difference;
    }
    return {};
}

// Walks both data in step, so two that hold the same items in another order count as different.
// Two null pointers are equal, which is the result when both readers refuse a file; one null alone
// is a difference.
QString dataDifference(obs_data_t *a, obs_data_t *b, const QString &at)
{
    if (!a || !b)
        return a == b ? QString() : at + QStringLiteral(": only one side has data");
    obs_data_item_t *left = obs_data_first(a);
    obs_data_item_t *right = obs_data_first(b);
    QString difference;
    for (; left && right && difference.isEmpty(); obs_data_item_next(&left), obs_data_item_next(&right)) {
        const QString name = at + QString::fromUtf8(obs_data_item_get_name(left));
        const obs_data_type type = obs_data_item_gettype(left);
        // Name and type are settled before any value is read, so the branches below can use the
        // getter for the left item's type on both sides.
        if (strcmp(obs_data_item_get_name(left), obs_data_item_get_name(right)) != 0 || type != obs_data_item_gettype(right)) {
            difference = name + QStringLiteral(": against ") + QString::fromUtf8(obs_data_item_get_name(right));
        } else if (type == OBS_DATA_NUMBER) {
            // Integers and reads of reals are kept apart, so 1 and 1.0 differ. Integers are
            // compared as 64-bit values, because as doubles 9223372036854775807 and
            // 9223372036854775806 would be the same number.
            const obs_data_number_type kind = obs_data_item_numtype(left);
            // Reals bit for bit: -0.0 is not 0.0 here.
            const double l = obs_data_item_get_double(left);
            const double r = obs_data_item_get_double(right);
            if (kind != obs_data_item_numtype(right)
                || (kind == OBS_DATA_NUM_INT ? obs_data_item_get_int(left) != obs_data_item_get_int(right)
                                             : std::memcmp(&l, &r, sizeof l) != 0))
                difference = name + QStringLiteral(": numbers differ");
        } else if (type == OBS_DATA_STRING) {
            if (strcmp(obs_data_item_get_string(left), obs_data_item_get_string(right)) != 0)
                difference = name + QStringLiteral(": strings differ");
        } else if (type == OBS_DATA_BOOLEAN) {
            if (obs_data_item_get_bool(left) != obs_data_item_get_bool(right))
                difference = name + QStringLiteral(": booleans differ");
        } else if (type == OBS_DATA_OBJECT) {
            OBSDataAutoRelease l = obs_data_item_get_obj(left);
            OBSDataAutoRelease r = obs_data_item_get_obj(right);
            difference = dataDifference(l, r, name + QLatin1Char('/'));
        } else if (type == OBS_DATA_ARRAY) {
            OBSDataArrayAutoRelease l = obs_data_item_get_array(left);
            OBSDataArrayAutoRelease r = obs_data_item_get_array(right);
            difference = arrayDifference(l, r, name);
        }
    }
    // The loop also stops at the first difference, with items left on both sides. Leftovers
    // therefore mean a longer side only while no difference has been found.
    if (difference.isEmpty() && (left || right))
        difference = at + QStringLiteral(": one side has more items");
    // obs_data_item_next gives back the reference of each item it leaves. After an early stop the
    // two iterators still hold one each, which has to be released here.
    obs_data_item_release(&left);
    obs_data_item_release(&right);
    return difference;
}

// The collection's text with members added into its sources element at index, each element
// written as it stands.
QByteArray withMembers(const QJsonObject &collection, int index, const QByteArray &members)
{
    // The text is put together by hand because a QJsonObject can hold neither a number written as
    // 01 nor the same key twice, and those are what the callers want in the file.
    QJsonObject rest = collection;
    const QJsonArray sources = rest.take("sources").toArray();
    QByteArray elements;
    for (int i = 0; i < sources.size(); ++i) {
        QByteArray element = QJsonDocument(sources.at(i).toObject()).toJson(QJsonDocument::Compact);
        // Position 1 is just behind the opening brace: {"id":"x"} with "bad":01 becomes
        // {"bad":01,"id":"x"}. The comma that follows the members means that the element must
        // already have one of its own.
        if (i == index)
            element.insert(1, members + ',');
        elements += (i ? "," : "") + element;
    }
    QByteArray text = QJsonDocument(rest).toJson(QJsonDocument::Compact);
    // The sources go in front of everything else in the file. The comma behind the array needs at
    // least one other member in the collection, which the fixture has.
    text.insert(1, "\"sources\":[" + elements + "],");
    return text;
}

const char *const kTransitionKind = "tvc_collection_transition";

void registerTransition()
{
    // The type is registered once per process, however many tests or data rows ask for it.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    obs_source_info info = {};
    info.id = kTransitionKind;
    info.type = OBS_SOURCE_TYPE_TRANSITION;
    info.output_flags = OBS_SOURCE_VIDEO;
    info.get_name = [](void *) { return "Test transition"; };
    // The type has no state of its own; the source pointer serves as a data pointer that is not
    // null.
    info.create = [](obs_data_t *, obs_source_t *source) { return static_cast<void *>(source); };
    info.destroy = [](void *) {};
    info.video_render = [](void *, gs_effect_t *) {};
    info.audio_render = [](void *, uint64_t *, obs_source_audio_mix *, uint32_t, size_t, size_t) { return false; };
    obs_register_source(&info);
}

// Every source of that name, of any kind, that libobs still holds: removed ones too unless onlyLive.
int sourcesNamed(const char *name, bool onlyLive = false)
{
    // Telling removed sources from live ones lets a test check two moments: a source is marked as
    // removed at once, but libobs may destroy it later on another thread. Until then it is counted
    // here unless onlyLive is set.
    struct Count {
        const char *name;
        bool onlyLive;
        int found = 0;
    } count{name, onlyLive};
    obs_enum_all_sources(
        [](void *param, obs_source_t *source) {
            auto *c = static_cast<Count *>(param);
            // The condition adds 0 or 1. With onlyLive, a source of the right name counts only
            // while it is not marked as removed.
            c->found += std::strcmp(obs_source_get_name(source), c->name) == 0
                        && !(c->onlyLive && obs_source_removed(source));
            return true;
        },
        &count);
    return count.found;
}

// Writes the bytes as they are, for texts that no JSON class would produce. The folder is not
// created here; initTestCase() has made it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The plug-in data a frontend plug-in keeps in the collection: what it last loaded, saved back.
struct ModuleData {
    // A test puts here what has to happen in the middle of the next load. The hook runs in the
    // preload callback, when the load has begun.
    std::function<void()> preloadHook;
    int preloaded = 0;
    int loaded = 0;
    // -1 stands for no value loaded, so it cannot be mistaken for the 7 that the fixture stores.
    long long value = -1;
};

// One callback serves both directions, told apart by the flag. A save stores the value under the
// plug-in's own key, a load reads it back: the 7 of the fixture travels through here into the next
// file. A collection without the key gives -1.
void moduleSave(obs_data_t *data, bool saving, void *param)
{
    auto *module = static_cast<ModuleData *>(param);
    if (saving) {
        OBSDataAutoRelease own = obs_data_create();
        obs_data_set_int(own, "value", module->value);
        obs_data_set_obj(data, "tvc_test_module", own);
        return;
    }
    ++module->loaded;
    OBSDataAutoRelease own = obs_data_get_obj(data, "tvc_test_module");
    module->value = own ? obs_data_get_int(own, "value") : -1;
}

void modulePreload(obs_data_t *, bool, void *param)
{
    auto *module = static_cast<ModuleData *>(param);
    ++module->preloaded;
    // Once: the hook goes before it runs.
    std::function<void()> hook = std::move(module->preloadHook);
    // A moved-from std::function may be in any valid state, so it is emptied explicitly. A load
    // that the hook itself sets off then finds no hook to run.
    module->preloadHook = nullptr;
    if (hook)
        hook();
}

} // namespace

class tst_collection : public QObject {
    Q_OBJECT

    RecordingBasic *main = nullptr;
    // The save and preload callbacks are registered with the address of this member, so it is
    // reset by assignment in init() and has to live as long as the window.
    ModuleData module;
    QList<int> seenEvents;
    QList<int> callbackOrder;

    static QString scenesFolder() { return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/basic/scenes/"); }
    static QString scenesPath(const QString &name) { return scenesFolder() + name + QStringLiteral(".json"); }

    // Chooses the file that SaveProject() and its kin write to. A load also stores its own file
    // here, so a test that wants its saves elsewhere calls this after the load. Save() with a path
    // does not need it.
    void useCollectionFile(const char *name)
    {
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile", name);
        config_set_string(App()->GlobalConfig(), "Basic", "SceneCollection", name);
    }

    int disableSaving() const { return main->disableSaving; }

    // Libobs objects of a small collection, saved into a file the way the studio writes it, then
    // removed again, so that only the file holds them.
    // extend may add to the scene "Alpha" before the sources are saved.
    QJsonObject fixtureCollection(const std::function<void(obs_scene_t *)> &extend = nullptr)
    {
        // obs_save_sources() below takes every public source that libobs holds, so whatever an
        // earlier test left has to go first or it would end up in the fixture.
        main->ClearSceneData();
        OBSDataAutoRelease holder = obs_data_create();
        {
            // The block ends the references held here before the second ClearSceneData(). With
            // them still held, the sources would outlive the clearing and meet the ones that the
            // load makes from the file.
            OBSSceneAutoRelease alpha = obs_scene_create("Alpha");
            OBSSceneAutoRelease beta = obs_scene_create("Beta");
            OBSSceneAutoRelease gamma = obs_scene_create("Gamma");
            OBSSourceAutoRelease red = colour("Red", 0xff0000ff);
            OBSSourceAutoRelease blue = colour("Blue", 0xffff0000);
            obs_scene_add(alpha, red);
            obs_scene_add(beta, blue);
            // "Red" stands in two scenes but is saved as one source, so a load has to connect both
            // scenes to the same one.
            obs_scene_add(beta, red);
            if (extend)
                extend(alpha);
            // The sources have to be saved while they exist; afterwards the JSON text is all that
            // is left of them. libobs turns data objects into text but not bare arrays, hence the
            // holder with its single key.
            OBSDataArrayAutoRelease saved = obs_save_sources();
            obs_data_set_array(holder, "a", saved);
        }
        const QJsonArray sources = QJsonDocument::fromJson(obs_data_get_json(holder)).object().value("a").toArray();
        main->ClearSceneData();

        // Two presets are written, but the second has no "default" values. A load drops it, so the
        // tests expect one preset in the list and one in the saved file.
        QJsonObject beauty{{"custom_beauty_config",
                            QJsonArray{QJsonObject{{"base_id", "natural"},
                                                   {"filter_id", "mine"},
                                                   {"beauty_on", true},
                                                   {"filter_index", 4},
                                                   {"is_custom", true},
                                                   {"default", QJsonObject{{"chin_value", 12}, {"eye_value", 30}}}},
                                       QJsonObject{{"filter_id", "no-values"}, {"is_custom", true}}}}};
        // The values differ from what a load fills in for absent ones, for instance a duration of
        // 700 instead of 300, so a lost value shows. The scene order differs from the order of
        // creation for the same reason.
        return QJsonObject{{"current_scene", "Beta"},
                           {"current_program_scene", "Beta"},
                           {"scene_order", QJsonArray{QJsonObject{{"name", "Gamma"}}, QJsonObject{{"name", "Alpha"}},
                                                      QJsonObject{{"name", "Beta"}}}},
                           {"name", "Fixture"},
                           {"sources", sources},
                           {"groups", QJsonArray{}},
                           {"transitions", QJsonArray{}},
                           {"saved_projectors", QJsonArray{}},
                           {"beauty_config", beauty},
                           {"transition_duration", 700},
                           {"preview_locked", true},
                           {"scaling_enabled", true},
                           {"scaling_level", 3},
                           {"scaling_off_x", 10.5},
                           {"scaling_off_y", -4.25},
                           {"all_muted", true},
                           {"modules", QJsonObject{{"tvc_test_module", QJsonObject{{"value", 7}}}}}};
    }

    // GetCurrentScene() hands over a reference, which the wrapper releases. With no current scene
    // the name is empty.
    QString currentSceneName() const
    {
        OBSSourceAutoRelease scene = main->GetCurrentScene();
        return sceneName(scene);
    }

private slots:
    // The order matters: the folders and the configuration come before libobs, video before the
    // module whose sources draw, and all of them before the window. The window is given to its API
    // before callbacks are added through that API.
    void initTestCase()
    {
        QVERIFY(MakeUserDirs());
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        obs_module_t *imageModule = nullptr;
        QCOMPARE(obs_open_module(&imageModule, kImageModule, kImageData), MODULE_SUCCESS);
        QVERIFY(obs_init_module(imageModule));
        tvc::test::registerTestSource("tvc_collection_kind");
        main = new RecordingBasic;
        static_cast<TVCStudioAPI *>(main->api())->setMainWindow(main);
        // Both callbacks stay registered for the whole run and take their state through the
        // pointer, so the tests see in one place how often they were called and with what.
        main->api()->obs_frontend_add_save_callback(moduleSave, &module);
        main->api()->obs_frontend_add_preload_callback(modulePreload, &module);
        QVERIFY(QDir().mkpath(scenesFolder()));
        // The start-up's own lowering of the counter once the first collection has loaded.
        main->disableSaving = 0;
    }

    void cleanupTestCase()
    {
        // The window lets go of the scenes of the collection it holds, before libobs shuts down.
        delete main;
        main = nullptr;
        // With the window deleted nothing should hold a scene any more. A count above 0 means that
        // some reference was not given back during the tests.
        int scenes = 0;
        // The comma expression raises the counter and then returns true, so that the enumeration
        // goes on to the next scene.
        obs_enum_scenes([](void *param, obs_source_t *) { return ++*static_cast<int *>(param), true; }, &scenes);
        QCOMPARE(scenes, 0);
        // A source on an output channel is held by libobs itself. The device test sets channels 1
        // and 3, and they are emptied before the shutdown.
        for (uint32_t channel = 1; channel <= 6; ++channel)
            obs_set_output_source(channel, nullptr);
        tvc::test::shutdownObs();
    }

    void init()
    {
        // Saves and other calls that the previous test left in the queue run now, before the state
        // is reset. Otherwise they would run inside the next test and be counted there.
        QCoreApplication::processEvents();
        main->saveRequested = false;
        // Assigned in place, because the callbacks keep the address of this object. A hook that
        // was set but has not run goes with it.
        module = ModuleData();
        main->invoked.clear();
    }

    // The collection goes through two rounds: fixture, load, save as "round-1", clear, load, save
    // as "round-2". The last file is compared with the fixture, so a value that one load or one
    // save drops is noticed, and so is one that survives just the first round.
    void roundTripKeepsTheCollection()
    {
        const QJsonObject fixture = fixtureCollection();
        writeJson(scenesPath("fixture"), fixture);
        useCollectionFile("fixture");

        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        // A load raises the counter while it works. Back at 0, it has lowered it as often as it
        // raised it, and saves are possible again.
        QCOMPARE(disableSaving(), 0);
        QCOMPARE(currentSceneName(), QString("Beta"));
        QCOMPARE(itemNames("Beta"), (QStringList{"Blue", "Red"}));
        QCOMPARE(module.preloaded, 1);
        QCOMPARE(module.loaded, 1);
        QCOMPARE(module.value, 7LL);
        QCOMPARE(TVCBeautyDataMgr::instance()->GetCustomPresetList().size(), 1);
        const BeautyConfig preset = TVCBeautyDataMgr::instance()->GetCustomPresetList().at(0).second;
        QCOMPARE(preset.filterId, QString("mine"));
        QCOMPARE(preset.baseId, QString("natural"));
        QCOMPARE(preset.defaultValues.chin, 12);
        QCOMPARE(preset.defaultValues.eye, 30);
        // The fixture gives the preset no skin value, so this is the default that the load fills
        // in. In the same way the custom values, which the file lacks, are taken from the default
        // ones.
        QCOMPARE(preset.defaultSkinValue, 100);
        QCOMPARE(preset.customValues, preset.defaultValues);

        const QString first = scenesPath("round-1");
        QVERIFY(main->Save(first.toUtf8().constData()));
        main->ClearSceneData();
        // The second load would prove little if the old sources were still there to be found by
        // name, so the test makes sure that clearing has removed them.
        OBSSourceAutoRelease gone = obs_get_source_by_name("Alpha");
        QVERIFY(!gone);
        QVERIFY(currentSceneName().isEmpty());

        main->LoadSceneCollectionData(first.toUtf8().constData());
        QCOMPARE(module.loaded, 2);
        const QString second = scenesPath("round-2");
        QVERIFY(main->Save(second.toUtf8().constData()));

        const QJsonObject saved = readJson(second);
        QCOMPARE(sceneOrder(saved), (QStringList{"Gamma", "Alpha", "Beta"}));
        QCOMPARE(sourceNames(saved), sourceNames(fixture));
        QCOMPARE(saved.value("current_scene").toString(), QString("Beta"));
        QCOMPARE(saved.value("current_program_scene").toString(), QString("Beta"));
        // The values are compared as JSON, type included: a number saved as text would fail here,
        // and the key is printed as the message.
        for (const char *key : {"transition_duration", "preview_locked", "scaling_enabled", "scaling_level",
                                "scaling_off_x", "scaling_off_y", "all_muted", "modules"})
            QVERIFY2(saved.value(key) == fixture.value(key), key);
        QCOMPARE(saved.value("name").toString(), QString("Fixture"));
        const QJsonArray presets = saved.value("beauty_config").toObject().value("custom_beauty_config").toArray();
        QCOMPARE(presets.size(), 1);
        QCOMPARE(presets.at(0).toObject().value("default").toObject().value("eye_value").toInt(), 30);
        QCOMPARE(itemNames("Beta"), (QStringList{"Blue", "Red"}));
        // The reader stored which file is current.
        QCOMPARE(QString(config_get_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile")), QString("round-1"));
    }

    // The tiles stand in the collection's scene order, shown, once a load ends; the file holds
    // the scenes in another order.
    void tilesStandInTheCollectionOrder()
    {
        QJsonObject fixture = fixtureCollection();
        QStringList fileOrder;
        for (const QJsonValue &entry : fixture.value("sources").toArray()) {
            if (entry.toObject().value("id").toString() == QLatin1String("scene"))
                fileOrder << entry.toObject().value("name").toString();
        }
        // If the file happened to hold the scenes in the panel's order, tiles placed in file order
        // would pass as well. This keeps the fixture fit for the test.
        QVERIFY(fileOrder != sceneOrder(fixture));
        writeJson(scenesPath("fixture"), fixture);
        useCollectionFile("fixture");

        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        // The data list is keyed by scene and says nothing about places, so the order is taken
        // from the geometry of the tiles.
        QList<QPair<QPoint, QString>> placed;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            QVERIFY(entry.second && !entry.second->isHidden());
            const QRect geometry = entry.second->geometry();
            placed.append({QPoint(geometry.left(), geometry.top()), entry.first});
        }
        // Sorts as one reads: by row first, and within a row from left to right. Tiles of one row
        // must share the same top edge for this.
        std::sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList shown;
        for (const auto &tile : placed)
            shown << tile.second;
        QCOMPARE(shown, sceneOrder(fixture));
    }

    // Loaded again with another current scene, the kept tiles show which one is current now.
    void keptTilesShowTheNewCurrentScene()
    {
        QJsonObject fixture = fixtureCollection();
        writeJson(scenesPath("fixture"), fixture);
        useCollectionFile("fixture");
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        QCOMPARE(currentSceneName(), QString("Beta"));
        // The file is loaded again with the same scenes and just another current one. The tiles
        // that exist already must drop and take the mark, since no new tile is made to carry it.
        fixture["current_scene"] = "Alpha";
        fixture["current_program_scene"] = "Alpha";
        writeJson(scenesPath("fixture"), fixture);

        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        QCOMPARE(currentSceneName(), QString("Alpha"));
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            const bool current = entry.first == QLatin1String("Alpha");
            QCOMPARE(entry.second->IsCurrent(), current);
            // The style of a tile follows these dynamic properties of its child widgets, so they
            // are checked besides IsCurrent(): the flag alone could be right while the tile looks
            // as before.
            QCOMPARE(entry.second->findChild<QWidget *>(QStringLiteral("nameLabel"))->property("enter"), QVariant(current));
            QCOMPARE(entry.second->findChild<QWidget *>(QStringLiteral("label"))->property("clicked"), QVariant(current));
        }
    }

    // Kept tiles show the badges of the collection loaded now, also when nothing switches the
    // program scene: in studio mode the program tile and the current one have theirs, after it
    // none has one.
    void keptTilesShowTheirBadges()
    {
        QJsonObject fixture = fixtureCollection();
        fixture["current_scene"] = "Alpha";
        fixture["current_program_scene"] = "Beta";
        writeJson(scenesPath("fixture"), fixture);
        useCollectionFile("fixture");
        // Posted events are delivered first, so a badge change that the load has put into the
        // queue is included in what is read.
        const auto badges = [] {
            QCoreApplication::sendPostedEvents();
            QMap<QString, int> shown;
            for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
                shown[entry.first] = entry.second->GetBadge();
            return shown;
        };
        // The tiles read the mode and the program scene from the application's window.
        struct Restore {
            // A failed check returns from the test at once, so the mode and the application's
            // window are put back in a destructor, which runs on that way too. Later tests would
            // otherwise run in studio mode.
            RecordingBasic *main;
            ~Restore()
            {
                main->studioMode = false;
                TVCAppTestAccess::setMainWindow(nullptr);
            }
        } restore{main};
        TVCAppTestAccess::setMainWindow(main);
        main->studioMode = true;
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        // In studio mode the current scene "Alpha" has badge 1, the program scene "Beta" badge 5,
        // and "Gamma", which is neither, 0.
        const QMap<QString, int> studio{{"Alpha", 1}, {"Beta", 5}, {"Gamma", 0}};
        QCOMPARE(badges(), studio);

        // The second load names the same program scene, so no switch occurs that would refresh the
        // tiles. The load has to clear the badges itself.
        main->studioMode = false;
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        const QMap<QString, int> none{{"Alpha", 0}, {"Beta", 0}, {"Gamma", 0}};
        QCOMPARE(badges(), none);
    }

    // A scene made while a load runs (here by a source's own load) gets its tile with the loaded
    // ones: every scene stands in the panel after the load, and the counts by type are logged
    // after it.
    void scenesMadeDuringALoadGetTheirTiles()
    {
        // The type is registered once per process. Its description is static as well, so it can be
        // used without a thought for how long libobs needs it.
        static bool registered = false;
        if (!registered) {
            static obs_source_info maker = {};
            maker.id = "tvc_scene_maker";
            maker.type = OBS_SOURCE_TYPE_INPUT;
            maker.get_name = [](void *) { return "scene maker"; };
            maker.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
            maker.destroy = [](void *) {};
            // Made and let go: only the studio keeps it.
            maker.load = [](void *, obs_data_t *) { OBSSceneAutoRelease made = obs_scene_create("Made while loading"); };
            obs_register_source(&maker);
            registered = true;
        }
        // Making the source here does not run its load callback, so the extra scene is not in the
        // fixture. It comes into being when the file is loaded, in the middle of that load.
        const QJsonObject fixture = fixtureCollection([](obs_scene_t *alpha) {
            OBSSourceAutoRelease source = obs_source_create("tvc_scene_maker", "Maker", nullptr, nullptr);
            obs_scene_add(alpha, source);
        });
        writeJson(scenesPath("fixture"), fixture);
        useCollectionFile("fixture");
        tvc::test::LogCapture log;
        // The window's libobs handlers, as the program connects them at its start.
        main->InitTVCCallbacks();

        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        QStringList scenes;
        obs_enum_scenes(
            [](void *param, obs_source_t *scene) {
                static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_source_get_name(scene)));
                return true;
            },
            &scenes);
        QStringList tiles;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList()) {
            // The key, the tile's own name and the scene behind the tile have to agree. A tile
            // kept under the right key but tied to another scene would fail in one of these two
            // checks.
            QVERIFY(entry.second && entry.second->GetName() == entry.first);
            QCOMPARE(obs_source_get_name(entry.second->GetScene()), entry.first.toUtf8().constData());
            tiles << entry.first;
        }
        // Both lists are sorted because libobs and the panel keep the scenes in different orders;
        // the test asks for the same set.
        scenes.sort();
        tiles.sort();
        QCOMPARE(tiles, (QStringList{"Alpha", "Beta", "Gamma", "Made while loading"}));
        QCOMPARE(scenes, tiles);
        // Every source the load made counted by its type, the one made by another source's load too.
        const QMap<QString, int> counted{{"scene", 4}, {"color_source_v3", 2}, {"tvc_scene_maker", 1}};
        // Four scenes are the three of the fixture and the one made during the load. "Red" and
        // "Blue" are the two colours, and the maker is counted once.
        QCOMPARE(main->sourceTypeCounts(), counted);
        // The log line is written some time after the load has returned, so the test keeps the
        // event loop running and waits up to 30 seconds for it.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[SOURCE-COUNT]"), "main/source"), 30000);
        main->ClearSceneData();
        // This test connected the handlers for itself; the others here run without them.
        main->DisconnectTVCCallbacks();
    }

    void missingValuesTakeTheirDefaults()
    {
        QJsonObject fixture = fixtureCollection();
        for (const char *key : {"transition_duration", "all_muted", "scene_order"})
            fixture.remove(key);
        // Three scenes are loaded, but the order names one of them and one that does not exist.
        // Such an order cannot place every scene and is not applied.
        fixture.insert("scene_order", QJsonArray{QJsonObject{{"name", "Beta"}}, QJsonObject{{"name", "Nowhere"}}});
        writeJson(scenesPath("sparse"), fixture);
        main->LoadSceneCollectionData(scenesPath("sparse").toUtf8().constData());
        QVERIFY(main->Save(scenesPath("sparse-saved").toUtf8().constData()));
        const QJsonObject saved = readJson(scenesPath("sparse-saved"));
        QCOMPARE(saved.value("transition_duration").toInt(), 300);
        // No audio source to count: not all muted.
        QCOMPARE(saved.value("all_muted").toBool(true), false);
        // An order that does not name every scene leaves the loaded order.
        QCOMPARE(sceneOrder(saved).size(), 3);
        QVERIFY(sceneOrder(saved) != (QStringList{"Beta", "Nowhere"}));
    }

    void emptyCollectionGivesTheDefaultAndOneWrite_data()
    {
        // A null byte array means that no file is written at all, which is not the same as an
        // empty file. The other two rows write a file that yields no scenes.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("no sources") << QByteArray("{\"sources\": [], \"current_scene\": \"x\"}");
        QTest::newRow("damaged, no backup") << QByteArray("{\"sources\": [");
    }

    void emptyCollectionGivesTheDefaultAndOneWrite()
    {
        QFETCH(QByteArray, content);
        const QString path = scenesPath("empty");
        QFile::remove(path);
        // A backup from an earlier run would be taken for the damaged file, and the default scene
        // would not be made.
        QFile::remove(path + ".bak");
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        useCollectionFile("empty");
        // The counter has to exist before the load, because the load itself asks for the save that
        // is counted.
        WriteCounter writes(scenesFolder(), "empty.json");

        main->LoadSceneCollectionData(path.toUtf8().constData());
        QCOMPARE(currentSceneName(), TVCApp::LocaleText("Basic.Scene.first"));
        QCOMPARE(disableSaving(), 0);
        QVERIFY(tvc::test::waitFor([&] { return writes.count() >= 1; }));
        // Waiting for the first write does not show that it was the only one. The event loop runs
        // on for a while, so a second save in the queue would be counted too.
        tvc::test::spin(50);
        QCOMPARE(writes.count(), 1);
        const QJsonObject saved = readJson(path);
        QCOMPARE(sourceNames(saved), QStringList{TVCApp::LocaleText("Basic.Scene.first")});
    }

    void damagedFileFallsBackToItsBackup()
    {
        // The fixture is loaded once so that the window holds it. The file to be damaged, and its
        // backup, are then written by the studio's own Save().
        writeJson(scenesPath("fixture"), fixtureCollection());
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        const QString path = scenesPath("damaged");
        QVERIFY(main->Save(path.toUtf8().constData()));
        // The second save keeps the first as the backup.
        QVERIFY(main->Save(path.toUtf8().constData()));
        QVERIFY(QFile::exists(path + ".bak"));
        main->ClearSceneData();
        {
            // The block closes the file before the load. The text breaks off in the middle of an
            // element, so nothing of it can be used, and the scenes found afterwards come from the
            // backup.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"sources\": [{\"name\": ");
        }
        main->LoadSceneCollectionData(path.toUtf8().constData());
        QCOMPARE(currentSceneName(), QString("Beta"));
        QCOMPARE(itemNames("Alpha"), QStringList{"Red"});
    }

    // A load makes its first sources while the later ones are still read; where a later one fails
    // that read, or is a transition, what was made goes and the whole file is loaded as libobs
    // reads it: its backup when that reader fails too, else the default scene.
    void streamedLoadTakesTheFileWholeWhenItMust_data()
    {
        QTest::addColumn<QByteArray>("members"); // added into the last element; empty: a transition
        QTest::addColumn<bool>("backup");
        QTest::addColumn<QString>("loaded"); // "file", "backup" or "default"
        // A leading zero is not valid JSON, and neither reader accepts the same key twice, so
        // those two rows end in the backup or in the default scene. The file with the transition
        // is valid, and its own content is loaded, though not in one pass.
        QTest::newRow("read in one pass") << QByteArray("\"kept\":1") << true << "file";
        QTest::newRow("a damaged element, with a backup") << QByteArray("\"bad\":01") << true << "backup";
        QTest::newRow("a duplicate key, no backup") << QByteArray("\"dup\":1,\"dup\":2") << false << "default";
        QTest::newRow("a transition") << QByteArray() << true << "file";
    }
    void streamedLoadTakesTheFileWholeWhenItMust()
    {
        // The row says what is added, whether a backup exists and which content must be there in
        // the end. "Stranger" is in the file but not in the backup, which is how the test tells
        // the two apart.
        QFETCH(QByteArray, members);
        QFETCH(bool, backup);
        QFETCH(QString, loaded);
        const QString path = scenesPath("streamed");
        QJsonObject fixture = fixtureCollection();
        QFile::remove(path + ".bak");
        if (backup)
            writeBytes(path + ".bak", QJsonDocument(fixture).toJson());
        // A scene of the file only, before the last element.
        QJsonArray sources = fixture.value("sources").toArray();
        QJsonObject stranger;
        for (const QJsonValue &entry : sources) {
            if (entry.toObject().value("name").toString() == QLatin1String("Gamma"))
                stranger = entry.toObject();
        }
        QVERIFY(!stranger.isEmpty());
        // The copy of "Gamma" gets its own name and loses the uuid, since two sources must not
        // share an identity. At index 1 it is made before the reader comes to the last element, so
        // a failure there has something to undo.
        stranger.insert("name", "Stranger");
        stranger.remove("uuid");
        sources.insert(1, stranger);
        if (members.isEmpty()) {
            registerTransition();
            sources.insert(2, QJsonObject{{"id", kTransitionKind}, {"name", "Fade in the file"}, {"settings", QJsonObject{}}});
            members = "\"kept\":1";
        }
        fixture.insert("sources", sources);
        // The members go into the last element, which is as late as a failure among the sources
        // can come.
        writeBytes(path, withMembers(fixture, sources.size() - 1, members));

        tvc::test::LogCapture log;
        main->LoadSceneCollectionData(path.toUtf8().constData());
        // The log tells which way was taken: a file read in one pass does not give this line, each
        // of the other rows does.
        QCOMPARE(log.contains(QStringLiteral("collection streamed.json taken whole")),
                 QByteArray(QTest::currentDataTag()) != "read in one pass");
        QCOMPARE(disableSaving(), 0);
        // The first check asks for live sources at once, the second for any that libobs still
        // holds, with time to let go. For "backup" and "default" both have to come to 0; for
        // "file" the one scene must not have been made twice.
        QCOMPARE(sourcesNamed("Stranger", true), loaded == "file" ? 1 : 0);
        QTRY_COMPARE(sourcesNamed("Stranger"), loaded == "file" ? 1 : 0);
        // The scenes made and undone leave no tiles behind.
        QCoreApplication::processEvents();
        QStringList tiles;
        for (const auto &entry : TVCSceneDataMgr::instance()->getDataList())
            tiles << entry.first;
        tiles.sort();
        QStringList scenes{"Alpha", "Beta", "Gamma"};
        if (loaded == "file")
            scenes << "Stranger";
        else if (loaded == "default")
            scenes.clear(); // as a load that finds no collection leaves this window
        QCOMPARE(tiles, scenes);
        // The undone sources are removed at once; libobs lets them go on its own threads, and the
        // clearing cannot wait for that here: libobs's wait for it needs the audio this test leaves
        // unset.
        if (loaded == "default") {
            // None of the fixture's sources may be left beside the default scene: neither live
            // right after the load, nor held by libobs once its threads have finished.
            QCOMPARE(currentSceneName(), TVCApp::LocaleText("Basic.Scene.first"));
            for (const char *name : {"Alpha", "Beta", "Gamma", "Red", "Blue"}) {
                QVERIFY2(sourcesNamed(name, true) == 0, name);
                QTRY_VERIFY2(sourcesNamed(name) == 0, name);
            }
        } else {
            QCOMPARE(currentSceneName(), QString("Beta"));
            QCOMPARE(itemNames("Beta"), (QStringList{"Blue", "Red"}));
            for (const char *name : {"Alpha", "Beta", "Gamma", "Red", "Blue"}) {
                // One live source for each name: where the first attempt was undone and the
                // collection loaded anew, a remnant would make it two.
                QVERIFY2(sourcesNamed(name, true) == 1, name);
                QTRY_VERIFY2(sourcesNamed(name) == 1, name);
            }
        }
        main->ClearSceneData();
        QFile::remove(path);
        QFile::remove(path + ".bak");
    }

    void savesAreCoalescedAndDeferred()
    {
        writeJson(scenesPath("fixture"), fixtureCollection());
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        // The load has made "fixture" the current file, so the name is changed after it. The
        // events are then run, which lets a save that the load asked for finish before counting
        // starts.
        useCollectionFile("burst");
        QCoreApplication::processEvents();
        WriteCounter writes(scenesFolder(), "burst.json");

        // No event runs within this loop, so the hundred requests can only set one save going. The
        // count is 0 until the event loop gets its turn, and 1 afterwards.
        for (int i = 0; i < 100; ++i)
            main->SaveProject();
        QCOMPARE(writes.count(), 0);
        QVERIFY(tvc::test::waitFor([&] { return writes.count() >= 1; }));
        tvc::test::spin(50);
        QCOMPARE(writes.count(), 1);

        // Nothing is written inside a bracket; its end writes once.
        main->api()->obs_frontend_defer_save_begin();
        // Brackets nest. With two begins, the first end must leave saving off, even though saves
        // were asked for inside, the immediate one included. The second end makes up for them with
        // one write.
        main->api()->obs_frontend_defer_save_begin();
        main->SaveProject();
        main->SaveProjectImmediately();
        main->api()->obs_frontend_defer_save_end();
        tvc::test::spin(50);
        QCOMPARE(writes.count(), 1);
        main->api()->obs_frontend_defer_save_end();
        QVERIFY(tvc::test::waitFor([&] { return writes.count() >= 2; }));
        tvc::test::spin(50);
        QCOMPARE(writes.count(), 2);
    }

    void unbalancedEndChangesNothing()
    {
        useCollectionFile("unbalanced");
        QCoreApplication::processEvents();
        WriteCounter writes(scenesFolder(), "unbalanced.json");
        tvc::test::LogCapture log;

        // An end without a begin is tried on the window and through the API. Each has to be
        // refused with a log line, or the counter would fall below 0 and the next bracket would no
        // longer stop saves.
        main->DeferSaveEnd();
        main->api()->obs_frontend_defer_save_end();
        QCOMPARE(disableSaving(), 0);
        QCOMPARE(log.count("DeferSaveEnd without DeferSaveBegin refused", "main/scene"), 2);
        QCOMPARE(writes.count(), 0);

        // The refused calls must not have disturbed saving: an ordinary request still leads to
        // exactly one write.
        main->SaveProject();
        QVERIFY(tvc::test::waitFor([&] { return writes.count() == 1; }));
    }

    void eventsWaitWhileSavingIsDisabled()
    {
        // The callbacks stay registered: what they fill lives as long as the test object.
        QList<int> &seen = seenEvents;
        QList<int> &order = callbackOrder;
        // An empty list of events means that the callback hears all of them, while the one below
        // asks for event 8 alone. Each writes its own number into the order.
        main->api()->addEventCallback([&](int event, const QVariantList &, void *) { seen << event; order << 1; },
                                      nullptr, {});
        main->api()->addEventCallback([&](int, const QVariantList &, void *) { order << 2; }, nullptr, {8});

        main->DeferSaveBegin();
        // Of the seven events, 33, 34 and 35 are delivered although saving is disabled; 8, 17, 28
        // and 36 are not. After the bracket ends, the list is emptied and 8 gets through.
        for (int event : {8, 17, 28, 33, 34, 35, 36})
            main->api()->on_event(event);
        QCOMPARE(seen, (QList<int>{33, 34, 35}));
        main->DeferSaveEnd();
        seen.clear();
        order.clear();
        main->api()->on_event(8);
        QCOMPARE(seen, QList<int>{8});
        // Last registered first.
        QCOMPARE(order, (QList<int>{2, 1}));
    }

    void devicesSurviveALanguageChange_data()
    {
        QTest::addColumn<QString>("writtenIn");
        QTest::addColumn<QString>("readIn");
        QTest::newRow("de written, en read") << "de-DE" << "en-US";
        QTest::newRow("en written, de read") << "en-US" << "de-DE";
        // An empty code stands for a program without a translator, so one side of the change works
        // with whatever text it has then. Writing and reading are each tried that way.
        QTest::newRow("no text written, de read") << "" << "de-DE";
        QTest::newRow("de written, no text read") << "de-DE" << "";
    }

    void devicesSurviveALanguageChange()
    {
        QFETCH(QString, writtenIn);
        QFETCH(QString, readIn);

        // Two shipped languages in the program's data folder.
        QTemporaryDir program;
        const QString data = program.path() + "/data/talvo-studio/";
        QVERIFY(QDir().mkpath(data + "locale"));
        auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(data + "locale.ini", "[en-US]\nName=English\n\n[de-DE]\nName=Deutsch\n");
        write(data + "locale/en-US.ini", "DesktopAudioDevice1=\"Desktop Audio\"\nAuxAudioDevice1=\"Mic/Aux\"\n");
        write(data + "locale/de-DE.ini", "DesktopAudioDevice1=\"Desktop-Audio\"\nAuxAudioDevice1=\"Mikrofon/AUX\"\n");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(program.path()));
        // Guards run in the reverse order of their declaration: first the translator goes, then
        // the working folder is put back, and last the temporary folder is deleted, which by then
        // is no longer the current one.
        auto restore = qScopeGuard([&] {
            QDir::setCurrent(previous);
            App()->TranslatorHooks().clear();
        });

        lookup_t *current = nullptr;
        // Switches the language in the way the program would see it. The hooks are cleared before
        // the lookup is destroyed, because a hook reads through the pointer; an empty code stops
        // there, with no hook at all.
        auto speak = [&](const QString &code) {
            App()->TranslatorHooks().clear();
            if (current)
                text_lookup_destroy(current);
            current = nullptr;
            if (code.isEmpty())
                return;
            current = text_lookup_create((data + "locale/" + code + ".ini").toUtf8().constData());
            // The hook refers to the variable, not to the lookup it holds at the moment, so it
            // must not outlive this function. The guard below removes it on every way out.
            App()->TranslatorHooks().push_back(
                [&current](const char *key, const char **out) { return text_lookup_getstr(current, key, out); });
        };
        auto forget = qScopeGuard([&] {
            App()->TranslatorHooks().clear();
            if (current)
                text_lookup_destroy(current);
        });

        speak(writtenIn);
        main->ClearSceneData();
        {
            OBSSceneAutoRelease scene = obs_scene_create("Devices");
            main->SetCurrentScene(obs_scene_get_source(scene));
            // The two devices sit on channels 1 and 3, which the file names by the texts for
            // DesktopAudioDevice1 and AuxAudioDevice1. The references end with the block; the
            // channels hold the sources until the clearing.
            OBSSourceAutoRelease desktop = obs_source_create("tvc_collection_kind", "Speakers", nullptr, nullptr);
            OBSSourceAutoRelease mic = obs_source_create("tvc_collection_kind", "Microphone", nullptr, nullptr);
            obs_set_output_source(1, desktop);
            obs_set_output_source(3, mic);
        }
        const QString path = scenesPath("devices");
        QVERIFY(main->Save(path.toUtf8().constData()));
        // The key in the file is a translated text, for instance "Desktop-Audio" in German. A
        // reader that looks for its own language alone, "Desktop Audio", would not find the
        // device; this is the case that the load has to master.
        QVERIFY(readJson(path).contains(TVCApp::LocaleText("DesktopAudioDevice1")));
        main->ClearSceneData();
        // The channel must be empty before the load, or the device found afterwards could be the
        // old one.
        OBSSourceAutoRelease cleared = obs_get_output_source(1);
        QVERIFY(!cleared);

        speak(readIn);
        main->LoadSceneCollectionData(path.toUtf8().constData());
        OBSSourceAutoRelease desktop = obs_get_output_source(1);
        OBSSourceAutoRelease mic = obs_get_output_source(3);
        QVERIFY(desktop && mic);
        QCOMPARE(sceneName(desktop), QString("Speakers"));
        QCOMPARE(sceneName(mic), QString("Microphone"));
        // The flag marks the source as an audio device. The save that follows has to leave such
        // sources out of the ordinary list, as they have an entry of their own.
        QVERIFY(obs_ext_source_get_flags(desktop) & OBS_EXT_SOURCE_FLAG_AUDIO_DEVICE);
        // Devices are not saved a second time among the sources.
        QVERIFY(main->Save(path.toUtf8().constData()));
        QVERIFY(!sourceNames(readJson(path)).contains("Speakers"));
    }

    void unwritableFolderWarnsOnceAndSavesLater()
    {
        writeJson(scenesPath("fixture"), fixtureCollection());
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        const QString folder = tvc::test::TestEnvironment::userFolder() + "/basic/locked";
        QVERIFY(QDir().mkpath(folder));
        // The name is taken relative to the scenes folder, so the file lies in the sibling folder
        // "locked". The lock then affects this collection and not the files of the other tests.
        useCollectionFile("../locked/collection");
        QCoreApplication::processEvents();

        // Root writes through permissions: the folder is made immutable for it instead.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool immutable = false;
        auto lock = [&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            // The current flags are read and one bit is added, so the folder's other flags are
            // kept. Whether it worked is remembered, so that unlock() undoes just what was done.
            if (::geteuid() == 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
        };
        auto unlock = [&] {
            // The immutable flag goes first, since permissions cannot be changed while it is set.
            if (immutable) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
                immutable = false;
            }
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // A check that fails leaves the test early. Unlocking here keeps the folder from staying
        // immutable, which would stop its removal, and it comes before the close because it needs
        // the descriptor.
        auto closeFd = qScopeGuard([&] {
            unlock();
            ::close(fd);
        });
        lock();
        // Where neither lock holds, the saves below would succeed and the test would fail without
        // saying why. Creating a file shows that first and ends the test with a message.
        QFile probe(folder + "/probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFAIL("this user writes into read-only folders: as root, set TVC_TEST_UNPRIVILEGED=1");
        }

        tvc::test::LogCapture log;
        auto views = [this] {
            return main->findChildren<QWidget *>("collectionSaveFailedView").size();
        };
        main->SaveProject();
        QVERIFY(tvc::test::waitFor([&] { return log.contains("Could not save scene data to collection.json"); }));
        QCOMPARE(views(), 1);
        // Each of these saves fails as well and is logged, which makes four lines with the first
        // one. The warning view stays at one: it is shown for the first failure of a row, not for
        // each.
        for (int i = 0; i < 3; ++i) {
            main->SaveProject();
            QCoreApplication::processEvents();
        }
        QCOMPARE(log.count("Could not save scene data to collection.json", "main/scene"), 4);
        QCOMPARE(views(), 1);

        unlock();
        // The file is looked for right after this call, with no event loop in between, so the
        // write has to happen within it.
        main->SaveProjectDeferred();
        QVERIFY(QFile::exists(folder + "/collection.json"));
        QCOMPARE(sourceNames(readJson(folder + "/collection.json")), sourceNames(readJson(scenesPath("fixture"))));

        // A good write ends the episode: the next failure is told again.
        for (QWidget *view : main->findChildren<QWidget *>("collectionSaveFailedView"))
            delete view;
        lock();
        main->SaveProject();
        QVERIFY(tvc::test::waitFor([&] { return views() == 1; }));
        unlock();
        // A last good write ends the second failure, and the wait lets the request finish, so that
        // no save of this test is left for the next one.
        main->SaveProject();
        QVERIFY(tvc::test::waitFor([&] { return !main->saveRequested; }));
        for (QWidget *view : main->findChildren<QWidget *>("collectionSaveFailedView"))
            delete view;
    }

    void commandLineStartsQueueInOrder_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("collection") << true;
        // A first start: the default scene is made, then the starts follow.
        QTest::newRow("no collection file") << false;
    }

    void commandLineStartsQueueInOrder()
    {
        QFETCH(bool, withFile);
        const QString path = scenesPath(withFile ? "fixture" : "first-start");
        // The file and its backup are both removed, or the row without a collection would load
        // what an earlier run has left.
        QFile::remove(path);
        QFile::remove(path + ".bak");
        if (withFile)
            writeJson(path, fixtureCollection());
        startupOptions().startStreaming = true;
        startupOptions().startRecording = true;
        tvc::test::LogCapture log;
        main->LoadSceneCollectionData(path.toUtf8().constData());
        if (!withFile)
            QCOMPARE(currentSceneName(), TVCApp::LocaleText("Basic.Scene.first"));
        // The load has asked for the outputs but not started them: the slots run from the event
        // queue, after the load has returned. Streaming comes before recording.
        QVERIFY(main->invoked.isEmpty());
        QVERIFY(tvc::test::waitFor([&] { return main->invoked.size() == 2; }));
        QCOMPARE(main->invoked, (QStringList{"StartStreaming", "StartRecording"}));
        QVERIFY(log.contains("Starting stream due to command line parameter", "main/output"));
        QVERIFY(log.contains("Starting recording due to command line parameter", "main/output"));
        // The load uses the options up. That is why the second load below starts nothing, and also
        // why later tests are not affected.
        QVERIFY(!startupOptions().startStreaming && !startupOptions().startRecording);

        // Once per run.
        main->LoadSceneCollectionData(path.toUtf8().constData());
        tvc::test::spin(50);
        QCOMPARE(main->invoked.size(), 2);
    }

    void currentSceneIsChosen_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("fileScene");
        QTest::addColumn<QString>("current");
        // The scene named on the command line wins if it exists, next comes the one in the file.
        // With neither, the first of the scene order is taken, which in the fixture is "Gamma" and
        // not the first one made.
        QTest::newRow("option names a scene") << "Alpha" << "Beta" << "Alpha";
        QTest::newRow("option names no scene") << "Nowhere" << "Beta" << "Beta";
        // The first scene of the panel's order.
        QTest::newRow("no scene named") << "" << "" << "Gamma";
    }

    void currentSceneIsChosen()
    {
        QFETCH(QString, option);
        QFETCH(QString, fileScene);
        QFETCH(QString, current);
        QJsonObject fixture = fixtureCollection();
        fixture.insert("current_scene", fileScene);
        fixture.insert("current_program_scene", fileScene);
        writeJson(scenesPath("choose"), fixture);
        startupOptions().startingScene = option.toStdString();
        main->LoadSceneCollectionData(scenesPath("choose").toUtf8().constData());
        QCOMPARE(currentSceneName(), current);
        // The option is emptied by the load that used it, so a later change of collection goes by
        // its own file.
        QVERIFY(startupOptions().startingScene.empty());
        QVERIFY(main->Save(scenesPath("choose-saved").toUtf8().constData()));
        const QJsonObject saved = readJson(scenesPath("choose-saved"));
        QCOMPARE(saved.value("current_scene").toString(), current);
        // Without a program scene of its own the program shows the current one.
        QCOMPARE(saved.value("current_program_scene").toString(), current);
    }

    void projectorsAreKeptWhenAsked_data()
    {
        QTest::addColumn<bool>("saveProjectors");
        QTest::newRow("kept") << true;
        QTest::newRow("not kept") << false;
    }

    // The saved projectors open again only when asked; a save writes the open ones, the
    // full-screen ones first, and skips a source that has gone.
    void projectorsAreKeptWhenAsked()
    {
        QFETCH(bool, saveProjectors);
        // Three records: a window for a scene that exists, one for a source that does not, and one
        // with no source on monitor 0. The second cannot be opened again and is missing from what
        // is saved.
        const QJsonArray projectors{
            QJsonObject{{"name", "Alpha"}, {"monitor", -1}, {"type", 1}, {"geometry", "AdnQywADAAAAAAA="}},
            QJsonObject{{"name", "Gone"}, {"monitor", -1}, {"type", 0}, {"geometry", ""}},
            QJsonObject{{"monitor", 0}, {"type", 2}, {"geometry", ""}}};
        QJsonObject fixture = fixtureCollection();
        fixture.insert("saved_projectors", projectors);
        writeJson(scenesPath("projectors"), fixture);
        // The setting is on just for the load and turned off straight after it, so the loads of
        // later tests open no projectors. The save below writes what is open, whatever the setting
        // says by then.
        config_set_bool(App()->GlobalConfig(), "BasicWindow", "SaveProjectors", saveProjectors);
        main->projectorRecords.clear();
        main->LoadSceneCollectionData(scenesPath("projectors").toUtf8().constData());
        config_set_bool(App()->GlobalConfig(), "BasicWindow", "SaveProjectors", false);
        // The records read from the file are used up by the load in both rows, whether projectors
        // were opened from them or not.
        QVERIFY(main->projectorRecords.empty());
        QVERIFY(main->Save(scenesPath("projectors-saved").toUtf8().constData()));
        QJsonArray saved = readJson(scenesPath("projectors-saved")).value("saved_projectors").toArray();
        main->DeleteProjectors();
        // The geometry depends on the window system, so it must merely be there. It is taken out,
        // and the rest of the record can be compared exactly.
        for (int i = 0; i < saved.size(); ++i) {
            QJsonObject record = saved.at(i).toObject();
            QVERIFY(!record.take("geometry").toString().isEmpty());
            saved.replace(i, record);
        }
        // The projector on monitor 0 stood last in the file and comes first here, because a save
        // writes the full-screen ones before the windows.
        const QJsonArray reopened{QJsonObject{{"monitor", 0}, {"type", 2}},
                                  QJsonObject{{"name", "Alpha"}, {"monitor", -1}, {"type", 1}}};
        QCOMPARE(saved, saveProjectors ? reopened : QJsonArray());
    }

    void startUpLoadLetsSavingThroughForItsSpan()
    {
        writeJson(scenesPath("startup"), fixtureCollection());
        QList<int> &seen = seenEvents;
        seen.clear();
        main->api()->addEventCallback([&seen](int event, const QVariantList &, void *) { seen << event; }, nullptr,
                                      {8, 28});
        tvc::test::LogCapture log;
        // The counter stands at 1 during the program's start. Load() has to allow saving while it
        // finishes and then restore the 1, which the start lowers itself later; here the test does
        // that.
        main->disableSaving = 1;
        main->Load(scenesFolder().toUtf8().constData(), "startup");
        QCOMPARE(disableSaving(), 1);
        main->disableSaving = 0;
        QCOMPARE(currentSceneName(), QString("Beta"));
        // The finishing step enabled saving before it told the plug-ins.
        QVERIFY(seen.contains(8) && seen.contains(28));
        // Loads under two seconds count as one.
        QVERIFY(log.contains("obs_load_sources take 1 seconds for startup.json", "main/scene"));
    }

    void missingTypesMarkedForRemovalGo()
    {
        // Stock libobs keeps a source of an unknown type, without its data, under that type's id.
        QJsonObject fixture = fixtureCollection([](obs_scene_t *alpha) {
            // The three cover the cases that matter: unknown type with the mark, unknown type
            // without it, known type with it. Only the first has both reasons to go.
            for (const auto &[name, id] : {std::pair{"Lost plug-in", "tvc_not_installed"},
                                           std::pair{"Kept unknown", "tvc_not_installed"},
                                           std::pair{"Kept known", "tvc_collection_kind"}}) {
                OBSSourceAutoRelease source = obs_source_create(id, name, nullptr, nullptr);
                obs_scene_add(alpha, source);
            }
        });
        QJsonArray sources = fixture.value("sources").toArray();
        for (int i = 0; i < sources.size(); ++i) {
            QJsonObject source = sources.at(i).toObject();
            const QString name = source.value("name").toString();
            // The mark is written into the JSON afterwards. It is read back as a flag of "Kept
            // known" once the file has been loaded.
            if (name == "Lost plug-in" || name == "Kept known")
                source.insert("flags", 4);
            sources.replace(i, source);
        }
        fixture.insert("sources", sources);
        writeJson(scenesPath("missing-types"), fixture);

        tvc::test::LogCapture log;
        main->LoadSceneCollectionData(scenesPath("missing-types").toUtf8().constData());
        // Removed: what still shows it lets go when its views follow the removal.
        OBSSourceAutoRelease lost = obs_get_source_by_name("Lost plug-in");
        // The source may be gone already or just be marked as removed while something still holds
        // it. Either will do.
        QVERIFY(!lost || obs_source_removed(lost));
        QVERIFY(log.contains("source Lost plug-in of the missing type tvc_not_installed removed", "main/scene"));
        // Exactly one line: neither the unmarked source of the same unknown type nor the marked
        // one of a known type may be reported as removed.
        QCOMPARE(log.count("of the missing type", "main/scene"), 1);
        OBSSourceAutoRelease unknown = obs_get_source_by_name("Kept unknown");
        OBSSourceAutoRelease known = obs_get_source_by_name("Kept known");
        QVERIFY(unknown && !obs_source_removed(unknown));
        QVERIFY(known && !obs_source_removed(known));
        QVERIFY(obs_ext_source_get_flags(known) & OBS_EXT_SOURCE_FLAG_REMOVE_UNREGISTERED);

        // The mark survives the next save and load; the removed source is not written.
        QVERIFY(main->Save(scenesPath("missing-types-2").toUtf8().constData()));
        const QStringList saved = sourceNames(readJson(scenesPath("missing-types-2")));
        QVERIFY(saved.contains("Kept unknown") && saved.contains("Kept known"));
        QVERIFY(!saved.contains("Lost plug-in"));
        // The references are dropped before the next load. While the test held them, the old
        // sources would stay alive, and the lookup by name could find one of those instead of the
        // one from the file.
        lost = nullptr;
        unknown = nullptr;
        known = nullptr;
        main->LoadSceneCollectionData(scenesPath("missing-types-2").toUtf8().constData());
        known = obs_get_source_by_name("Kept known");
        QVERIFY(known);
        QVERIFY(obs_ext_source_get_flags(known) & OBS_EXT_SOURCE_FLAG_REMOVE_UNREGISTERED);
    }

    void eventsDuringALoadCannotStartAnother()
    {
        writeJson(scenesPath("fixture"), fixtureCollection());
        QJsonObject other = fixtureCollection();
        // The other collection differs in two ways that can be seen, its current scene and a
        // source of its own. If the inner load went through, both would show.
        other.insert("current_scene", "Alpha");
        QJsonArray sources = other.value("sources").toArray();
        sources.append(QJsonObject{{"name", "Only in other"}, {"id", "tvc_collection_kind"}, {"settings", QJsonObject{}}});
        other.insert("sources", sources);
        writeJson(scenesPath("other"), other);

        tvc::test::LogCapture log;
        // The start values cannot come from the queued call, so a call that did not run during the
        // load fails the checks below.
        int blockingDuringLoad = -1;
        bool loadingSeen = false;
        // Posted after the load delivered what was pending, so it runs while the sources load.
        module.preloadHook = [&] {
            // The call is queued and not made directly, so that it arrives as an event does for
            // the user: from a pass of the event loop that the load runs between its sources.
            QMetaObject::invokeMethod(
                main,
                [&] {
                    blockingDuringLoad = GetBlockingCallCount();
                    loadingSeen = main->isLoadingCollection();
                    main->LoadSceneCollectionData(scenesPath("other").toUtf8().constData());
                },
                Qt::QueuedConnection);
        };
        main->LoadSceneCollectionData(scenesPath("fixture").toUtf8().constData());
        QVERIFY(loadingSeen);
        // While loading, the count of blocking calls is above 0, which tells other code that the
        // window is busy. It has to be back at 0 when the load has ended.
        QVERIFY(blockingDuringLoad > 0);
        QCOMPARE(GetBlockingCallCount(), 0);
        QVERIFY(log.contains("a collection is loading, other.json is not loaded", "main/scene"));
        OBSSourceAutoRelease stranger = obs_get_source_by_name("Only in other");
        QVERIFY(!stranger);
        QCOMPARE(currentSceneName(), QString("Beta"));
        QCOMPARE(disableSaving(), 0);
    }

    // The start's load of a short collection, its window not shown yet, runs no pass of the
    // event loop before its first 10 ms of loading sources (which a loaded machine can spend on
    // one source): what is posted meanwhile runs after it, or in a pass after those 10 ms,
    // counted from before the load's own clock starts.
    void startsShortLoadRunsNoEvents()
    {
        // The collection is cut down to the scene "Gamma", which has no items. With a single
        // source to load, there is little that could use up the first 10 ms.
        QJsonObject one = fixtureCollection();
        QJsonArray sources;
        for (const QJsonValue &source : one.value("sources").toArray()) {
            if (source.toObject().value("name").toString() == "Gamma")
                sources.append(source);
        }
        QCOMPARE(sources.size(), 1);
        one.insert("sources", sources);
        one.insert("current_scene", "Gamma");
        one.insert("current_program_scene", "Gamma");
        one.insert("scene_order", QJsonArray{QJsonObject{{"name", "Gamma"}}});
        writeJson(scenesPath("one-scene"), one);

        bool ran = false;
        QElapsedTimer sincePreload;
        qint64 ranAfterMs = -1;
        module.preloadHook = [&] {
            // The clock starts in the preload callback, before the load's own does. The time
            // measured is therefore never shorter than the load's, and a pass after its 10 ms
            // cannot look too early.
            sincePreload.start();
            QMetaObject::invokeMethod(main, [&] {
                ran = true;
                ranAfterMs = sincePreload.elapsed();
            }, Qt::QueuedConnection);
        };
        main->startLoad = true;
        main->LoadSceneCollectionData(scenesPath("one-scene").toUtf8().constData());
        main->startLoad = false;
        // Two results are right: the call has not run yet, or it ran after at least 10 ms. The
        // second is accepted because a busy machine can take that long over one source.
        QVERIFY2(!ran || ranAfterMs >= 10, qPrintable(QStringLiteral("ran %1 ms into the load").arg(ranAfterMs)));
        QCOMPARE(currentSceneName(), QString("Gamma"));
        // The queued call writes into local variables of this test, so it has to run before the
        // test returns. The wait makes sure of that and shows that the call was not lost.
        QTRY_VERIFY(ran);
    }

    // A read is taken by its own path only: one superseded by another path's start, or taken
    // for another path, is not handed out.
    void readsAreTakenByTheirPath()
    {
        const QString first = scenesPath("first-read");
        const QString second = scenesPath("second-read");
        writeBytes(first, QByteArray("{\"name\": \"first\"}"));
        writeBytes(second, QByteArray("{\"name\": \"second\"}"));
        const std::string a = first.toStdString();
        const std::string b = second.toStdString();
        const auto nameOf = [](const std::string &path) {
            OBSDataAutoRelease data = CollectionFileReader::take(path);
            return QString::fromUtf8(data ? obs_data_get_string(data, "name") : "");
        };
        // Three cases follow: a read taken by its own path; one for the first path replaced by a
        // start for the second; and one taken twice. In the last two the file has to be read anew,
        // and the name inside shows that no other file's data was handed out.
        CollectionFileReader::start(a);
        QCOMPARE(nameOf(a), QString("first"));
        CollectionFileReader::start(a);
        CollectionFileReader::start(b);
        QCOMPARE(nameOf(a), QString("first"));
        CollectionFileReader::start(b);
        QCOMPARE(nameOf(b), QString("second"));
        QCOMPARE(nameOf(b), QString("second"));
        QFile::remove(first);
        QFile::remove(second);
    }

    // The collection reader's one pass against libobs's reader, on the files the studio and the
    // tests write and on texts at the edges of JSON; where the pass refuses, libobs's reader
    // decides (the backup of a damaged file included).
    void readerMatchesLibobs_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("backup");
        QTest::addColumn<bool>("onePass");

        // The benchmark's collection: 20 scenes of 10 colour and image sources, as libobs saves
        // them and as the studio writes them after a load.
        main->ClearSceneData();
        const QString image = scenesFolder() + QStringLiteral("tile.png");
        QImage tile(8, 8, QImage::Format_ARGB32);
        tile.fill(Qt::darkCyan);
        // The image has to exist as a file, because the image sources made below load it from this
        // path.
        QVERIFY(tile.save(image));
        OBSDataAutoRelease bare = obs_data_create();
        {
            // The vector holds the scenes until all are saved. Each scene holds its own sources,
            // so their references can be dropped at the end of every turn.
            std::vector<OBSSceneAutoRelease> scenes;
            for (int s = 0; s < 20; ++s) {
                scenes.emplace_back(obs_scene_create(QStringLiteral("Scene %1").arg(s).toUtf8().constData()));
                for (int i = 0; i < 10; ++i) {
                    const QByteArray name = QStringLiteral("Source %1.%2").arg(s).arg(i).toUtf8();
                    OBSDataAutoRelease settings = obs_data_create();
                    // Even numbers become colours, odd ones images. The colour grows with the
                    // position, s * 10 + i, so scene 3 with source 4 adds 34 and no two are alike.
                    if (i % 2 == 0)
                        obs_data_set_int(settings, "color", 0xff000000u + static_cast<uint32_t>(s * 10 + i));
                    else
                        obs_data_set_string(settings, "file", image.toUtf8().constData());
                    OBSSourceAutoRelease source = obs_source_create(i % 2 == 0 ? "color_source_v3" : "image_source",
                                                                    name.constData(), settings, nullptr);
                    obs_scene_add(scenes.back(), source);
                }
            }
            OBSDataArrayAutoRelease sources = obs_save_sources();
            obs_data_set_array(bare, "sources", sources);
            obs_data_set_string(bare, "current_scene", "Scene 0");
        }
        main->ClearSceneData();
        const QByteArray bareText = obs_data_get_json(bare);
        // The text is checked before it is used: a collection that was saved incompletely would
        // still be equal for both readers and would test far less than intended.
        QVERIFY(bareText.count("\"id\":\"scene\"") == 20);
        // The file goes through the studio once, which adds all that a real collection holds
        // besides its sources. That gives the second text.
        writeBytes(scenesPath("bench"), bareText);
        main->LoadSceneCollectionData(scenesPath("bench").toUtf8().constData());
        QVERIFY(main->Save(scenesPath("bench").toUtf8().constData()));
        QByteArray studioText;
        {
            QFile file(scenesPath("bench"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            studioText = file.readAll();
        }
        QVERIFY(studioText.count("\"id\":\"scene\"") == 20);
        const QByteArray fixtureText = QJsonDocument(fixtureCollection()).toJson();
        main->ClearSceneData();

        QTest::newRow("benchmark collection, libobs's save") << bareText << QByteArray() << true;
        QTest::newRow("benchmark collection, the studio's save") << studioText << QByteArray() << true;
        QTest::newRow("fixture collection, indented") << fixtureText << QByteArray() << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"a\": 1}") << QByteArray() << true;
        QTest::newRow("byte-order mark before sources")
            << QByteArray("\xEF\xBB\xBF{\"sources\": [{\"a\": 1}, {\"b\": 2}]}") << QByteArray() << true;
        QTest::newRow("escapes and characters")
            << QByteArray("{\"t\\u00e9xt\": \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u20AC\\ud83d\\ude00 \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\", \"\": \"\"}")
            << QByteArray() << true;
        // The limits on the accepted side: the largest and smallest 64-bit integers, both kinds of
        // minus zero, the smallest positive double, and 1e-400, which is too small for a double
        // and still accepted. Their neighbours beyond the limits are among the refused rows.
        QTest::newRow("numbers")
            << QByteArray("{\"i\": 0, \"n\": -0, \"big\": 9223372036854775807, \"small\": -9223372036854775808, "
                          "\"r\": 0.1, \"nz\": -0.0, \"e\": 1e300, \"E\": -2.5E-3, \"tiny\": 4.9e-324, \"under\": 1e-400}")
            << QByteArray() << true;
        // A libobs array holds objects and nothing else, so numbers, texts and nested arrays drop
        // out of "mixed" and the two objects remain. The one pass has to drop the same elements.
        QTest::newRow("nulls, nesting and arrays without objects")
            << QByteArray("{\"gone\": null, \"t\": true, \"f\": false, \"o\": {\"p\": {}, \"q\": []},"
                          " \"mixed\": [1, \"s\", null, [{\"lost\": 1}], {\"kept\": [2, {\"deep\": true}]}, {}],"
                          " \"after\": 3}\n\t\r ")
            << QByteArray() << true;
        QTest::newRow("empty object") << QByteArray("{}") << QByteArray() << true;
        // A read taken after start() parses the "sources" array's elements apart from the rest.
        QTest::newRow("sources cut into elements, keys on both sides")
            << QByteArray("{\"a\": 1, \"sources\" : [ {\"name\": \"x\", \"v\": [1, {\"d\": 2}]} ,{\"name\": \"y\"},{}],"
                          " \"after\": {\"sources\": [{\"n\": 1}, {\"n\": 2}]}}")
            << QByteArray() << true;
        // Brackets, braces and escaped quotes inside strings must not count when the array is cut
        // into elements. A text that ends in an escaped backslash is the hard case: the quote
        // after it does close the string.
        QTest::newRow("sources with brackets and quotes in strings")
            << QByteArray("{\"sources\": [{\"a\": \"}]\\\"{[\"}, {\"b\": \"\\\\\"}, {\"c\": \"\\u005d\"}]}")
            << QByteArray() << true;
        QTest::newRow("sources with an element that is no object")
            << QByteArray("{\"sources\": [{\"a\": 1}, 2, null, {\"b\": 2}]}") << QByteArray() << true;
        // The key spells "sources" once its escape is resolved. However the reader treats it, the
        // data must be the same as libobs's.
        QTest::newRow("sources under an escaped key")
            << QByteArray("{\"sourc\\u0065s\": [{\"a\": 1}, {\"b\": 2}]}") << QByteArray() << true;
        QTest::newRow("sources, one element") << QByteArray("{\"sources\": [{\"a\": 1}]}") << QByteArray() << true;
        QTest::newRow("sources empty") << QByteArray("{\"sources\": [], \"b\": 2}") << QByteArray() << true;

        // The backup holds something that none of the damaged texts does, so the comparison shows
        // if a reader took part of a damaged file instead of its backup.
        const QByteArray good("{\"sources\": [{\"name\": \"from the backup\"}]}");
        QTest::newRow("damaged, with a backup") << QByteArray("{\"sources\": [{\"name\": ") << good << false;
        QTest::newRow("duplicate key") << QByteArray("{\"a\": 1, \"a\": 2}") << good << false;
        // The duplicate lies in a nested array that would be dropped anyway. The text is refused
        // all the same, so the reader must check even what it does not keep.
        QTest::newRow("duplicate key where arrays drop it")
            << QByteArray("{\"a\": [[{\"k\": 1, \"k\": 2}]]}") << good << false;
        QTest::newRow("integer beyond 64 bits") << QByteArray("{\"a\": 9223372036854775808}") << good << false;
        QTest::newRow("negative integer beyond 64 bits") << QByteArray("{\"a\": -9223372036854775809}") << good << false;
        QTest::newRow("real beyond a double") << QByteArray("{\"a\": 1e400}") << good << false;
        QTest::newRow("escaped nul") << QByteArray("{\"a\": \"x\\u0000y\"}") << good << false;
        QTest::newRow("lone surrogate") << QByteArray("{\"a\": \"\\ud800\"}") << good << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": \"\xC0\xAF\"}") << good << false;
        QTest::newRow("array as the whole file") << QByteArray("[{\"a\": 1}]") << good << false;
        QTest::newRow("number as the whole file") << QByteArray("3") << good << false;
        QTest::newRow("second byte-order mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}") << good << false;
        QTest::newRow("trailing text") << QByteArray("{\"a\": 1} x") << good << false;
        QTest::newRow("duplicate key once unescaped") << QByteArray("{\"a\": 1, \"\\u0061\": 2}") << good << false;
        QTest::newRow("numbers outside JSON") << QByteArray("{\"a\": [01, 1., .5, +1, -, 1e, 0x1]}") << good << false;
        QTest::newRow("words outside JSON") << QByteArray("{\"a\": tru, \"b\": nul}") << good << false;
        QTest::newRow("raw control character") << QByteArray("{\"a\": \"x\ty\"}") << good << false;
        QTest::newRow("unknown escape") << QByteArray("{\"a\": \"\\x41\"}") << good << false;
        QTest::newRow("high surrogate without its low one")
            << QByteArray("{\"a\": \"\\ud83d\\u0041\"}") << good << false;
        QTest::newRow("overlong UTF-8") << QByteArray("{\"a\": \"\xE0\x80\xAF\"}") << good << false;
        QTest::newRow("UTF-8 surrogate") << QByteArray("{\"a\": \"\xED\xA0\x80\"}") << good << false;
        QTest::newRow("UTF-8 beyond U+10FFFF") << QByteArray("{\"a\": \"\xF4\x90\x80\x80\"}") << good << false;
        QTest::newRow("UTF-8 cut short") << QByteArray("{\"a\": \"\xF0\x9F\x98\"}") << good << false;
        QTest::newRow("missing comma") << QByteArray("{\"a\": 1 \"b\": 2}") << good << false;
        QTest::newRow("trailing comma") << QByteArray("{\"a\": [1, 2,]}") << good << false;
        // An empty byte array that is not null: the file exists with no content, and there is no
        // backup. Both readers have to return nothing.
        QTest::newRow("empty file, no backup") << QByteArray("") << QByteArray() << false;
        QTest::newRow("sources twice") << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 2}], \"sources\": []}") << good
                                       << false;
        QTest::newRow("sources with a damaged element")
            << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 01}, {\"c\": 3}]}") << good << false;
        QTest::newRow("sources with a duplicate key in an element")
            << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 2, \"b\": 3}]}") << good << false;
        QTest::newRow("sources with a damaged rest")
            << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 2}], \"c\": tru}") << good << false;
        QTest::newRow("sources cut short") << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 2}") << good << false;
        QTest::newRow("sources, trailing comma")
            << QByteArray("{\"sources\": [{\"a\": 1}, {\"b\": 2},]}") << good << false;
        // Enough elements for further threads to share them; one far in is damaged.
        QByteArray many("{\"sources\": [");
        // Element 131 of 160 is written as 01 and the others are valid. However the elements are
        // shared out, the one failure has to make the whole pass refuse.
        for (int i = 0; i < 160; ++i)
            many += (i ? ", " : "") + (i == 131 ? QByteArray("{\"n\": 01}") : "{\"n\": " + QByteArray::number(i) + "}");
        QTest::newRow("many sources, one damaged") << many + "]}" << good << false;
    }

    void readerMatchesLibobs()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, backup);
        QFETCH(bool, onePass);
        const QString path = scenesPath("reader");
        // libobs's reader moves a backup onto a damaged file: each side starts from the same files.
        const auto lay = [&]() {
            writeBytes(path, content);
            QFile::remove(path + ".bak");
            if (!backup.isNull())
                writeBytes(path + ".bak", backup);
        };
        const std::string file = path.toStdString();

        // parse() takes the text without a byte-order mark, so one is cut off here. A second one
        // stays in the text and has to be refused. read() and take() get the file as it is, mark
        // included.
        const QByteArray text = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
        OBSDataAutoRelease parsed = CollectionFileReader::parse(text.constData(), size_t(text.size()));
        // This fixes which texts the one pass accepts. Without it, a pass that refused everything
        // would still agree with libobs below, by leaving each file to libobs's reader.
        QCOMPARE(bool(parsed), onePass);

        lay();
        // libobs's reader is the measure: it falls back to the file with the extension "bak" when
        // the first cannot be parsed. The same files are laid out again before the reader under
        // test has its turn.
        OBSDataAutoRelease expected = obs_data_create_from_json_file_safe(file.c_str(), "bak");
        lay();
        OBSDataAutoRelease read = CollectionFileReader::read(file);
        QVERIFY(bool(expected) == bool(read));
        const QString difference = dataDifference(expected, read);
        QVERIFY2(difference.isEmpty(), difference.toUtf8().constData());
        // A text that was accepted in one pass is compared directly as well, since read() could
        // have come to its result by the fallback.
        if (parsed) {
            const QString fromParse = dataDifference(expected, parsed);
            QVERIFY2(fromParse.isEmpty(), fromParse.toUtf8().constData());
        }
        // The text written from both is compared too, because it is what a later save would store.
        if (expected)
            QCOMPARE(QByteArray(obs_data_get_json(read)), QByteArray(obs_data_get_json(expected)));

        // The same file read ahead, as a load takes it: the elements the one pass parsed come with
        // the defaults libobs's load sets in them.
        lay();
        CollectionFileReader::start(file);
        OBSDataAutoRelease taken = CollectionFileReader::take(file);
        QVERIFY(bool(expected) == bool(taken));
        // obs_data_array_item() returns the element itself and not a copy, so the defaults go into
        // the expected data. This has to come after the comparisons with read() and parse(), whose
        // results do not have them; nor does a file that fell back to libobs's reader.
        if (parsed) {
            OBSDataArrayAutoRelease sources = obs_data_get_array(expected, "sources");
            for (size_t i = 0; i < obs_data_array_count(sources); ++i) {
                OBSDataAutoRelease element = obs_data_array_item(sources, i);
                obs_ext_prepare_source_data(element);
            }
        }
        const QString fromTake = dataDifference(expected, taken);
        QVERIFY2(fromTake.isEmpty(), fromTake.toUtf8().constData());
        if (expected)
            QCOMPARE(QByteArray(obs_data_get_json(taken)), QByteArray(obs_data_get_json(expected)));
        QFile::remove(path);
        QFile::remove(path + ".bak");
    }
};

TVC_TEST_MAIN_STUDIO(tst_collection)
#include "tst_collection.moc"
