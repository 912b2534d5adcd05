// The module frame as libobs sees it: a plug-in of the tests loaded from its folder into real
// libobs, its exports, text lookup, extended slots, the stock callbacks passed through and the
// created notification.
#include "obs-ext.h"
#include "obs-test-ext.h"

#include "ObsPluginModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <obs.hpp>
#include <util/platform.h>

// QtTest runs the private slots in the order they are declared, and all of them share one libobs
// and one loaded module. A test that changes module-wide state, such as the language, therefore
// has to put it back for those after it.
class tst_module_frame : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    // Set once by initTestCase and used by the later tests.
    obs_module_t *m_module = nullptr;

    // Looks up a symbol in the plug-in's own library. F must match the exported function's real
    // signature, as the cast checks nothing. A missing symbol gives null, so callers verify the
    // pointer before they call it.
    template<typename F> F exported(const char *name)
    {
        return reinterpret_cast<F>(os_dlsym(obs_get_module_lib(m_module), name));
    }

    // Signal callback for a test's local counter: param must point to an int that outlives the
    // connection.
    static void countCall(void *param, calldata_t *)
    {
        ++*static_cast<int *>(param);
    }

    // Sends a fresh object that holds only the method and reads the answer from the same object. A
    // key the source did not write reads as 0, so an expected 0 would not prove that it answered.
    static long long query(obs_source_t *source, const char *method, const char *key)
    {
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_string(data, "method", method);
        obs_source_get_private_data(source, data.Get());
        return obs_data_get_int(data, key);
    }

private slots:
    // Video and audio are set up before the module is loaded, so its types are registered in a
    // running libobs. If a check fails here, QtTest runs none of the tests, which is why they use
    // m_module without a null check.
    void initTestCase()
    {
        QVERIFY2(m_obs.start("de-DE"), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        // The audio output has to run for the mixer to call audio_render in
        // stockCallbacksReachTheType.
        obs_audio_info audio = {48000, SPEAKERS_STEREO};
        QVERIFY(obs_reset_audio(&audio));
        m_module = tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_TEST_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_TEST_PLUGIN_DATA_DIR), "tvc-frame-test");
        QVERIFY(m_module);
    }

    void cleanupTestCase()
    {
        m_obs.stop();
    }

    void exportsOfTheFrame()
    {
        QCOMPARE(QString::fromUtf8(obs_get_module_name(m_module)), QStringLiteral("tvc-frame-test"));
        QCOMPARE(QString::fromUtf8(obs_get_module_name(m_module)),
                 QString::fromUtf8(obs_get_module_description(m_module)));
        auto version = exported<uint32_t (*)()>("obs_module_ver");
        QVERIFY(version);
        // The unsigned suffix matters: QCOMPARE needs both sides to have the same type, here
        // uint32_t.
        QCOMPARE(version(), 0x18000003u);
        auto internal = exported<bool (*)()>("obs_is_internal_module");
        QVERIFY(internal && internal());
    }

    // The language given over the default one, switched by a second call; a key of neither is the
    // text itself, and so is every key once the lookup is freed.
    void textLookup()
    {
        // The display name comes from the type's get_name, which asks the plug-in's text lookup on
        // each call, so it shows the language loaded at that moment.
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_test_source")), QStringLiteral("Rahmentest"));
        // The German texts lack this key, so the English default shows through.
        QCOMPARE(QString::fromUtf8(obs_module_get_locale_text(m_module, "FrameTest.Only")),
                 QStringLiteral("Only in English"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_bare_source")),
                 QStringLiteral("FrameTest.Missing"));

        // libobs passes the new language on to its loaded modules, so the plug-in's lookup is
        // replaced without reloading the plug-in.
        obs_set_locale("en-US");
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_test_source")), QStringLiteral("Frame test"));
        obs_set_locale("de-DE");
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_test_source")), QStringLiteral("Rahmentest"));

        auto freeLocale = exported<void (*)()>("obs_module_free_locale");
        auto setLocale = exported<void (*)(const char *)>("obs_module_set_locale");
        QVERIFY(freeLocale && setLocale);
        // Called directly on the export, so libobs itself still holds de-DE while the plug-in has
        // no texts.
        freeLocale();
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_test_source")),
                 QStringLiteral("FrameTest.Name"));
        // Loads the texts again, so the tests that follow find the module as this one did.
        setLocale("de-DE");
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("tvc_frame_test_source")), QStringLiteral("Rahmentest"));
    }

    void recordLayout()
    {
        // Checked at compile time: the record is exactly its slots, each the size of a pointer,
        // with no padding or extra field.
        static_assert(sizeof(tvc_source_ext_info) == TVC_SOURCE_EXT_SLOT_COUNT * sizeof(void *));
        // Left uninitialised, so the checks below depend on the call filling it in; the QVERIFY
        // ends the test if that call returns false.
        tvc_source_ext_info ext;
        QVERIFY(tvc_get_source_ext_info("tvc_frame_test_source", &ext));
        QVERIFY(ext.set_private_data && ext.get_private_data && ext.custom_test && ext.get_props_params
                && ext.media_is_update_done);
        // The plug-in zeroed its record and set none of these, so a non-null one would mean that
        // slots had shifted.
        for (tvc_reserved_slot_t reserved : {ext.reserved_49, ext.reserved_55, ext.reserved_56, ext.reserved_58,
                                             ext.reserved_59, ext.reserved_63, ext.reserved_64, ext.reserved_65,
                                             ext.reserved_67})
            QVERIFY(!reserved);
        // Compared as int, the form in which the plug-in's number was cast into the enum.
        QCOMPARE(int(obs_source_get_icon_type("tvc_frame_test_source")), 3005);
        // "scene" is a known type but was not registered with extension slots, so there is no
        // record to return.
        QVERIFY(!tvc_get_source_ext_info("scene", &ext));

        // A stock type's id stays libobs's.
        obs_source_info taken = {};
        taken.id = "scene";
        taken.get_name = [](void *) { return "taken"; };
        QVERIFY(!tvc_register_source_ext(&taken, nullptr));
    }

    void slotsReachTheSource()
    {
        OBSSourceAutoRelease source = obs_source_create("tvc_frame_test_source", "slots", nullptr, nullptr);
        QVERIFY(source);
        // The value is still 0 in a new source.
        QVERIFY(!obs_source_media_is_update_done(source));

        // The command's keys stay for the query that follows on the same object.
        OBSDataAutoRelease command = obs_data_create();
        obs_data_set_string(command, "method", "set_value");
        obs_data_set_int(command, "value", 5);
        // set_value stores 5 in the source; the query on the next line then finds the same method
        // in the object and adds "stored" 5.
        obs_source_set_private_data(source, command);
        obs_source_get_private_data(source, command.Get());
        QCOMPARE(obs_data_get_int(command, "stored"), 5);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(command, "method")), QStringLiteral("set_value"));
        QCOMPARE(obs_data_get_int(command, "value"), 5);
        // Taken through the slot, not kept as a record.
        OBSDataAutoRelease record = obs_source_get_private_data(source);
        QVERIFY(!record);

        // The same question as at the start, now true because the value is 5.
        QVERIFY(obs_source_media_is_update_done(source));
        obs_source_custom_test(source);
        obs_source_custom_test(source);
        // Two calls give exactly 2, so a call that was dropped or passed on twice would show.
        QCOMPARE(query(source, "counts", "tests"), 2);
        OBSDataAutoRelease summary = obs_source_get_props_params(source);
        QVERIFY(summary);
        QCOMPARE(obs_data_get_int(summary, "value"), 5);

        // An unknown method changes nothing and answers nothing.
        OBSDataAutoRelease unknown = obs_data_create();
        obs_data_set_string(unknown, "method", "no_such_method");
        // Differs from the stored 5, so a command wrongly accepted would show up as 9 in the last
        // check.
        obs_data_set_int(unknown, "value", 9);
        obs_source_set_private_data(source, unknown);
        obs_source_get_private_data(source, unknown.Get());
        // Asks whether the key exists, because reading a missing one as an integer would give 0
        // and look like an answer.
        QVERIFY(!obs_data_has_user_value(unknown, "stored"));
        QCOMPARE(query(source, "get_value", "stored"), 5);
    }

    // Every extended call must also work on a type that registered no slots: questions give false
    // or null, and commands return without effect.
    void nullSlotsAnswerNothing()
    {
        OBSSourceAutoRelease bare = obs_source_create("tvc_frame_bare_source", "bare", nullptr, nullptr);
        QVERIFY(bare);
        QVERIFY(!obs_source_media_is_update_done(bare));
        QVERIFY(!obs_source_get_props_params(bare));
        QVERIFY(!obs_source_get_qr_image_object(bare));
        // These two calls return nothing to compare; the test only shows that they come back with
        // a null slot.
        obs_source_custom_test(bare);
        obs_source_network_state_changed(bare, true);
        OBSDataAutoRelease data = obs_data_create();
        obs_data_set_string(data, "method", "get_value");
        obs_source_set_private_data(bare, data);
        obs_source_get_private_data(bare, data.Get());
        // Comparing the whole JSON catches any key that was added, even one holding 0.
        QCOMPARE(obs_data_get_json(data), R"({"method":"get_value"})");
        OBSDataAutoRelease record = obs_source_get_private_data(bare);
        QVERIFY(!record);
    }

    // The stock callbacks of a type registered through the frame reach it unchanged: the
    // interaction ones, the child enumerations, audio rendering, the transition start and those
    // that take the type data; a refused registration still frees its type data.
    void stockCallbacksReachTheType()
    {
        OBSDataAutoRelease defaults = obs_get_source_defaults("tvc_frame_callback_source");
        // Read as a default, since get_defaults2 sets no user value.
        QCOMPARE(QString::fromUtf8(obs_data_get_default_string(defaults, "type_data")), QStringLiteral("frame-type-data"));
        obs_properties_t *props = obs_get_source_properties("tvc_frame_callback_source");
        QVERIFY(props && obs_properties_get(props, "frame-type-data"));
        // The properties belong to the caller, so they are destroyed here.
        obs_properties_destroy(props);

        OBSSourceAutoRelease source = obs_source_create("tvc_frame_callback_source", "callbacks", nullptr, nullptr);
        QVERIFY(source);
        // The 1 comes from the refused "scene" registration; this type's own data is still in use.
        QCOMPARE(query(source, "counts", "type_data_freed"), 1);
        obs_mouse_event mouse = {};
        obs_source_send_mouse_click(source, &mouse, MOUSE_LEFT, false, 1);
        // The release of the same click, which brings the count to 2.
        obs_source_send_mouse_click(source, &mouse, MOUSE_LEFT, true, 1);
        obs_source_send_mouse_move(source, &mouse, false);
        obs_source_send_mouse_wheel(source, &mouse, 0, 120);
        obs_source_send_focus(source, true);
        obs_key_event key = {};
        // Any value but 0 would do, as 0 is what last_key holds before a key arrives.
        key.native_vkey = 0x41;
        obs_source_send_key_click(source, &key, false);
        for (const auto &[name, count] : {std::pair<const char *, int>{"clicks", 2}, {"moves", 1}, {"wheels", 1},
                                          {"focus", 1}, {"keys", 1}, {"last_key", 0x41}})
            QVERIFY2(query(source, "counts", name) == count, name);

        QStringList active, all;
        // Captures nothing, so it converts to the C callback type; the list to fill travels
        // through param.
        const auto collect = [](obs_source_t *, obs_source_t *child, void *param) {
            *static_cast<QStringList *>(param) << QString::fromUtf8(obs_source_get_name(child));
        };
        obs_source_enum_active_sources(source, collect, &active);
        // Walks the tree through enum_all_sources. The child enumerates nothing itself, so one
        // name is expected.
        obs_source_enum_full_tree(source, collect, &all);
        QCOMPARE(active, QStringList{"frame child"});
        QCOMPARE(all, QStringList{"frame child"});

        // A composite source on an output channel is asked for its audio by the mixer.
        obs_set_output_source(5, source);
        // The mixer runs on its own thread, so the count is polled for up to 20 seconds instead of
        // being read once.
        QTRY_VERIFY_WITH_TIMEOUT(query(source, "counts", "audio") > 0, 20000);
        // The channel holds a reference of its own; clearing it lets the source be destroyed when
        // the test ends.
        obs_set_output_source(5, nullptr);

        OBSSourceAutoRelease transition =
            obs_source_create_private("tvc_frame_test_transition", "transition", nullptr);
        OBSSourceAutoRelease to = obs_source_create_private("tvc_frame_bare_source", "to", nullptr);
        QVERIFY(transition && to);
        QVERIFY(obs_transition_start(transition, OBS_TRANSITION_MODE_AUTO, 100, to));
        // transition_start is called inside obs_transition_start, so the count can be read without
        // waiting for the 100 ms to pass.
        QCOMPARE(query(transition, "counts", "transitions"), 1);
        // Ends the transition at once, so it is not still running when its sources are released.
        obs_transition_force_stop(transition);
    }

    // Message 9 reaches a handler the type connected in its own create, once, for public and
    // private sources alike; the capture state signal exists as well.
    void createdNotifiedOnce()
    {
        OBSSourceAutoRelease open = obs_source_create("tvc_frame_test_source", "open", nullptr, nullptr);
        OBSSourceAutoRelease hidden = obs_source_create_private("tvc_frame_test_source", "hidden", nullptr);
        QVERIFY(open && hidden);
        int states = 0;
        // Connecting to a signal that was never declared has no effect, so the count of 1 below
        // also proves that the signal exists.
        signal_handler_connect(obs_source_get_signal_handler(hidden), "capture_state", countCall, &states);
        obs_source_set_capture_valid(hidden, false, 2);
        QCOMPARE(states, 1);
        // The studio's own declaration after creation changes nothing.
        obs_source_declare_notify_signals(open, false);
        // Read after the second declaration, so a repeated notification would give 2 here.
        QCOMPARE(query(open, "counts", "created"), 1);
        QCOMPARE(query(hidden, "counts", "created"), 1);
        // The counter is a local that goes out of scope before the source is released, so the
        // connection must not outlast it.
        signal_handler_disconnect(obs_source_get_signal_handler(hidden), "capture_state", countCall, &states);
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_module_frame)
#include "tst_module_frame.moc"
