#pragma once
// The frontend library's calls that the main window and its frame make beside the others: style
// flushes of a property, the update questions of the registered object, the user's picture,
// window placement and the addresses of the help pages.

#include "frontkit_global.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

class QIcon;
class QPixmap;
class QWidget;

// A dialog's description: its default size, a value of the caller's, and its feature id.
struct DialogInfo {
    int defaultWidth = 0;
    int defaultHeight = 0;
    int value = 0;
    int featureId = 0;
    DialogInfo() = default;
    DialogInfo(int width, int height, int value_, int feature)
        : defaultWidth(width), defaultHeight(height), value(value_), featureId(feature)
    {
    }
};

// tvc_flush_style(widget, property, value), only while the widget is visible.
FRONTKIT_API void tvc_flush_style_if_visible(QWidget *widget, const char *property, const QVariant &value);
// Sets the property on the widget and its children down to depth levels (-1: all), re-polishing
// each.
FRONTKIT_API void tvc_flush_style_recursive(QWidget *widget, const char *property, const QVariant &value,
                                            int depth = -1);

// The update check of the registered object: its code (2 none found, 1 found, 17 failed; 0
// without an object) and the update's record.
FRONTKIT_API int tvc_check_app_update(bool &forced, QString &version, QString &fileUrl, QString &updateInfoUrl);
// Whether the running version is the latest; text gets what the check found to show.
FRONTKIT_API bool tvc_check_lastest_version(QString &text);

// A callback of every extension event of the registered object (the overloads with an event
// number are in frontkit-channels.h); nothing without the object.
FRONTKIT_API void tvc_frontend_add_event_callback(void (*callback)(int, const QList<QVariant> &, void *),
                                                  void *context);
FRONTKIT_API void tvc_frontend_remove_event_callback(void (*callback)(int, const QList<QVariant> &, void *),
                                                     void *context);

// The user's picture from the registered object's thumbnail file; false when there is none.
FRONTKIT_API bool tvc_get_talvo_user_thumbnail(QPixmap &pixmap);
FRONTKIT_API void tvc_set_main_view_side_bar_user_button_i(const QIcon &icon);

// Whether the rectangle (global coordinates) overlaps the available area of a screen.
FRONTKIT_API bool tvc_inside_visible_screen_area(const QRect &rect);

// The address of a help page: the setting of that name in [Services] of "services.ini" with path
// appended. Empty, after a warning in the log naming the setting, when it is not configured.
FRONTKIT_API QString tvc_get_page_url(const QString &settingKey, const QString &path = QString());
