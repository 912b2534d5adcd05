#pragma once
// Whole-file reads and writes, JSON files (the key searches are libcommonutil's), checks of
// typed-in text and small widget helpers. They report failure by a false result and never log.

#include "json-search.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QObject;
class QStackedWidget;
class QWidget;

// The whole file into data; false, with data untouched, when it cannot be read.
bool tvc_read_file_data(QByteArray &data, const QString &path);
// Makes the file's folders and replaces the file with data in one step.
bool tvc_write_file_data(const QByteArray &data, const QString &path);

// The top-level object of a JSON file (empty for a top-level array); false when the file cannot
// be read or holds no JSON document.
bool tvc_read_json_object_file(QJsonObject &object, const QString &path);
// The elements of a top-level array (empty for an object); false when the text is no JSON.
bool tvc_json_bytes_to_list(const QByteArray &data, QVariantList &list);
// Indented JSON text of an object holding every entry.
QString tvc_variant_map_to_json(const QVariantMap &map);

// Re-polishes the widget so that style rules on its dynamic properties apply.
void tvc_refresh_style(QWidget *widget);
QWidget *tvc_find_child_widget(QObject *parent, const QString &objectName);
void tvc_show_page_by_name(QStackedWidget *stack, const QString &objectName);
// With flag set, accepts the nearest dialog above the widget.
void tvc_close_parent_dialog(QWidget *widget, bool flag);

// 8 to 20 characters with a digit, an ASCII letter and one of the special characters.
bool tvc_is_valid_password(const QString &text);
bool tvc_is_valid_email(const QString &text);
// 1 to 20 characters, none a full stop.
bool tvc_is_valid_name(const QString &text);
