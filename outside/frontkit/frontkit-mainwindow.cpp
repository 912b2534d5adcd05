#include "frontkit-mainwindow.h"

#include "frontkit-callbacks.h"
#include "tracelog.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "frontkit-interface.h"

void tvc_flush_style_if_visible(QWidget *widget, const char *property, const QVariant &value)
{
    if (widget && widget->isVisible())
        tvc_flush_style(widget, property, value);
}

void tvc_flush_style_recursive(QWidget *widget, const char *property, const QVariant &value, int depth)
{
    if (!widget)
        return;
    tvc_flush_style(widget, property, value);
    if (depth == 0)
        return;
    for (QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        tvc_flush_style_recursive(child, property, value, depth < 0 ? depth : depth - 1);
}

int tvc_check_app_update(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl)
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    return callbacks ? callbacks->tvc_check_app_update(forced, version, fileUrl, updateInfoUrl) : 0;
}

bool tvc_check_lastest_version(QString &text)
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    return callbacks && callbacks->tvc_check_lastest_version(text);
}

void tvc_frontend_add_event_callback(tvc_frontend_event_cb callback, void *context)
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        callbacks->tvc_frontend_add_event_callback(callback, context);
}

void tvc_frontend_remove_event_callback(tvc_frontend_event_cb callback, void *context)
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        callbacks->tvc_frontend_remove_event_callback(callback, context);
}

bool tvc_get_talvo_user_thumbnail(QPixmap &pixmap)
{
    tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks();
    const QString path = callbacks ? callbacks->tvc_talvo_user_thumbnail_path() : QString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return pixmap.load(path);
}

void tvc_set_main_view_side_bar_user_button_i(const QIcon &icon)
{
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks())
        callbacks->tvc_set_main_view_side_bar_user_button_icon(icon);
}

bool tvc_inside_visible_screen_area(const QRect &rect)
{
    if (!rect.isValid())
        return false;
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    return false;
}

QString tvc_get_page_url(const QString &settingKey, const QString &path)
{
    QString base = tvc_get_service_setting(settingKey);
    if (base.isEmpty()) {
        tvc_warn(false, "frontkit", __FILE__, __LINE__, 1, "page address not configured: [Services] %s of services.ini",
                 settingKey.toUtf8().constData());
        return QString();
    }
    while (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}
