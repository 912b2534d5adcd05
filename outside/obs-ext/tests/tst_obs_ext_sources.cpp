// The side-table extensions over a running libobs with in-process source and filter types: a
// capture-state or name-suffix change is signalled once, copying filters follows its predicate,
// the CPU figures lie in 0..100 and rise with a busy thread, a reset ends a running transition,
// and the render target reads back.
#include "obs-ext.h"

#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QMap>
#include <QGuiApplication>
#include <QtTest>

#include <obs-nix-platform.h>
#include <obs.hpp>

#include <X11/Xlib.h>

#include <atomic>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The callbacks are captureless lambdas, which convert to the plain C function pointers of the
// info structs; members that are not set stay null through the empty initialiser. It has to run
// with libobs started, since registering a type adds it to the running core.
void registerTypes()
{
    static obs_source_info input = {};
    input.id = "tvc_test_ext_input";
    input.type = OBS_SOURCE_TYPE_INPUT;
    input.output_flags = OBS_SOURCE_VIDEO;
    input.get_name = [](void *) { return "Test Input"; };
    // The source itself serves as its private data: later callbacks get the obs_source_t pointer
    // back as data, and destroy has nothing to free.
    input.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
    input.destroy = [](void *) {};
    input.get_width = [](void *) -> uint32_t { return 16; };
    input.get_height = [](void *) -> uint32_t { return 16; };
    input.video_render = [](void *, gs_effect_t *) {};
    obs_register_source(&input);

    // Its own last media notice comes while it is destroyed, as a music source's may.
    static obs_source_info lateMedia = input;
    // The copy keeps the size, render and create callbacks of input and replaces its id and
    // destroy. It is made when control reaches the static, so input must be filled in before it.
    lateMedia.id = "tvc_test_ext_late_media";
    lateMedia.destroy = [](void *data) { obs_source_declare_media_signals(static_cast<obs_source_t *>(data)); };
    obs_register_source(&lateMedia);

    static obs_source_info filters[2] = {};
    // The second id is the one that copyFiltersFollowsItsPredicate leaves out. Registering a plain
    // type under it lets that test run without loading a plugin.
    const char *ids[2] = {"tvc_test_ext_filter", "noise_suppress_filter_rnnoise"};
    for (int i = 0; i < 2; ++i) {
        filters[i].id = ids[i];
        filters[i].type = OBS_SOURCE_TYPE_FILTER;
        filters[i].output_flags = OBS_SOURCE_VIDEO;
        filters[i].get_name = [](void *) { return "Test Filter"; };
        filters[i].create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
        filters[i].destroy = [](void *) {};
        obs_register_source(&filters[i]);
    }

    static obs_source_info transition = {};
    transition.id = "tvc_test_ext_transition";
    transition.type = OBS_SOURCE_TYPE_TRANSITION;
    transition.output_flags = OBS_SOURCE_VIDEO;
    transition.get_name = [](void *) { return "Test Transition"; };
    transition.create = [](obs_data_t *, obs_source_t *source) -> void * { return source; };
    transition.destroy = [](void *) {};
    transition.video_render = [](void *data, gs_effect_t *) {
        obs_transition_video_render(static_cast<obs_source_t *>(data), nullptr);
    };
    // False tells libobs that no audio was rendered, so the output arguments may stay untouched.
    transition.audio_render = [](void *, uint64_t *, obs_source_audio_mix *, uint32_t, size_t, size_t) {
        return false;
    };
    obs_register_source(&transition);

    // Stands for the stock replay buffer: an output of its id that declares "saved".
    static obs_output_info replay = {};
    replay.id = "replay_buffer";
    replay.flags = OBS_OUTPUT_AV | OBS_OUTPUT_ENCODED;
    replay.get_name = [](void *) { return "Test Replay Buffer"; };
    replay.create = [](obs_data_t *, obs_output_t *output) -> void * {
        // Declared at creation, "saved" already exists when the test attaches the result signal to
        // the new output.
        signal_handler_add(obs_output_get_signal_handler(output), "void saved()");
        return output;
    };
    replay.destroy = [](void *) {};
    // The output refuses to start, so no recording ever stands behind a "saved" that the test
    // raises by hand.
    replay.start = [](void *) { return false; };
    replay.stop = [](void *, uint64_t) {};
    replay.encoded_packet = [](void *, encoder_packet *) {};
    obs_register_output(&replay);
}

// Counts the raises of one signal; its address is passed as the callback data, so a counter on the
// stack must be disconnected before it goes out of scope. The count is a plain int and suits
// signals raised on the test's own thread; the test with several threads has an atomic one of its
// own.
struct SignalCount {
    int count = 0;
    static void bump(void *data, calldata_t *) { ++static_cast<SignalCount *>(data)->count; }
};

// This clock adds up the CPU time of all threads of the process, so it advances with the busy
// thread even while the test's own thread sleeps. Two seconds and 500000000 nanoseconds give 2.5.
double processCpuSeconds()
{
    timespec ts = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

// Each default in the data and in its objects and arrays, by path, with its value as text.
void collectDefaults(obs_data_t *data, const QString &at, QMap<QString, QString> *defaults)
{
    // obs_data_first takes a reference on the item and obs_data_item_next passes it on to the next
    // one, so a loop that runs to the end leaves nothing to release. Leaving it early would need
    // an obs_data_item_release.
    for (obs_data_item_t *item = obs_data_first(data); item; obs_data_item_next(&item)) {
        const QString path = at + QString::fromUtf8(obs_data_item_get_name(item));
        if (obs_data_item_has_default_value(item)) {
            QString value;
            switch (obs_data_item_gettype(item)) {
            case OBS_DATA_NUMBER:
                // Seventeen significant digits keep any two different doubles apart as text, so
                // comparing the strings is as strict as comparing the numbers.
                value = QString::number(obs_data_item_get_default_double(item), 'g', 17);
                break;
            case OBS_DATA_BOOLEAN: value = obs_data_item_get_default_bool(item) ? "true" : "false"; break;
            case OBS_DATA_STRING: value = QString::fromUtf8(obs_data_item_get_default_string(item)); break;
            // For an object or array default the text records just the type number; what it
            // contains is collected by the recursion below.
            default: value = QStringLiteral("type %1").arg(int(obs_data_item_gettype(item))); break;
            }
            defaults->insert(path, value);
        }
        // Done whether or not the item has a default itself, because a container saved as a user
        // value can hold defaults further down. In saved entry 0, the first filter's push-to-talk
        // gets the path "0/filters[0]/push-to-talk".
        if (obs_data_item_gettype(item) == OBS_DATA_OBJECT) {
            OBSDataAutoRelease object = obs_data_item_get_obj(item);
            collectDefaults(object, path + '/', defaults);
        } else if (obs_data_item_gettype(item) == OBS_DATA_ARRAY) {
            // The getters for objects, arrays and elements return new references, which the
            // auto-release holders give back at the end of their scope.
            OBSDataArrayAutoRelease array = obs_data_item_get_array(item);
            for (size_t i = 0; i < obs_data_array_count(array); ++i) {
                OBSDataAutoRelease element = obs_data_array_item(array, i);
                collectDefaults(element, path + QStringLiteral("[%1]/").arg(i), defaults);
            }
        }
    }
}

// Qt Test runs initTestCase first, then the test slots in the order they are declared, then
// cleanupTestCase. One libobs run and one X display serve them all, so a test has to leave no
// handlers connected to its locals.
class tst_obs_ext_sources : public QObject {
    Q_OBJECT

    Display *m_display = nullptr;

private slots:
    void initTestCase()
    {
        // A failed check returns from initTestCase, and Qt Test then skips the test slots but
        // still calls cleanupTestCase.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the graphics test needs an X display");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        // libobs reads the platform and the display while it starts and again when it opens the
        // graphics device, so both are set before obs_startup.
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(m_display);
        const QByteArray config = QDir(tvc::test::TestEnvironment::root()).filePath("obs-config").toUtf8();
        QVERIFY(obs_startup("en-US", config.constData(), nullptr));
        // Transitions and the render-target test need the graphics device.
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        registerTypes();
    }

    void cleanupTestCase()
    {
        // Start-up may have failed before libobs ran, hence the two guards. The display is closed
        // last, because libobs uses it until it has shut down.
        if (obs_initialized())
            tvc::test::shutdownObs();
        if (m_display)
            XCloseDisplay(m_display);
    }

    // Each new replay buffer gets the result signal, also one that takes a released one's place
    // in memory; a save that left no file reports an error.
    void everyReplayBufferReportsItsSaves()
    {
        // The output is released at the end of the round, before the next one is created, which
        // gives the allocator the chance to hand out the same address again.
        for (int round = 0; round < 8; ++round) {
            OBSOutputAutoRelease replay = obs_output_create("replay_buffer", "replay", nullptr, nullptr);
            QVERIFY(replay);
            QVERIFY(obs_replay_buffer_attach_saved_signal(replay));
            // Attaching again also succeeds but must not connect a second time: the one "saved"
            // below would otherwise be counted twice.
            QVERIFY(obs_replay_buffer_attach_saved_signal(replay));
            struct Result {
                int count = 0;
                long long code = 0;
            } result;
            signal_handler_t *replaySignals = obs_output_get_signal_handler(replay);
            // Kept in a variable because connect and disconnect must be given the same function
            // pointer along with the same data pointer.
            auto seen = [](void *data, calldata_t *params) {
                auto *r = static_cast<Result *>(data);
                ++r->count;
                r->code = calldata_int(params, "code");
            };
            signal_handler_connect(replaySignals, "replay_buffer_saved", seen, &result);
            // "saved" is declared without parameters, so an empty calldata is enough.
            calldata_t cd = {};
            signal_handler_signal(replaySignals, "saved", &cd);
            calldata_free(&cd);
            QCOMPARE(result.count, 1);
            // The cast gives both sides one type, which QCOMPARE requires.
            QCOMPARE(result.code, (long long)OBS_OUTPUT_ERROR);
            signal_handler_disconnect(replaySignals, "replay_buffer_saved", seen, &result);
        }
        QVERIFY(!obs_replay_buffer_attach_saved_signal(nullptr));
    }

    void captureStateIsSignalledOncePerChange()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_test_ext_input", "capture", nullptr, nullptr);
        QVERIFY(source);
        // Starts at a value the getter is not expected to write, so the 0 checked next must come
        // from the call.
        int code = -1;
        // A source that has reported nothing yet counts as valid, with code 0.
        QVERIFY(obs_source_get_capture_valid(source, &code));
        QCOMPARE(code, 0);

        SignalCount raised;
        // The declaration comes before the connection, since signal_handler_connect finds no
        // signal to join under an undeclared name.
        obs_source_declare_capture_state(source);
        signal_handler_connect(obs_source_get_signal_handler(source), "capture_state", SignalCount::bump, &raised);
        obs_source_set_capture_valid(source, false, 3);
        QCOMPARE(raised.count, 1);
        // A source that reports on every frame repeats itself: no change, no signal.
        obs_source_set_capture_valid(source, false, 3);
        QCOMPARE(raised.count, 1);
        QVERIFY(!obs_source_get_capture_valid(source, &code));
        QCOMPARE(code, 3);
        // The code 4 passed along with a valid state is not kept: the getter reads 0 below. The
        // change itself is what raises the count from 1 to 2.
        obs_source_set_capture_valid(source, true, 4);
        QCOMPARE(raised.count, 2);
        QVERIFY(obs_source_get_capture_valid(source, &code));
        QCOMPARE(code, 0);
        // The counter was declared after the source and is therefore destroyed first, so the
        // source must let go of it here.
        signal_handler_disconnect(obs_source_get_signal_handler(source), "capture_state", SignalCount::bump, &raised);
    }

    // A source in a released one's place in memory declares its media signals anew, also when
    // the released one declared them again while it was destroyed.
    void mediaSignalsOfASourceInAReleasedOnesPlace()
    {
        // These addresses are compared and never dereferenced; the sources behind them are gone.
        std::set<const obs_source_t *> released;
        int reused = 0;
        // Reuse depends on the allocator, so the loop goes on until three sources have taken an
        // earlier address, and gives up after 2000 rounds.
        for (int round = 0; round < 2000 && reused < 3; ++round) {
            // The last one's destruction over, its memory is free for this one.
            obs_wait_for_destroy_queue();
            OBSSourceAutoRelease source = obs_source_create_private("tvc_test_ext_late_media", "late", nullptr);
            QVERIFY(source);
            if (released.count(source.Get()))
                ++reused;
            // If a record left by the former source made this call do nothing, the new signal
            // handler would have no "media_state_changed", the connection would fail and the count
            // would stay 0.
            obs_source_declare_media_signals(source);
            SignalCount changed;
            signal_handler_t *handler = obs_source_get_signal_handler(source);
            signal_handler_connect(handler, "media_state_changed", SignalCount::bump, &changed);
            calldata_t data = {};
            calldata_set_ptr(&data, "source", source.Get());
            signal_handler_signal(handler, "media_state_changed", &data);
            calldata_free(&data);
            QVERIFY2(changed.count == 1, qPrintable(QStringLiteral("round %1, %2 in a released one's place").arg(round).arg(reused)));
            signal_handler_disconnect(handler, "media_state_changed", SignalCount::bump, &changed);
            // Noted while the source still lives; the holder releases it when the round ends, so
            // its address counts as a former one from the next round on.
            released.insert(source.Get());
        }
        // Without a single reuse the checks above would have passed without touching the case this
        // test is for.
        QVERIFY2(reused > 0, "no source took a released one's place");
    }

    // "source_notify" of a source that never declared it comes at its first raise, with the
    // added handlers connected once; a raise from several threads at once reaches them all.
    void notifyHandlersJoinAtTheFirstDeclaration()
    {
        // The count is atomic because eight threads raise the signal at the same time further
        // down.
        struct Raised {
            std::atomic<int> count{0};
            static void bump(void *data, calldata_t *) { ++static_cast<Raised *>(data)->count; }
        } added;
        obs_ext_add_notify_handler(Raised::bump, &added);
        // The same pair of function and data is added twice on purpose. Two raises then give 2,
        // where a double connection would give 4.
        obs_ext_add_notify_handler(Raised::bump, &added);
        OBSSourceAutoRelease raised = obs_source_create("tvc_test_ext_input", "raised", nullptr, nullptr);
        OBSSourceAutoRelease declared = obs_source_create("tvc_test_ext_input", "declared", nullptr, nullptr);
        obs_source_signal_notify(raised, 3, 0);
        obs_source_signal_notify(raised, 3, 0);
        QCOMPARE(added.count.load(), 2);

        // Declared first, the signal takes other connections as well.
        obs_source_declare_notify_signals(declared, false);
        obs_source_declare_notify_signals(declared, false);
        SignalCount own;
        signal_handler_t *declaredSignals = obs_source_get_signal_handler(declared);
        signal_handler_connect(declaredSignals, "source_notify", SignalCount::bump, &own);
        obs_source_signal_notify(declared, 3, 0);
        QCOMPARE(added.count.load(), 3);
        QCOMPARE(own.count, 1);
        signal_handler_disconnect(declaredSignals, "source_notify", SignalCount::bump, &own);

        OBSSourceAutoRelease together = obs_source_create("tvc_test_ext_input", "together", nullptr, nullptr);
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                // A starting gate: a thread counts itself in and yields until all eight are there,
                // so that the raises compete for the first declaration of the signal.
                for (++ready; ready < kThreads;)
                    std::this_thread::yield();
                obs_source_signal_notify(together, 3, 0);
            });
        for (std::thread &thread : threads)
            thread.join();
        // Eight raises on top of 3 make 11. A lower count would mean that a raise got through
        // before the handler had joined, a higher one that it had joined more than once.
        QCOMPARE(added.count.load(), 3 + kThreads);

        // Removed, the handler joins no later source; those it has joined keep it.
        obs_ext_remove_notify_handler(Raised::bump, &added);
        OBSSourceAutoRelease later = obs_source_create("tvc_test_ext_input", "later", nullptr, nullptr);
        obs_source_signal_notify(later, 3, 0);
        // The count stays at 11, as the new source was never joined; the raise on the older source
        // below brings it to 12.
        QCOMPARE(added.count.load(), 3 + kThreads);
        obs_source_signal_notify(raised, 3, 0);
        QCOMPARE(added.count.load(), 4 + kThreads);
        // These three sources still hold a pointer to the local counter. The one created after the
        // removal does not and needs no disconnect.
        signal_handler_disconnect(obs_source_get_signal_handler(raised), "source_notify", Raised::bump, &added);
        signal_handler_disconnect(obs_source_get_signal_handler(declared), "source_notify", Raised::bump, &added);
        signal_handler_disconnect(obs_source_get_signal_handler(together), "source_notify", Raised::bump, &added);
    }

    void nameSuffixIsSignalledWhenItChanges()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_test_ext_input", "suffixed", nullptr, nullptr);
        // The comparison accepts a null pointer as well as an empty text, since a null and an
        // empty QString are equal.
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(source)), QString());
        SignalCount raised;
        obs_source_declare_rename_ext(source);
        signal_handler_connect(obs_source_get_signal_handler(source), "rename_ext", SignalCount::bump, &raised);
        obs_source_set_name_ext(source, " (camera)");
        // Setting the same text again is no change, so the count stays at 1.
        obs_source_set_name_ext(source, " (camera)");
        QCOMPARE(raised.count, 1);
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(source)), QStringLiteral(" (camera)"));
        // Null clears the suffix, which is a change like any other and brings the count to 2.
        obs_source_set_name_ext(source, nullptr);
        QCOMPARE(raised.count, 2);
        QCOMPARE(QString::fromUtf8(obs_source_get_name_ext(source)), QString());
        signal_handler_disconnect(obs_source_get_signal_handler(source), "rename_ext", SignalCount::bump, &raised);
    }

    // The predicate skips the noise suppression; the others arrive in order, a taken name
    // numbered.
    void copyFiltersFollowsItsPredicate()
    {
        OBSSourceAutoRelease from = obs_source_create("tvc_test_ext_input", "from", nullptr, nullptr);
        OBSSourceAutoRelease to = obs_source_create("tvc_test_ext_input", "to", nullptr, nullptr);
        for (const auto &[id, name] : {std::pair{"tvc_test_ext_filter", "first"},
                                       std::pair{"noise_suppress_filter_rnnoise", "denoise"},
                                       std::pair{"tvc_test_ext_filter", "second"}}) {
            OBSSourceAutoRelease filter = obs_source_create(id, name, nullptr, nullptr);
            // The source takes its own reference on the filter, so the local one may go at the end
            // of the round.
            obs_source_filter_add(from, filter);
        }
        // The target already has a filter named "second", which forces the copy of that name to
        // become "second 2".
        OBSSourceAutoRelease taken = obs_source_create("tvc_test_ext_filter", "second", nullptr, nullptr);
        obs_source_filter_add(to, taken);

        obs_source_copy_filters_with_callback(
            to, from,
            [](void *, obs_source_t *filter) {
                // True lets the filter be copied; strcmp gives 0 for the noise suppression id, so
                // that one is left out.
                return strcmp(obs_source_get_id(filter), "noise_suppress_filter_rnnoise") != 0;
            },
            nullptr);

        QStringList names;
        obs_source_enum_filters(
            to,
            [](obs_source_t *, obs_source_t *filter, void *data) {
                static_cast<QStringList *>(data)->append(QString::fromUtf8(obs_source_get_name(filter)));
            },
            &names);
        // Sorting makes the check independent of the order in which libobs enumerates filters. Of
        // the three names, one was there before and two were copied; "denoise" is absent.
        names.sort();
        QCOMPARE(names, (QStringList{"first", "second", "second 2"}));
    }

    // The defaults prepared in a source's saved data are among those libobs's load sets in it,
    // with the same values: a source's own, its filters' and a scene's items'. No user value
    // changes.
    void preparedDataHoldsTheLoadsDefaults()
    {
        // Kept as JSON text, so that the load and the preparation below each parse a fresh copy of
        // the same data. The index starts the default paths: 0 is the input, 1 the scene, 2 the
        // short input and 3 the short scene.
        std::vector<std::string> saved;
        {
            OBSSourceAutoRelease input = obs_source_create("tvc_test_ext_input", "prepared input", nullptr, nullptr);
            OBSSourceAutoRelease filter = obs_source_create("tvc_test_ext_filter", "prepared filter", nullptr, nullptr);
            obs_source_filter_add(input, filter);
            OBSSceneAutoRelease scene = obs_scene_create("prepared scene");
            obs_scene_add(scene, input);
            for (obs_source_t *source : {input.Get(), obs_scene_get_source(scene)}) {
                OBSDataAutoRelease data = obs_save_source(source);
                // The text belongs to the data object and goes with it, so it is copied into the
                // string at once.
                saved.emplace_back(obs_data_get_json(data));
                obs_source_remove(source);
            }
        }
        // What a hand-written or older file may hold: no audio settings at all.
        saved.emplace_back(R"({"id": "tvc_test_ext_input", "name": "short input",
                               "filters": [{"id": "tvc_test_ext_filter", "name": "short filter"}]})");
        saved.emplace_back(R"({"id": "scene", "name": "short scene"})");

        QMap<QString, QString> loadedDefaults;
        std::vector<OBSSourceAutoRelease> loaded;
        for (size_t i = 0; i < saved.size(); ++i) {
            OBSDataAutoRelease data = obs_data_create_from_json(saved[i].c_str());
            // The holder stays in the vector, which keeps the input of entry 0 alive for the scene
            // of entry 1, whose item refers to it.
            loaded.emplace_back(obs_load_source(data));
            QVERIFY(loaded.back());
            // A scene reads its items in this second step, so the defaults are collected after it;
            // before it, those of the items would be absent.
            obs_source_load2(loaded.back());
            collectDefaults(data, QStringLiteral("%1/").arg(i), &loadedDefaults);
        }
        for (const OBSSourceAutoRelease &source : loaded)
            obs_source_remove(source);

        QMap<QString, QString> preparedDefaults;
        for (size_t i = 0; i < saved.size(); ++i) {
            OBSDataAutoRelease data = obs_data_create_from_json(saved[i].c_str());
            OBSDataAutoRelease untouched = obs_data_create_from_json(saved[i].c_str());
            obs_ext_prepare_source_data(data);
            // obs_data_get_json writes user values and leaves defaults out. Equal texts therefore
            // show that the preparation added defaults and changed no user value.
            QCOMPARE(QByteArray(obs_data_get_json(data)), QByteArray(obs_data_get_json(untouched)));
            collectDefaults(data, QStringLiteral("%1/").arg(i), &preparedDefaults);
        }
        // These paths cover a source, a filter and a scene item in both full and short data.
        // Without them an empty result would pass the loop below unnoticed.
        for (const char *path : {"0/volume", "0/filters[0]/push-to-talk", "1/settings/items[0]/align", "2/mixers",
                                 "2/filters[0]/balance", "3/volume"})
            QVERIFY2(preparedDefaults.contains(QString::fromLatin1(path)), path);
        // The check goes one way: what was prepared must be among the loaded defaults with the
        // same value, while the load may set more.
        for (auto it = preparedDefaults.cbegin(); it != preparedDefaults.cend(); ++it) {
            QVERIFY2(loadedDefaults.contains(it.key()), qPrintable(it.key()));
            QCOMPARE(it.value(), loadedDefaults.value(it.key()));
        }
        // Null is accepted; returning without a crash is the whole check.
        obs_ext_prepare_source_data(nullptr);
    }

    void cpuFiguresRiseWithABusyThread()
    {
        os_cpu_usage_info_ex_t *info = os_cpu_usage_info_start_ex();
        QVERIFY(info);
        // Negative start values lie outside the expected range, so a figure that was not written
        // would fail the checks.
        double process = -1, total = -1;
        // Usage is measured over an interval, so some time has to pass between the start and the
        // first query.
        QTest::qWait(300);
        QVERIFY(os_cpu_usage_info_query_ex(info, &process, &total));
        const double idle = process;

        // Busy until this process has spent a second of CPU time.
        const double until = processCpuSeconds() + 1.0;
        std::atomic<bool> stop{false};
        std::thread busy([&stop]() {
            // Volatile keeps the compiler from dropping the increments, whose result nobody reads.
            volatile unsigned long spin = 0;
            while (!stop)
                ++spin;
        });
        while (processCpuSeconds() < until)
            QTest::qWait(20);
        QVERIFY(os_cpu_usage_info_query_ex(info, &process, &total));
        // Stopped after the query, so the thread is busy up to the moment the figures are taken.
        stop = true;
        busy.join();
        os_cpu_usage_info_destroy_ex(info);

        QVERIFY2(process > idle, qPrintable(QStringLiteral("idle %1, busy %2").arg(idle).arg(process)));
        QVERIFY(process > 0.0 && process <= 100.0);
        QVERIFY(total > 0.0 && total <= 100.0);
        QVERIFY(!os_cpu_usage_info_query_ex(nullptr, &process, &total));
    }

    // A long transition still runs until it is reset; then its destination is its first source.
    void resetEndsARunningTransition()
    {
        OBSSourceAutoRelease transition = obs_source_create_private("tvc_test_ext_transition", "cut over", nullptr);
        OBSSourceAutoRelease from = obs_source_create("tvc_test_ext_input", "scene from", nullptr, nullptr);
        OBSSourceAutoRelease to = obs_source_create("tvc_test_ext_input", "scene to", nullptr, nullptr);
        obs_transition_set(transition, from);
        // 600000 milliseconds are ten minutes, far longer than the test takes, so the transition
        // cannot end by itself before the reset.
        QVERIFY(obs_transition_start(transition, OBS_TRANSITION_MODE_AUTO, 600000, to));
        OBSSourceAutoRelease first = obs_transition_get_source(transition, OBS_TRANSITION_SOURCE_A);
        QCOMPARE(first.Get(), from.Get());

        obs_transition_reset_sources(transition);
        // obs_transition_get_source returns a new reference, and assigning it to the holder
        // releases the former one.
        first = obs_transition_get_source(transition, OBS_TRANSITION_SOURCE_A);
        QCOMPARE(first.Get(), to.Get());
        OBSSourceAutoRelease second = obs_transition_get_source(transition, OBS_TRANSITION_SOURCE_B);
        QVERIFY(!second);
        obs_transition_reset_sources(from); // not a transition: nothing happens
        // Drops the source that the transition still holds after the reset.
        obs_transition_clear(transition);
    }

    // A render target cleared to one colour reads back as that colour.
    void renderTargetReadsBack()
    {
        // Graphics calls need the context to be current on this thread. The results go into locals
        // while it is held and are checked after it has been left.
        obs_enter_graphics();
        gs_texrender_t *render = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
        QVERIFY(gs_texrender_begin(render, 32, 16));
        vec4 colour;
        vec4_set(&colour, 1.0f, 0.0f, 0.0f, 1.0f);
        gs_clear(GS_CLEAR_COLOR, &colour, 0.0f, 0);
        // Beginning the texrender makes its texture the current target, which is the surface the
        // map call then reads.
        const bool targetSet = gs_get_current_display_target() == gs_texrender_get_texture(render);
        uint32_t cx = 0, cy = 0, line = 0;
        gs_color_format format = GS_UNKNOWN;
        uint8_t *pixels = nullptr;
        const bool mapped = gs_device_canvas_map(&cx, &cy, &format, &pixels, &line);
        // QByteArray copies the four bytes of the first pixel, so the check at the end does not
        // depend on the mapped memory, which is not touched after the render target is gone.
        const QByteArray first = mapped ? QByteArray(reinterpret_cast<const char *>(pixels), 4) : QByteArray();
        gs_texrender_end(render);
        gs_texrender_destroy(render);
        obs_leave_graphics();

        // A failed check returns at once; placed before obs_leave_graphics, these would leave the
        // context held.
        QVERIFY(targetSet);
        QVERIFY(mapped);
        QCOMPARE(cx, 32u);
        QCOMPARE(cy, 16u);
        QCOMPARE(int(format), int(GS_RGBA));
        // A row of 32 pixels at 4 bytes takes 128 bytes; the line size may be larger, as rows can
        // be padded.
        QVERIFY(line >= 32 * 4);
        // Opaque red in the byte order R, G, B, A. The length is given because the zero bytes
        // would otherwise end the text.
        QCOMPARE(first, QByteArray("\xff\x00\x00\xff", 4));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so its moc output is included here, after the
// definition.
TVC_TEST_MAIN_APP(QGuiApplication, tst_obs_ext_sources)
#include "tst_obs_ext_sources.moc"
