#pragma once
// The frontend API object: plug-ins, the login plug-ins and frontkit reach the main window
// through its two tables, the stock obs_frontend_* operations and frontkit's extension.

#include "TVCFrontendApi.h"
#include "frontkit.h"

#include <QList>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <obs.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class BrowserDock;
class QAction;
class QWidget;
class TVCBasic;

class TVCStudioAPI final : public TVCFrontendApi {
public:
    // Makes the object for the main window and registers it with frontkit (and so with the
    // frontend API library). The object it replaces there is deleted with its main window (at
    // once when it has none); the registered one lives until Release, as plug-ins call it until
    // libobs's shutdown ends.
    static TVCStudioAPI *Create(TVCBasic *main);
    // Unregisters the object Create registered last and deletes it.
    static void Release();
    // The main window given to Create or setMainWindow; TVCBasic::Get() without one.
    TVCBasic *mainWindow() const;
    // The main window whose saving state gates the events.
    void setMainWindow(TVCBasic *main);

    void addEventCallback(const EventCallback &callback, void *data, const QList<int> &filter,
                          EventKind kind = EventKind::Stock) override;
    void dispatchFrontendEvent(int event, const QVariantList &args) override;

    // The blacklist test of a text against the lists of info.
    static tvc_blacklist_type blacklistType(const BlacklistInfo &info, const QString &text, tvc_blacklist_type type);
    // The top-level view holding widget: the nearest main view, dialog view, browser view or
    // floating dock up its parents; main when there is none.
    static QWidget *toplevelView(QWidget *widget, QWidget *main);

    // ---- the stock table
    void *obs_frontend_get_main_window() override;
    void *obs_frontend_get_main_window_handle() override;
    void *obs_frontend_get_system_tray() override;
    void obs_frontend_get_scenes(struct obs_frontend_source_list *sources) override;
    obs_source_t *obs_frontend_get_current_scene() override;
    void obs_frontend_set_current_scene(obs_source_t *scene) override;
    void obs_frontend_get_transitions(struct obs_frontend_source_list *sources) override;
    obs_source_t *obs_frontend_get_current_transition() override;
    void obs_frontend_set_current_transition(obs_source_t *transition) override;
    int obs_frontend_get_transition_duration() override;
    void obs_frontend_set_transition_duration(int duration) override;
    void obs_frontend_get_scene_collections(std::vector<std::string> &strings) override;
    char *obs_frontend_get_current_scene_collection() override;
    void obs_frontend_set_current_scene_collection(const char *collection) override;
    bool obs_frontend_add_scene_collection(const char *name) override;
    void obs_frontend_get_profiles(std::vector<std::string> &strings) override;
    char *obs_frontend_get_current_profile() override;
    void obs_frontend_set_current_profile(const char *profile) override;
    void obs_frontend_streaming_start() override;
    void obs_frontend_streaming_stop() override;
    bool obs_frontend_streaming_active() override;
    void obs_frontend_recording_start() override;
    void obs_frontend_recording_stop() override;
    bool obs_frontend_recording_active() override;
    void obs_frontend_recording_pause(bool pause) override;
    bool obs_frontend_recording_paused() override;
    void obs_frontend_replay_buffer_start() override;
    void obs_frontend_replay_buffer_save() override;
    void obs_frontend_replay_buffer_stop() override;
    bool obs_frontend_replay_buffer_active() override;
    void *obs_frontend_add_tools_menu_qaction(const char *name) override;
    void obs_frontend_add_tools_menu_item(const char *name, obs_frontend_cb callback, void *private_data) override;
    void *obs_frontend_add_dock(void *dock) override;
    void obs_frontend_add_event_callback(obs_frontend_event_cb callback, void *private_data) override;
    void obs_frontend_remove_event_callback(obs_frontend_event_cb callback, void *private_data) override;
    obs_output_t *obs_frontend_get_streaming_output() override;
    obs_output_t *obs_frontend_get_recording_output() override;
    obs_output_t *obs_frontend_get_replay_buffer_output() override;
    config_t *obs_frontend_get_profile_config() override;
    config_t *obs_frontend_get_global_config() override;
    void obs_frontend_save() override;
    void obs_frontend_defer_save_begin() override;
    void obs_frontend_defer_save_end() override;
    void obs_frontend_add_save_callback(obs_frontend_save_cb callback, void *private_data) override;
    void obs_frontend_remove_save_callback(obs_frontend_save_cb callback, void *private_data) override;
    void obs_frontend_add_preload_callback(obs_frontend_save_cb callback, void *private_data) override;
    void obs_frontend_remove_preload_callback(obs_frontend_save_cb callback, void *private_data) override;
    void obs_frontend_push_ui_translation(obs_frontend_translate_ui_cb translate) override;
    void obs_frontend_pop_ui_translation() override;
    void obs_frontend_set_streaming_service(obs_service_t *service) override;
    obs_service_t *obs_frontend_get_streaming_service() override;
    void obs_frontend_save_streaming_service() override;
    bool obs_frontend_preview_program_mode_active() override;
    void obs_frontend_set_preview_program_mode(bool enable) override;
    void obs_frontend_preview_program_trigger_transition() override;
    bool obs_frontend_preview_enabled() override;
    void obs_frontend_set_preview_enabled(bool enable) override;
    obs_source_t *obs_frontend_get_current_preview_scene() override;
    void obs_frontend_set_current_preview_scene(obs_source_t *scene) override;
    // Save callbacks (last registered first) with saving clear (on_load) or set (on_save);
    // preload callbacks the same way with saving clear.
    void on_load(obs_data_t *data) override;
    void on_preload(obs_data_t *data) override;
    void on_save(obs_data_t *data) override;
    // A stock event: the event callbacks, last registered first; while the main window's saving is
    // disabled only the collection clean-up (29) and the virtual-camera events (33 to 35) pass.
    void on_event(int event) override;

    // ---- the extension table
    bool tvc_register_login_info(TVCLoginInfo *info) override;
    void tvc_unregister_login_info(TVCLoginInfo *info) override;
    int tvc_get_login_info_count() override;
    TVCLoginInfo *tvc_get_login_info(int index) override;
    void del_pannel_cookies(const QString &pannelName) override;
    void tvc_del_url_cookies(const QString &url, const QString &cookieName) override;
    QJsonObject tvc_map_to_json(const QMap<QString, QString> &map) override;
    bool tvc_browser_view(QJsonObject &result, const QUrl &url, const std::map<std::string, std::string> &headers,
                          const QString &pannelName, const std::string &script, const tvc_browser_result_check_t &check,
                          QWidget *parent, bool readCookies) override;
    bool tvc_browser_view_simple(QJsonObject &result, const QUrl &url, const tvc_browser_result_check_t &check,
                                 QWidget *parent, bool readCookies) override;
    bool tvc_constant_false() override;
    bool tvc_channel_login_view(quintptr value, QWidget *parent) override;
    void tvc_sign_out_cleanup() override;
    void tvc_sign_out_request(const QString &url) override;
    QString tvc_talvo_user_thumbnail_path() override;
    CommonInfo tvc_get_varno_common() override;
    ZorbiNotice tvc_get_zorbi_notice() override;
    QMap<QString, SnsCallbackUrl> tvc_get_sns_callback_urls() override;
    Connection tvc_get_varno_connection() override;
    QMap<int, RtmpDestination> tvc_get_rtmp_destinations() override;
    QString tvc_get_gcc_data() override;
    QString tvc_get_talvo_token() override;
    QString tvc_get_talvo_email() override;
    QString tvc_get_talvo_thumbnail_url() override;
    QString tvc_get_talvo_nickname() override;
    QString tvc_get_talvo_usercode() override;
    QWidget *tvc_get_main_view() override;
    QWidget *tvc_get_toplevel_view(QWidget *widget) override;
    QByteArray tvc_get_talvo_cookie_value() override;
    void tvc_frontend_add_event_callback(QList<int> events, tvc_frontend_event_cb callback, void *private_data) override;
    void tvc_frontend_add_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback, void *private_data) override;
    void tvc_frontend_add_event_callback(tvc_frontend_event_cb callback, void *private_data) override;
    void tvc_frontend_remove_event_callback(QList<int> events, tvc_frontend_event_cb callback, void *private_data) override;
    void tvc_frontend_remove_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback, void *private_data) override;
    void tvc_frontend_remove_event_callback(tvc_frontend_event_cb callback, void *private_data) override;
    // Every extension record whose events hold event (or that takes all), in registration order.
    void tvc_on_event(tvc_frontend_event event, const QList<QVariant> &params) override;
    QString tvc_get_theme_dir() override;
    QString tvc_get_color_filter_dir_path() override;
    void tvc_toast_message(tvc_toast_info_type type, const QString &message, const QString &url,
                           const QString &replaceStr, int autoClose) override;
    void tvc_toast_message(tvc_toast_info_type type, const QString &message, int autoClose) override;
    void tvc_toast_clear() override;
    void tvc_set_main_view_side_bar_user_button_icon(const QIcon &icon) override;
    void tvc_add_browser_dock(const QString &name, const std::string &url, const std::string &popupUrl,
                              const std::string &script) override;
    void tvc_remove_browser_dock(const QString &name) override;
    const char *tvc_profile_config_get_string(const char *section, const char *name) override;
    int64_t tvc_profile_config_get_int(const char *section, const char *name) override;
    uint64_t tvc_profile_config_get_uint(const char *section, const char *name) override;
    bool tvc_profile_config_get_bool(const char *section, const char *name) override;
    double tvc_profile_config_get_double(const char *section, const char *name) override;
    int tvc_check_app_update(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl) override;
    bool tvc_check_lastest_version(QString &updateInfoUrl) override;
    tvc_upload_file_result_t tvc_upload_contactus_files(const QString &email, const QString &question,
                                                        QList<QFileInfo> files) override;
    bool tvc_show_update_info_view(bool a, const QString &version, const QString &fileUrl, const QString &updateInfoUrl,
                                   bool b, QWidget *parent) override;
    void tvc_get_new_notice_Info(const tvc_notice_callback_t &callback) override;
    // "Linux" and the kernel's four version numbers.
    QString tvc_get_windows_version() override;
    bool tvc_is_living_or_recording() override;
    bool tvc_is_output_actived() override;
    void tvc_add_tools_menu_separator() override;
    void tvc_toggle_broadcast(bool start) override;
    void tvc_toggle_record(bool start) override;
    ITextMotionTemplateHelper *tvc_get_text_motion_template_helper_instance() override;
    QString tvc_get_current_language() override;
    int tvc_get_actived_chat_channel_count() override;
    int tvc_get_talvo_live_seq() override;
    bool tvc_is_create_souce_in_loading() override;
    // Connected with the main window as context as well, so that it ends before libobs unloads the
    // plug-in that owns the callback.
    void tvc_add_network_state_callback(const std::function<void(bool)> &callback) override;
    bool tvc_get_network_state() override;
    void tvc_show_virtual_background() override;
    QWidget *tvc_create_motion_resource_list(QWidget *parent, const tvc_motion_select_cb &callback, bool mode,
                                             const QString &selectedId, bool motionOff) override;
    QPixmap tvc_load_svg(const QString &path, const QSize &size) override;
    void tvc_show_mobile_source_help() override;
    tvc_blacklist_type tvc_is_varno_blacklist(QString text, tvc_blacklist_type type) override;
    void tvc_alert_third_party_plugins(QString pluginName, QWidget *parent) override;
    void tvc_click_side_bar_button(int id, bool flag) override;
    void tvc_mute_all_audio(bool mute) override;
    bool tvc_is_all_muted() override;
    QList<int> tvc_get_side_bar_button_ids() override;
    int tvc_get_toast_count() override;
    QString tvc_get_stream_state() override;
    QString tvc_get_record_state() override;
    bool tvc_get_app_start_flag() override;
    int tvc_alert_warning(const char *title, const char *message) override;
    void tvc_singleton_wakeup() override;
    unsigned int tvc_get_live_start_time() override;
    void tvc_keltoshopping_get_store_login_url(QWidget *receiver, const std::function<void(const QString &)> &onUrl,
                                               const std::function<void()> &onFailed) override;
    TVCAudioMeterWrapper *tvc_create_audio_meter(QWidget *parent, obs_source_t *source) override;
    void tvc_send_usage_by_type(int type, const QMap<QString, QVariant> &fields) override;
    void tvc_get_scene_source_count(int &scenes, int &sources) override;
    void tvc_laboratory_click_open_button(const QString &id, bool open) override;
    void tvc_laboratory_update_open_button(const QString &id, bool inUse) override;
    void tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &param) override;
    bool tvc_get_laboratory_use_state(const QString &id) override;

private:
    TVCStudioAPI() = default;
    ~TVCStudioAPI() override = default;
    // Deleted when its main window goes, or at once without one.
    void retire();

    template<typename Callback> struct FrontendCallback {
        Callback callback;
        void *data;
        bool operator==(const FrontendCallback &other) const
        {
            return callback == other.callback && data == other.data;
        }
    };
    using EventEntry = FrontendCallback<obs_frontend_event_cb>;
    using SaveEntry = FrontendCallback<obs_frontend_save_cb>;

    struct TvcEventCallback {
        void *data = nullptr;
        tvc_frontend_event_cb callback = nullptr;
        EventCallback function;
        QList<int> events;
        // Records of the extension slots are extension listeners.
        EventKind kind = EventKind::Extension;
        // Cleared on removal, so that a dispatch round already under way skips it.
        bool registered = true;
    };

    void addTvcEventCallback(const QList<int> &events, tvc_frontend_event_cb callback, void *data);
    void removeTvcEventCallback(const QList<int> &events, tvc_frontend_event_cb callback, void *data);
    void runSaveCallbacks(const std::vector<SaveEntry> &entries, obs_data_t *data, bool saving);
    QAction *addToolsMenuAction(const char *name);
    void selectMenuEntry(QWidget *menu, const char *name);

    QPointer<TVCBasic> m_main;
    std::vector<EventEntry> eventCallbacks;
    std::vector<SaveEntry> saveCallbacks;
    std::vector<SaveEntry> preloadCallbacks;
    QList<TVCLoginInfo *> loginInfos;
    QList<std::shared_ptr<TvcEventCallback>> tvcEventCallbacks;
    std::map<QString, std::shared_ptr<BrowserDock>> browserDocks;
};
