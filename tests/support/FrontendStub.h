/*
 * Lets a plug-in call the studio's frontend interface in a test where no studio runs. The test
 * sets the public fields, and the plug-in's calls read those fields or get a fixed answer. Stock
 * event callbacks are stored as the plug-in adds them and run when the test calls fire().
 * Laboratory calls go the other way, into a list of texts that the test reads afterwards. No
 * overridden operation changes what a later one answers, so a change of state has to come from the
 * test itself.
 */
#pragma once
// A frontend API object for plug-in tests that run without the studio: every operation answers
// empty, but for a settable streaming flag and live start time, and the stock event callbacks,
// which fire() calls in the order libobs's frontend does (the last added first). Register it
// with tvc_frontend_set_callbacks_internal.

#include "frontkit-callbacks.h"
#include "tvc-frontend-api.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace tvc::test {

// The operations are marked override, so a signature changed in the interface stops the build here
// instead of leaving a function that nobody calls. A new pure virtual operation needs an answer
// here too, or the stub can no longer be created.
struct FrontendStub final : tvc_frontend_callbacks {
    // Set by the test alone: obs_frontend_streaming_start and obs_frontend_streaming_stop leave it
    // as it is and fire no event. To act out a stream start, set it to true and then fire the
    // matching event.
    bool streaming = false;
    unsigned int liveStartTime = 0;
    // What tvc_get_main_view answers.
    QWidget *mainView = nullptr;
    // What obs_frontend_get_profile_config answers, and where the profile's string reads look.
    config_t *profileConfig = nullptr;
    // Callback and private data in the order they were added. No lock guards the list, so add,
    // remove and fire from one thread.
    std::vector<std::pair<obs_frontend_event_cb, void *>> eventCallbacks;

    // Calls made after the stub's owner has gone (the application's post routines, static
    // destructors) find no frontend rather than a destroyed one.
    ~FrontendStub() override
    {
        // The registration is cleared only if it is still this stub's. If a test registers stub A
        // and then stub B, the end of A leaves B in place.
        if (tvc_frontend_get_callbacks() == this)
            tvc_frontend_set_callbacks_internal(nullptr);
    }

    // Delivers one stock event on the caller's thread and returns when the last callback has
    // returned. With callbacks A, B and C added in that order, the calls go C, B, A.
    void fire(obs_frontend_event event)
    {
        // A callback may add or remove callbacks while it runs, which would invalidate iterators
        // into the live list. The copy fixes the round at its start: one added meanwhile waits for
        // the next event, and one removed meanwhile is still called in this round if its turn has
        // not come.
        const auto callbacks = eventCallbacks;
        for (auto it = callbacks.rbegin(); it != callbacks.rend(); ++it)
            it->first(event, it->second);
    }

    void *obs_frontend_get_main_window() override
    {
        return nullptr;
    }

    void *obs_frontend_get_main_window_handle() override
    {
        return nullptr;
    }

    void *obs_frontend_get_system_tray() override
    {
        return nullptr;
    }

    // The list is left untouched, so a caller that initialised it to empty finds no scenes and has
    // nothing to release.
    void obs_frontend_get_scenes(struct obs_frontend_source_list *) override {}

    // The real call hands out a reference that the caller must release; null gives it none. Code
    // under test therefore takes its path for "no current scene".
    obs_source_t *obs_frontend_get_current_scene() override
    {
        return nullptr;
    }

    void obs_frontend_set_current_scene(obs_source_t *) override {}

    void obs_frontend_get_transitions(struct obs_frontend_source_list *) override {}

    obs_source_t *obs_frontend_get_current_transition() override
    {
        return nullptr;
    }

    void obs_frontend_set_current_transition(obs_source_t *) override {}

    int obs_frontend_get_transition_duration() override
    {
        return 0;
    }

    void obs_frontend_set_transition_duration(int) override {}

    // Nothing is appended, so names that the caller already had in the vector stay there.
    void obs_frontend_get_scene_collections(std::vector<std::string> &) override {}

    // In the real interface the caller frees this string; with null there is nothing to free.
    char *obs_frontend_get_current_scene_collection() override
    {
        return nullptr;
    }

    void obs_frontend_set_current_scene_collection(const char *) override {}

    bool obs_frontend_add_scene_collection(const char *) override
    {
        return false;
    }

    void obs_frontend_get_profiles(std::vector<std::string> &) override {}

    char *obs_frontend_get_current_profile() override
    {
        return nullptr;
    }

    void obs_frontend_set_current_profile(const char *) override {}

    void obs_frontend_streaming_start() override {}

    void obs_frontend_streaming_stop() override {}

    bool obs_frontend_streaming_active() override
    {
        return streaming;
    }

    void obs_frontend_recording_start() override {}

    void obs_frontend_recording_stop() override {}

    // Fixed at false, with no field to set. A test of behaviour during a recording needs a field
    // here like the one for streaming.
    bool obs_frontend_recording_active() override
    {
        return false;
    }

    void obs_frontend_recording_pause(bool) override {}

    bool obs_frontend_recording_paused() override
    {
        return false;
    }

    void obs_frontend_replay_buffer_start() override {}

    void obs_frontend_replay_buffer_save() override {}

    void obs_frontend_replay_buffer_stop() override {}

    bool obs_frontend_replay_buffer_active() override
    {
        return false;
    }

    void *obs_frontend_add_tools_menu_qaction(const char *) override
    {
        return nullptr;
    }

    void obs_frontend_add_tools_menu_item(const char *, obs_frontend_cb, void *) override {}

    void *obs_frontend_add_dock(void *) override
    {
        return nullptr;
    }

    // Duplicates are not filtered: a pair added twice is stored twice and called twice for each
    // event.
    void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data) override
    {
        eventCallbacks.push_back({callback, private_data});
    }

    // Removes one entry whose function and private data both match, so two objects that share a
    // callback function stay apart. The oldest match goes first, a pair added twice needs two
    // removals, and a pair that is not found changes nothing.
    void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data) override
    {
        for (auto it = eventCallbacks.begin(); it != eventCallbacks.end(); ++it)
            if (it->first == callback && it->second == private_data) {
                // Erasing invalidates the iterator, so the loop must not go on after it.
                eventCallbacks.erase(it);
                return;
            }
    }

    // Null even while the streaming flag is true, so code that asks for the output during a stream
    // must cope with having none.
    obs_output_t *obs_frontend_get_streaming_output() override
    {
        return nullptr;
    }

    obs_output_t *obs_frontend_get_recording_output() override
    {
        return nullptr;
    }

    obs_output_t *obs_frontend_get_replay_buffer_output() override
    {
        return nullptr;
    }

    // The stub neither opens nor closes the config. The test that sets it keeps it alive for as
    // long as the plug-in may read it, and closes it.
    config_t *obs_frontend_get_profile_config() override
    {
        return profileConfig;
    }

    config_t *obs_frontend_get_global_config() override
    {
        return nullptr;
    }

    void obs_frontend_save() override {}

    void obs_frontend_defer_save_begin() override {}

    void obs_frontend_defer_save_end() override {}

    // Save callbacks are dropped, and on_save below calls nobody. A test of what a plug-in saves
    // has to call the plug-in's save function itself.
    void obs_frontend_add_save_callback(obs_frontend_save_cb, void *) override {}

    void obs_frontend_remove_save_callback(obs_frontend_save_cb, void *) override {}

    void obs_frontend_add_preload_callback(obs_frontend_save_cb, void *) override {}

    void obs_frontend_remove_preload_callback(obs_frontend_save_cb, void *) override {}

    void obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb) override {}

    void obs_frontend_pop_ui_translation() override {}

    void obs_frontend_set_streaming_service(obs_service_t *) override {}

    obs_service_t *obs_frontend_get_streaming_service() override
    {
        return nullptr;
    }

    void obs_frontend_save_streaming_service() override {}

    bool obs_frontend_preview_program_mode_active() override
    {
        return false;
    }

    void obs_frontend_set_preview_program_mode(bool) override {}

    void obs_frontend_preview_program_trigger_transition() override {}

    bool obs_frontend_preview_enabled() override
    {
        return false;
    }

    void obs_frontend_set_preview_enabled(bool) override {}

    obs_source_t *obs_frontend_get_current_preview_scene() override
    {
        return nullptr;
    }

    void obs_frontend_set_current_preview_scene(obs_source_t *) override {}

    void on_load(obs_data_t *) override {}

    void on_preload(obs_data_t *) override {}

    void on_save(obs_data_t *) override {}

    // Does not lead to the stored callbacks; fire() is the way to send them an event.
    void on_event(int) override {}

    bool tvc_register_login_info(TVCLoginInfo *) override
    {
        return false;
    }

    void tvc_unregister_login_info(TVCLoginInfo *) override {}

    int tvc_get_login_info_count() override
    {
        return 0;
    }

    TVCLoginInfo *tvc_get_login_info(int) override
    {
        return nullptr;
    }

    void del_pannel_cookies(const QString &) override {}

    void tvc_del_url_cookies(const QString &, const QString &) override {}

    QJsonObject tvc_map_to_json(const QMap<QString, QString> &) override
    {
        return {};
    }

    // Reports failure at once: no window opens, the result object stays as the caller passed it,
    // and the check function is not called.
    bool tvc_browser_view(QJsonObject &, const QUrl &, const std::map<std::string, std::string> &, const QString &, const std::string &, const tvc_browser_result_check_t &, QWidget *, bool) override
    {
        return false;
    }

    bool tvc_browser_view_simple(QJsonObject &, const QUrl &, const tvc_browser_result_check_t &, QWidget *, bool) override
    {
        return false;
    }

    bool tvc_constant_false() override
    {
        return false;
    }

    bool tvc_channel_login_view(quintptr, QWidget *) override
    {
        return false;
    }

    void tvc_sign_out_cleanup() override {}

    void tvc_sign_out_request(const QString &) override {}

    QString tvc_talvo_user_thumbnail_path() override
    {
        return {};
    }

    // A value-initialised object, as in the other getters that return a structure by value.
    CommonInfo tvc_get_varno_common() override
    {
        return {};
    }

    ZorbiNotice tvc_get_zorbi_notice() override
    {
        return {};
    }

    QMap<QString, SnsCallbackUrl> tvc_get_sns_callback_urls() override
    {
        return {};
    }

    Connection tvc_get_varno_connection() override
    {
        return {};
    }

    QMap<int, RtmpDestination> tvc_get_rtmp_destinations() override
    {
        return {};
    }

    QString tvc_get_gcc_data() override
    {
        return {};
    }

    QString tvc_get_talvo_token() override
    {
        return {};
    }

    QString tvc_get_talvo_email() override
    {
        return {};
    }

    QString tvc_get_talvo_thumbnail_url() override
    {
        return {};
    }

    QString tvc_get_talvo_nickname() override
    {
        return {};
    }

    QString tvc_get_talvo_usercode() override
    {
        return {};
    }

    QWidget *tvc_get_main_view() override
    {
        return mainView;
    }

    // Null whatever widget is passed, even when mainView is set.
    QWidget *tvc_get_toplevel_view(QWidget *) override
    {
        return nullptr;
    }

    QByteArray tvc_get_talvo_cookie_value() override
    {
        return {};
    }

    // The three forms of this call drop the callback, as their remove counterparts do nothing.
    // Callbacks for the studio's own events therefore never run here: fire() knows only the stock
    // ones, and tvc_on_event sends nothing.
    void tvc_frontend_add_event_callback(QList<int>, tvc_frontend_event_cb, void *) override {}

    void tvc_frontend_add_event_callback(tvc_frontend_event, tvc_frontend_event_cb, void *) override {}

    void tvc_frontend_add_event_callback(tvc_frontend_event_cb, void *) override {}

    void tvc_frontend_remove_event_callback(QList<int>, tvc_frontend_event_cb, void *) override {}

    void tvc_frontend_remove_event_callback(tvc_frontend_event, tvc_frontend_event_cb, void *) override {}

    void tvc_frontend_remove_event_callback(tvc_frontend_event_cb, void *) override {}

    void tvc_on_event(tvc_frontend_event, const QList<QVariant> &) override {}

    QString tvc_get_theme_dir() override
    {
        return {};
    }

    QString tvc_get_color_filter_dir_path() override
    {
        return {};
    }

    void tvc_toast_message(tvc_toast_info_type, const QString &, const QString &, const QString &, int) override {}

    void tvc_toast_message(tvc_toast_info_type, const QString &, int) override {}

    void tvc_toast_clear() override {}

    void tvc_set_main_view_side_bar_user_button_icon(const QIcon &) override {}

    void tvc_add_browser_dock(const QString &, const std::string &, const std::string &, const std::string &) override {}

    void tvc_remove_browser_dock(const QString &) override {}

    // Section and key are looked up in the config the test supplied. The text belongs to that
    // config, so the caller must not free it. Without a config the answer is null, as for a
    // missing value with no default.
    const char *tvc_profile_config_get_string(const char *section, const char *key) override
    {
        return profileConfig ? config_get_string(profileConfig, section, key) : nullptr;
    }

    // The number and bool reads do not look into profileConfig: a section that holds 5 still
    // answers 0 here. Code that needs such a value in a test has to read it through
    // obs_frontend_get_profile_config.
    int64_t tvc_profile_config_get_int(const char *, const char *) override
    {
        return 0;
    }

    uint64_t tvc_profile_config_get_uint(const char *, const char *) override
    {
        return 0;
    }

    bool tvc_profile_config_get_bool(const char *, const char *) override
    {
        return false;
    }

    double tvc_profile_config_get_double(const char *, const char *) override
    {
        return 0;
    }

    // The three texts and the flag are not written, so the caller sees whatever it put into them.
    int tvc_check_app_update(bool &, QString &, QString &, QString &) override
    {
        return 0;
    }

    bool tvc_check_lastest_version(QString &) override
    {
        return false;
    }

    tvc_upload_file_result_t tvc_upload_contactus_files(const QString &, const QString &, QList<QFileInfo>) override
    {
        return 0;
    }

    bool tvc_show_update_info_view(bool, const QString &, const QString &, const QString &, bool, QWidget *) override
    {
        return false;
    }

    // The callback is not called, so a test that waits for a notice would wait until its own time
    // limit.
    void tvc_get_new_notice_Info(const tvc_notice_callback_t &) override {}

    QString tvc_get_windows_version() override
    {
        return {};
    }

    // Not tied to the streaming flag: it stays false while obs_frontend_streaming_active answers
    // true.
    bool tvc_is_living_or_recording() override
    {
        return false;
    }

    bool tvc_is_output_actived() override
    {
        return false;
    }

    void tvc_add_tools_menu_separator() override {}

    void tvc_toggle_broadcast(bool) override {}

    void tvc_toggle_record(bool) override {}

    ITextMotionTemplateHelper *tvc_get_text_motion_template_helper_instance() override
    {
        return nullptr;
    }

    // The one fixed text that is not empty, so code that picks files or wording by language has a
    // real language code to work with.
    QString tvc_get_current_language() override
    {
        return QStringLiteral("en-US");
    }

    int tvc_get_actived_chat_channel_count() override
    {
        return 0;
    }

    int tvc_get_talvo_live_seq() override
    {
        return 0;
    }

    bool tvc_is_create_souce_in_loading() override
    {
        return false;
    }

    // The function is not kept, and the state below is always false. Code under test sees no
    // network and never hears of a change.
    void tvc_add_network_state_callback(const std::function<void(bool)> &) override {}

    bool tvc_get_network_state() override
    {
        return false;
    }

    void tvc_show_virtual_background() override {}

    QWidget *tvc_create_motion_resource_list(QWidget *, const tvc_motion_select_cb &, bool, const QString &, bool) override
    {
        return nullptr;
    }

    QPixmap tvc_load_svg(const QString &, const QSize &) override
    {
        return {};
    }

    void tvc_show_mobile_source_help() override {}

    // The answer is the same for any text and for either kind of list asked about.
    tvc_blacklist_type tvc_is_varno_blacklist(QString, tvc_blacklist_type) override
    {
        return TVC_BLACKLIST_NONE;
    }

    void tvc_alert_third_party_plugins(QString, QWidget *) override {}

    void tvc_click_side_bar_button(int, bool) override {}

    void tvc_mute_all_audio(bool) override {}

    bool tvc_is_all_muted() override
    {
        return false;
    }

    QList<int> tvc_get_side_bar_button_ids() override
    {
        return {};
    }

    int tvc_get_toast_count() override
    {
        return 0;
    }

    QString tvc_get_stream_state() override
    {
        return {};
    }

    QString tvc_get_record_state() override
    {
        return {};
    }

    bool tvc_get_app_start_flag() override
    {
        return false;
    }

    int tvc_alert_warning(const char *, const char *) override
    {
        return 0;
    }

    void tvc_singleton_wakeup() override {}

    // 0 until the test sets it; the streaming flag does not start a clock.
    unsigned int tvc_get_live_start_time() override
    {
        return liveStartTime;
    }

    // Neither function is called, so the caller hears of no address and of no failure.
    void tvc_keltoshopping_get_store_login_url(QWidget *, const std::function<void(const QString &)> &, const std::function<void()> &) override {}

    TVCAudioMeterWrapper *tvc_create_audio_meter(QWidget *, obs_source_t *) override
    {
        return nullptr;
    }

    void tvc_send_usage_by_type(int, const QMap<QString, QVariant> &) override {}

    // Both counts keep the values the caller gave them, so a caller that did not initialise them
    // reads nothing useful.
    void tvc_get_scene_source_count(int &, int &) override {}

    // The laboratory's calls, each as "name arguments..." in order.
    QStringList laboratoryCalls;

    // The bool is written as a number: id "abc" with open true adds "click abc 1", and with false
    // "click abc 0". Only the call is recorded; the use state below stays false.
    void tvc_laboratory_click_open_button(const QString &id, bool open) override
    {
        laboratoryCalls << QStringLiteral("click %1 %2").arg(id).arg(open);
    }

    void tvc_laboratory_update_open_button(const QString &id, bool inUse) override
    {
        laboratoryCalls << QStringLiteral("update %1 %2").arg(id).arg(inUse);
    }

    void tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &param) override
    {
        // One arg call with three texts fills the places in a single pass, so a "%2" inside page
        // stays as it is. An empty param leaves a blank at the end of the entry, which an expected
        // text must contain too.
        laboratoryCalls << QStringLiteral("page %1 %2 %3").arg(page, action, param);
    }

    bool tvc_get_laboratory_use_state(const QString &) override
    {
        return false;
    }
};

} // namespace tvc::test
