#pragma once
// The frontend library's extension of the frontend API table: the operations through which the
// studio's own plug-ins and this library reach the main program, the records that cross them,
// and the registration of the studio's object.

#include "frontkit-browser.h"
#include "frontkit_global.h"
#include "frontkit.h"
#include "frontkit-notice.h"

#include "tvc-frontend-callbacks.hpp"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class QIcon;
class QWidget;
class TVCLoginInfo;
class ITextMotionTemplateHelper;

// The number of an extension event; which numbers exist is this library's business.
typedef int tvc_frontend_event;
typedef void (*tvc_frontend_event_cb)(tvc_frontend_event event, const QList<QVariant> &params, void *private_data);

// The kind of a toast, passed through to the main view.
enum tvc_toast_info_type : int {
    TVC_TOAST_INFO = 0,
    TVC_TOAST_WARNING = 1,
    TVC_TOAST_ERROR = 2,
};

// One blacklist of the remote configuration each; TVC_BLACKLIST_NONE: the text is on no list.
enum tvc_blacklist_type : uint32_t {
    TVC_BLACKLIST_GPU_MODELS = 1,
    TVC_BLACKLIST_GRAPHICS_DRIVERS = 2,
    TVC_BLACKLIST_DEVICE_DRIVERS = 4,
    TVC_BLACKLIST_THIRD_PLUGINS = 8,
    TVC_BLACKLIST_VST_PLUGINS = 16,
    TVC_BLACKLIST_THIRD_PROGRAMS = 32,
    TVC_BLACKLIST_NONE = 64,
    TVC_BLACKLIST_EXCEPTION_TYPES = 128,
};

// The contact mail's result code; 0 is sent.
typedef int tvc_upload_file_result_t;

// The modal browser view's check (frontkit-browser.h) under the slot table's name.
using tvc_browser_result_check_t = TVCResultCheckingCallback;

// An audio meter widget the studio builds for a plug-in.
class FRONTKIT_API TVCAudioMeterWrapper {
public:
    virtual ~TVCAudioMeterWrapper() = default;
    virtual QWidget *meterWidget() = 0;
};

// Records of the remote configuration.
struct CommonInfo {
    QString stage;
    QString regionCode;
    QString deviceType;
};
struct ZorbiNotice {
    QString version;
    bool needNotice = false;
    QString noticePageUrl;
};
struct SnsCallbackUrl {
    QString name;
    QString url;
};
struct RtmpDestination {
    QString streamName;
    QString rtmpUrl;
    bool exposure = false;
    int order = 0;
};
struct BlacklistInfo {
    QStringList gpuModels;
    QStringList graphicsDrivers;
    QStringList deviceDrivers;
    QStringList thirdPlugins;
    QStringList vstPlugins;
    QStringList thirdPrograms;
    QMap<QString, QString> exceptionTypes;
};

// Runs with the motion picker as soon as it exists, before its lists are filled, so that the
// caller connects its signals first.
using tvc_motion_select_cb = std::function<void(QWidget *picker)>;

// The extension table. Its operations follow the stock ones in this fixed order.
struct tvc_frontend_callbacks : obs_frontend_callbacks {
    virtual bool tvc_register_login_info(TVCLoginInfo *info) = 0;
    virtual void tvc_unregister_login_info(TVCLoginInfo *info) = 0;
    virtual int tvc_get_login_info_count() = 0;
    virtual TVCLoginInfo *tvc_get_login_info(int index) = 0;
    virtual void del_pannel_cookies(const QString &pannelName) = 0;
    virtual void tvc_del_url_cookies(const QString &url, const QString &cookieName) = 0;
    virtual QJsonObject tvc_map_to_json(const QMap<QString, QString> &map) = 0;
    virtual bool tvc_browser_view(QJsonObject &result, const QUrl &url,
                                  const std::map<std::string, std::string> &headers, const QString &pannelName,
                                  const std::string &script, const tvc_browser_result_check_t &check,
                                  QWidget *parent, bool readCookies) = 0;
    virtual bool tvc_browser_view_simple(QJsonObject &result, const QUrl &url, const tvc_browser_result_check_t &check,
                                         QWidget *parent, bool readCookies) = 0;
    virtual bool tvc_constant_false() = 0;
    virtual bool tvc_channel_login_view(quintptr value, QWidget *parent) = 0;
    virtual void tvc_sign_out_cleanup() = 0;
    virtual void tvc_sign_out_request(const QString &url) = 0;
    virtual QString tvc_talvo_user_thumbnail_path() = 0;
    virtual CommonInfo tvc_get_varno_common() = 0;
    virtual ZorbiNotice tvc_get_zorbi_notice() = 0;
    virtual QMap<QString, SnsCallbackUrl> tvc_get_sns_callback_urls() = 0;
    virtual Connection tvc_get_varno_connection() = 0;
    virtual QMap<int, RtmpDestination> tvc_get_rtmp_destinations() = 0;
    virtual QString tvc_get_gcc_data() = 0;
    virtual QString tvc_get_talvo_token() = 0;
    virtual QString tvc_get_talvo_email() = 0;
    virtual QString tvc_get_talvo_thumbnail_url() = 0;
    virtual QString tvc_get_talvo_nickname() = 0;
    virtual QString tvc_get_talvo_usercode() = 0;
    virtual QWidget *tvc_get_main_view() = 0;
    virtual QWidget *tvc_get_toplevel_view(QWidget *widget) = 0;
    virtual QByteArray tvc_get_talvo_cookie_value() = 0;
    virtual void tvc_frontend_add_event_callback(QList<int> events, tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_frontend_add_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_frontend_add_event_callback(tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_frontend_remove_event_callback(QList<int> events, tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_frontend_remove_event_callback(tvc_frontend_event event, tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_frontend_remove_event_callback(tvc_frontend_event_cb callback, void *private_data) = 0;
    virtual void tvc_on_event(tvc_frontend_event event, const QList<QVariant> &params) = 0;
    virtual QString tvc_get_theme_dir() = 0;
    virtual QString tvc_get_color_filter_dir_path() = 0;
    virtual void tvc_toast_message(tvc_toast_info_type type, const QString &message, const QString &url,
                                   const QString &replaceStr, int autoClose) = 0;
    virtual void tvc_toast_message(tvc_toast_info_type type, const QString &message, int autoClose) = 0;
    virtual void tvc_toast_clear() = 0;
    virtual void tvc_set_main_view_side_bar_user_button_icon(const QIcon &icon) = 0;
    virtual void tvc_add_browser_dock(const QString &name, const std::string &url, const std::string &popupUrl,
                                      const std::string &script) = 0;
    virtual void tvc_remove_browser_dock(const QString &name) = 0;
    virtual const char *tvc_profile_config_get_string(const char *section, const char *name) = 0;
    virtual int64_t tvc_profile_config_get_int(const char *section, const char *name) = 0;
    virtual uint64_t tvc_profile_config_get_uint(const char *section, const char *name) = 0;
    virtual bool tvc_profile_config_get_bool(const char *section, const char *name) = 0;
    virtual double tvc_profile_config_get_double(const char *section, const char *name) = 0;
    virtual int tvc_check_app_update(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl) = 0;
    virtual bool tvc_check_lastest_version(QString &updateInfoUrl) = 0;
    virtual tvc_upload_file_result_t tvc_upload_contactus_files(const QString &email, const QString &question,
                                                                QList<QFileInfo> files) = 0;
    virtual bool tvc_show_update_info_view(bool a, const QString &version, const QString &fileUrl,
                                           const QString &updateInfoUrl, bool b, QWidget *parent) = 0;
    virtual void tvc_get_new_notice_Info(const tvc_notice_callback_t &callback) = 0;
    virtual QString tvc_get_windows_version() = 0;
    virtual bool tvc_is_living_or_recording() = 0;
    virtual bool tvc_is_output_actived() = 0;
    virtual void tvc_add_tools_menu_separator() = 0;
    virtual void tvc_toggle_broadcast(bool start) = 0;
    virtual void tvc_toggle_record(bool start) = 0;
    virtual ITextMotionTemplateHelper *tvc_get_text_motion_template_helper_instance() = 0;
    virtual QString tvc_get_current_language() = 0;
    virtual int tvc_get_actived_chat_channel_count() = 0;
    virtual int tvc_get_talvo_live_seq() = 0;
    virtual bool tvc_is_create_souce_in_loading() = 0;
    virtual void tvc_add_network_state_callback(const std::function<void(bool)> &callback) = 0;
    virtual bool tvc_get_network_state() = 0;
    virtual void tvc_show_virtual_background() = 0;
    virtual QWidget *tvc_create_motion_resource_list(QWidget *parent, const tvc_motion_select_cb &callback, bool mode,
                                                     const QString &selectedId, bool motionOff) = 0;
    virtual QPixmap tvc_load_svg(const QString &path, const QSize &size) = 0;
    virtual void tvc_show_mobile_source_help() = 0;
    virtual tvc_blacklist_type tvc_is_varno_blacklist(QString text, tvc_blacklist_type type) = 0;
    virtual void tvc_alert_third_party_plugins(QString pluginName, QWidget *parent) = 0;
    virtual void tvc_click_side_bar_button(int id, bool flag) = 0;
    virtual void tvc_mute_all_audio(bool mute) = 0;
    virtual bool tvc_is_all_muted() = 0;
    virtual QList<int> tvc_get_side_bar_button_ids() = 0;
    virtual int tvc_get_toast_count() = 0;
    virtual QString tvc_get_stream_state() = 0;
    virtual QString tvc_get_record_state() = 0;
    virtual bool tvc_get_app_start_flag() = 0;
    virtual int tvc_alert_warning(const char *title, const char *message) = 0;
    virtual void tvc_singleton_wakeup() = 0;
    virtual unsigned int tvc_get_live_start_time() = 0;
    virtual void tvc_keltoshopping_get_store_login_url(QWidget *receiver, const std::function<void(const QString &)> &onUrl,
                                                       const std::function<void()> &onFailed) = 0;
    virtual TVCAudioMeterWrapper *tvc_create_audio_meter(QWidget *parent, obs_source_t *source) = 0;
    virtual void tvc_send_usage_by_type(int type, const QMap<QString, QVariant> &fields) = 0;
    virtual void tvc_get_scene_source_count(int &scenes, int &sources) = 0;
    virtual void tvc_laboratory_click_open_button(const QString &id, bool open) = 0;
    virtual void tvc_laboratory_update_open_button(const QString &id, bool inUse) = 0;
    virtual void tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &param) = 0;
    virtual bool tvc_get_laboratory_use_state(const QString &id) = 0;
};

// Takes the studio's object: this library's functions and the stock frontend API functions reach
// it from now on. The object is never deleted here.
FRONTKIT_API void tvc_frontend_set_callbacks_internal(tvc_frontend_callbacks *callbacks);
// The registered object, null before one is registered; plug-ins reach every operation through it.
FRONTKIT_API tvc_frontend_callbacks *tvc_frontend_get_callbacks();

// This library's functions over the object; empty answers without one.
FRONTKIT_API QString tvc_get_talvo_token();
// The virtual-background picker of a property page (the studio's motion list, properties kind
// when `mode`), showing `itemId` chosen and its motion-off box as `motionDisabled`. `justAdded`
// tells whether the page belongs to a source just added; the picker shows the same for both.
// Null without the studio.
FRONTKIT_API QWidget *tvc_create_virtual_background_resource_widget(QWidget *parent, const tvc_motion_select_cb &onCreated,
                                                                    bool mode, const QString &itemId, bool motionDisabled,
                                                                    bool justAdded);
FRONTKIT_API QString tvc_get_talvo_usercode();
FRONTKIT_API bool tvc_is_output_actived();
FRONTKIT_API bool tvc_is_living_or_recording();
// A broadcast's output runs (the stock streaming flag of the registered object).
FRONTKIT_API bool tvc_is_streaming();
// A toast in the main frame; autoClose is the caller's wish, the frame hides toasts on its own
// time. With a url, each url in the message is a link named replaceStr.
FRONTKIT_API void tvc_toast_message(tvc_toast_info_type type, const QString &message, int autoClose);
FRONTKIT_API void tvc_toast_message(tvc_toast_info_type type, const QString &message, const QString &url,
                                    const QString &replaceStr, int autoClose);
FRONTKIT_API void tvc_toast_clear();
FRONTKIT_API tvc_upload_file_result_t tvc_upload_contactus_files(const QString &email, const QString &question,
                                                                 const QList<QFileInfo> &files);
// Ends the user's session (tvc_talvo_logout, frontkit-logout.h) or deletes the user's account:
// the sign-out request to the address of [Services] TalvoSignoutUrl of "services.ini", then the
// sign-out clean-up.
FRONTKIT_API void tvc_talvo_signout();

// The laboratory's calls of the studio's hooks: a lab's switch pressed, an event of a lab's
// detail page, and a lab recorded as switched on or off. Nothing without the studio.
FRONTKIT_API void tvc_laboratory_click_open_button(const QString &id, bool open);
FRONTKIT_API void tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &info);
FRONTKIT_API void tvc_set_laboratory_status(const QString &id, bool open);

// The default time limit of the studio's requests to the maker's services, in milliseconds.
constexpr int TALVO_NET_REQUEST_TIMEOUT = 10000;

// The absolute path of a path relative to the user's application-data folder
// ($XDG_CONFIG_HOME, "TalvoCast/user/..." for the user's own files).
FRONTKIT_API QString tvc_get_user_path(const QString &relative);
// The plug-ins' name of it for a stored resource path: an absolute path stays as it is.
inline QString tvc_get_absolute_config_path(const QString &path)
{
    return tvc_get_user_path(path);
}
// The running broadcast's start time in whole seconds since the epoch; 0 without the studio or a
// broadcast.
FRONTKIT_API unsigned int tvc_get_live_start_time();

// Identifiers of the laboratory features that the frontend API dispatches.
namespace TVCNetUrlValues {
inline const QString LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT = QStringLiteral("lab_face_maker");
inline const QString LABORATORY_REMOTECHAT_ID_ACT = QStringLiteral("lab_remote_chat");
} // namespace TVCNetUrlValues
