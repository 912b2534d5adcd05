#include "frontkit-callbacks.h"
#include "frontkit-logout.h"

#include "tracelog.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>

namespace {

std::atomic<tvc_frontend_callbacks *> g_callbacks{nullptr};

// The address of a sign-out service from "services.ini"; a "%1" in it is the gateway base.
QString signOutAddress(const QString &key)
{
    QString url = tvc_get_service_setting(key);
    if (url.contains(QLatin1String("%1")))
        url = url.arg(tvc_get_varno_connection().gatewayUrl);
    return url;
}

} // namespace

void tvc_frontend_set_callbacks_internal(tvc_frontend_callbacks *callbacks)
{
    g_callbacks.store(callbacks);
    obs_frontend_set_callbacks_internal(callbacks);
}

tvc_frontend_callbacks *tvc_frontend_get_callbacks()
{
    return g_callbacks.load();
}

QWidget *tvc_create_virtual_background_resource_widget(QWidget *parent, const tvc_motion_select_cb &onCreated, bool mode,
                                                       const QString &itemId, bool motionDisabled, bool justAdded)
{
    Q_UNUSED(justAdded)
    tvc_frontend_callbacks *callbacks = g_callbacks.load();
    return callbacks ? callbacks->tvc_create_motion_resource_list(parent, onCreated, mode, itemId, motionDisabled) : nullptr;
}

QString tvc_get_talvo_token()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c ? c->tvc_get_talvo_token() : QString();
}

QString tvc_get_talvo_usercode()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c ? c->tvc_get_talvo_usercode() : QString();
}

bool tvc_is_output_actived()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c && c->tvc_is_output_actived();
}

void tvc_laboratory_click_open_button(const QString &id, bool open)
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_laboratory_click_open_button(id, open);
}

void tvc_laboratory_detail_page_js_event(const QString &page, const QString &action, const QString &info)
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_laboratory_detail_page_js_event(page, action, info);
}

void tvc_set_laboratory_status(const QString &id, bool open)
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_laboratory_update_open_button(id, open);
}

bool tvc_is_living_or_recording()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c && c->tvc_is_living_or_recording();
}

bool tvc_is_streaming()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c && c->obs_frontend_streaming_active();
}

unsigned int tvc_get_live_start_time()
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c ? c->tvc_get_live_start_time() : 0;
}

void tvc_toast_message(tvc_toast_info_type type, const QString &message, int autoClose)
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_toast_message(type, message, autoClose);
}

void tvc_toast_message(tvc_toast_info_type type, const QString &message, const QString &url,
                       const QString &replaceStr, int autoClose)
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_toast_message(type, message, url, replaceStr, autoClose);
}

void tvc_toast_clear()
{
    if (tvc_frontend_callbacks *c = g_callbacks.load())
        c->tvc_toast_clear();
}

tvc_upload_file_result_t tvc_upload_contactus_files(const QString &email, const QString &question,
                                                    const QList<QFileInfo> &files)
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    return c ? c->tvc_upload_contactus_files(email, question, files) : -1;
}

// The sign-out request of the registered object; its clean-up runs whether the service answers
// or not, so an unconfigured address still signs the user out here.
void tvc_talvo_sign_out_with(const QString &key)
{
    tvc_frontend_callbacks *c = g_callbacks.load();
    if (!c) {
        tvc_info(false, "logout", __FILE__, __LINE__, 0, "sign-out requested before the studio is running");
        return;
    }
    const QString url = signOutAddress(key);
    if (url.isEmpty())
        tvc_warn(false, "logout", __FILE__, __LINE__, 1, "sign-out service not configured ([Services] %s)",
                 key.toUtf8().constData());
    c->tvc_sign_out_request(url);
}

void tvc_talvo_signout()
{
    tvc_talvo_sign_out_with(QStringLiteral("TalvoSignoutUrl"));
}

QString tvc_get_user_path(const QString &relative)
{
    // The product folder is the one the rest of the program uses.
    static const QString product = QStringLiteral("TalvoCast/");
    if (relative.startsWith(product))
        return tvc_get_talvo_subpath(relative.mid(product.size()));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(relative);
}
