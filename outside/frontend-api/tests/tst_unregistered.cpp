// Before the studio registers its object, every frontend API function answers empty and does
// nothing, so a plug-in loaded outside the studio (a tool that only loads modules) cannot crash.
#include "TestEnvironment.h"

#include "tvc-frontend-callbacks.hpp"

#include <QtTest>

// Calls the frontend API with no object registered and expects null, false or 0 from the functions
// that answer, and a plain return from the others. One slot does it in sequence: first the proof
// that no object is there, then the answering functions, then the list functions and the calls
// without a result, for which getting past the call is itself the check.
class tst_unregistered : public QObject {
    Q_OBJECT

private slots:
    void everyFunctionAnswersEmpty()
    {
        // The rest relies on this: with an object registered, the calls below would reach it and
        // give its answers.
        QVERIFY(!obs_frontend_get_callbacks_internal());
        QVERIFY(!obs_frontend_get_main_window());
        QVERIFY(!obs_frontend_get_main_window_handle());
        QVERIFY(!obs_frontend_get_system_tray());
        QVERIFY(!obs_frontend_get_current_scene());
        QVERIFY(!obs_frontend_get_current_transition());
        QCOMPARE(obs_frontend_get_transition_duration(), 0);
        // Null is expected here, not an empty list, so nothing was allocated and nothing needs
        // freeing.
        QVERIFY(!obs_frontend_get_scene_collections());
        QVERIFY(!obs_frontend_get_current_scene_collection());
        QVERIFY(!obs_frontend_add_scene_collection("a"));
        QVERIFY(!obs_frontend_get_profiles());
        QVERIFY(!obs_frontend_get_current_profile());
        QVERIFY(!obs_frontend_streaming_active());
        QVERIFY(!obs_frontend_recording_active());
        QVERIFY(!obs_frontend_recording_paused());
        QVERIFY(!obs_frontend_replay_buffer_active());
        QVERIFY(!obs_frontend_add_tools_menu_qaction("a"));
        QVERIFY(!obs_frontend_add_dock(this));
        QVERIFY(!obs_frontend_get_streaming_output());
        QVERIFY(!obs_frontend_get_recording_output());
        QVERIFY(!obs_frontend_get_replay_buffer_output());
        QVERIFY(!obs_frontend_get_profile_config());
        QVERIFY(!obs_frontend_get_global_config());
        QVERIFY(!obs_frontend_get_streaming_service());
        QVERIFY(!obs_frontend_preview_program_mode_active());
        QVERIFY(!obs_frontend_preview_enabled());
        QVERIFY(!obs_frontend_get_current_preview_scene());

        // Zeroed first, because without an object the list functions leave it untouched: num stays
        // 0 and the free below releases no source.
        obs_frontend_source_list list = {};
        obs_frontend_get_scenes(&list);
        obs_frontend_get_transitions(&list);
        QCOMPARE(list.sources.num, size_t(0));
        obs_frontend_source_list_free(&list);
        obs_frontend_get_scenes(nullptr);
        obs_frontend_add_event_callback([](enum obs_frontend_event, void *) {}, nullptr);
        obs_frontend_remove_event_callback(nullptr, nullptr);
        obs_frontend_add_tools_menu_item("a", [](void *) {}, nullptr);
        obs_frontend_set_current_scene(nullptr);
        obs_frontend_streaming_start();
        obs_frontend_recording_pause(true);
        obs_frontend_push_ui_translation(nullptr);
        obs_frontend_pop_ui_translation();
        obs_frontend_save();
    }
};

TVC_TEST_GUILESS_MAIN(tst_unregistered)
#include "tst_unregistered.moc"
