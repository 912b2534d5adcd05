#pragma once
// The frontend library's functions that the studio calls: the configuration-path
// builder, the default request headers, the development and test switches, the country code,
// the return to the sign-in view, style refreshing and the libobs source lookup by name.

#include "frontkit_global.h"
#include "paths.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <obs.hpp>

#include <cstddef>
#include <functional>

class QWidget;

// Builds a path under the user configuration folder into buf; a result of 0 or less is a failure.
using tvc_config_path_func_t = int (*)(char *buf, size_t size, const char *name);
FRONTKIT_API void tvc_set_config_path(tvc_config_path_func_t func);
// Through the function given to tvc_set_config_path; "" when none was given or it fails.
FRONTKIT_API QString tvc_get_config_path(const QString &name);

// Headers of every request of the HTTP client: the product, its version and the platform, and
// with withLanguage the user's language.
FRONTKIT_API QMap<QString, QVariant> tvc_http_request_default_headers(bool withLanguage);

// The "DevServer" switch of the product settings.
FRONTKIT_API bool tvc_is_dev_server();
// Development-server set-up: marks the process as using the development endpoints.
FRONTKIT_API void tvc_load_dev_server();
FRONTKIT_API bool tvc_is_dev_server_loaded();
// tvc_product_registry_key and tvc_is_test_mode are libcommonutil's (paths.h), offered here too.

// The user's country code: the one set, else the program's "--gcc=" argument, else "".
FRONTKIT_API QString tvc_get_gcc_data();
FRONTKIT_API void tvc_set_gcc_data(const QString &gcc);

// Returns the user to the sign-in view. Without a sign-in view in this program it only logs.
FRONTKIT_API void tvc_talvo_change_over_login_view();

// The connection record of the remote configuration: the configuration's own address, the
// gateway base URL, and the fallback address and its SSL flag; empty texts when unknown.
struct Connection {
    QString url;
    QString gatewayUrl;
    QString fallbackUrl;
    QString fallbackSsl;
};
// The remote configuration's connection record; empty until the configuration registers itself.
FRONTKIT_API Connection tvc_get_varno_connection();
// The remote configuration (above this library) registers where the record comes from.
FRONTKIT_API void tvc_register_varno_connection(std::function<Connection()> source);

// A service setting (address, client id, key) from [Services] of the user folder's
// "services.ini"; "" when not configured.
FRONTKIT_API QString tvc_get_service_setting(const QString &key);

// A new reference to the libobs source of that name (the caller releases it); null when no
// source has it, or name is null or empty.
FRONTKIT_API obs_source_t *tvc_get_source_by_name(const char *name);
// A new reference to the scene item at that address inside scene (groups included), or inside any
// scene when scene is null; null when no item has it. The address is only compared, never read.
FRONTKIT_API obs_sceneitem_t *tvc_get_sceneitem_by_pointer_address(obs_scene_t *scene, quint64 address);

// Re-applies the style sheet to the widget after its properties changed; null is ignored.
FRONTKIT_API void tvc_flush_style(QWidget *widget);
// The same for the widget and its children down to depth levels (-1: all levels).
FRONTKIT_API void tvc_flush_style_recursive(QWidget *widget, int depth = -1);

// Tells the user that the named feature comes from a third-party plug-in, before it runs.
FRONTKIT_API void tvc_alert_third_party_plugins(const QString &name, QWidget *parent = nullptr);

// The top-level view that holds the widget: the window of its parent (the main frame for a dock
// of the main window, floating or not). Null for null or a widget without a parent.
FRONTKIT_API QWidget *tvc_get_toplevel_view(QWidget *widget);

// Source helpers. Whether sources of the type (a libobs source id) take the noise-suppression
// filter: the audio capture types. Null or unknown ids do not.
FRONTKIT_API bool tvc_source_support_rnnoise(const char *id);
// A new reference to the source's (or filter's) settings; null for a null source.
FRONTKIT_API OBSDataAutoRelease tvc_get_source_setting(obs_source_t *source);
#include "frontkit-stream-masking.h"
#include "frontkit-varno.h"
#include "frontkit-notice.h"
#include "frontkit-logout.h"
#include "frontkit-sidebar.h"
#include "frontkit-browser.h"
#include "frontkit-callbacks.h"
#include "frontkit-interface.h"
#include "frontkit-outputs.h"
#include "frontkit-filters.h"
#include "frontkit-channels.h"
#include "frontkit-properties.h"
#include "frontkit-mainwindow.h"
#include "frontkit-machine.h"
#include "frontkit-update.h"
#include "frontkit-login.h"
#include "frontkit-http-server.h"
#include "frontkit-shopping.h"
