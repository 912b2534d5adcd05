#include "account-helpers.h"

#include "file-helpers.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QWidget>

namespace {

bool findList(const QJsonObject &object, const QString &key, QVariantList &list);

// Walks an array under another key; a hit replaces the list and the walk goes on, so the last
// hit wins.
bool findListInArray(const QJsonArray &array, const QString &key, QVariantList &list)
{
    bool found = false;
    for (const QJsonValue &element : array) {
        if (element.isObject())
            found = findList(element.toObject(), key, list) || found;
        else if (element.isArray())
            found = findListInArray(element.toArray(), key, list) || found;
    }
    return found;
}

bool findList(const QJsonObject &object, const QString &key, QVariantList &list)
{
    bool found = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject()) {
            if (findList(value.toObject(), key, list))
                return true;
        } else if (value.isArray()) {
            if (it.key() == key) {
                list = value.toArray().toVariantList();
                return true;
            }
            found = findListInArray(value.toArray(), key, list) || found;
        }
    }
    return found;
}

// The top-level object of valid JSON text, empty for an array.
bool topObject(const QByteArray &data, QJsonObject &object)
{
    if (!tvc_is_valid_json(data))
        return false;
    object = QJsonDocument::fromJson(data).object();
    return true;
}

bool matches(const QRegularExpression &rule, const QString &text)
{
    return rule.match(text).hasMatch();
}

} // namespace

bool tvc_read_file_data(QByteArray &data, const QString &path)
{
    return tvc_read_data(data, path);
}

bool tvc_write_file_data(const QByteArray &data, const QString &path)
{
    return tvc_write_data(path, data);
}

bool tvc_is_valid_json(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    QJsonParseError error;
    QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError;
}

bool tvc_read_json_object_file(QJsonObject &object, const QString &path)
{
    QByteArray data;
    if (!tvc_read_file_data(data, path))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isNull())
        return false;
    object = document.object();
    return true;
}

bool tvc_json_find_value(const QJsonObject &object, const QString &key, QVariant &value)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject()) {
            if (tvc_json_find_value(it.value().toObject(), key, value))
                return true;
        } else if (it.key() == key) {
            value = it.value().toVariant();
            return true;
        }
    }
    return false;
}

bool tvc_json_find_list(const QJsonObject &object, const QString &key, QVariantList &list)
{
    return findList(object, key, list);
}

bool tvc_json_find_map(const QJsonObject &object, const QString &key, QVariantMap &map)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            continue;
        if (it.key() == key) {
            map = it.value().toObject().toVariantMap();
            return true;
        }
        if (tvc_json_find_map(it.value().toObject(), key, map))
            return true;
    }
    return false;
}

bool tvc_json_find_object(const QJsonObject &object, const QString &key, QJsonObject &found)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return false;
    found = value.toObject();
    return true;
}

bool tvc_json_bytes_find_value(const QByteArray &data, const QString &key, QVariant &value)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_value(object, key, value);
}

bool tvc_json_bytes_find_list(const QByteArray &data, const QString &key, QVariantList &list)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_list(object, key, list);
}

bool tvc_json_bytes_find_map(const QByteArray &data, const QString &key, QVariantMap &map)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_map(object, key, map);
}

bool tvc_json_bytes_find_object(const QByteArray &data, const QString &key, QJsonObject &found)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_object(object, key, found);
}

bool tvc_json_bytes_to_list(const QByteArray &data, QVariantList &list)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (document.isNull())
        return false;
    list = document.array().toVariantList();
    return true;
}

QString tvc_variant_map_to_json(const QVariantMap &map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented));
}

void tvc_refresh_style(QWidget *widget)
{
    if (!widget)
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QWidget *tvc_find_child_widget(QObject *parent, const QString &objectName)
{
    return parent ? parent->findChild<QWidget *>(objectName) : nullptr;
}

void tvc_show_page_by_name(QStackedWidget *stack, const QString &objectName)
{
    if (QWidget *page = tvc_find_child_widget(stack, objectName))
        stack->setCurrentWidget(page);
}

void tvc_close_parent_dialog(QWidget *widget, bool flag)
{
    if (!flag || !widget)
        return;
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *dialog = qobject_cast<QDialog *>(parent)) {
            dialog->done(QDialog::Accepted);
            return;
        }
    }
}

bool tvc_is_valid_password(const QString &text)
{
    // The comma counts as a special character only, never as a letter.
    static const QRegularExpression rule(
        QStringLiteral("\\A(?=.*\\d)(?=.*[a-zA-Z])(?=.*[_\\-?/!@#$%^&*()+=,.`\\[\\]{}<>:;'\"~\\\\]).{8,20}\\z"),
        QRegularExpression::DotMatchesEverythingOption);
    return matches(rule, text);
}

bool tvc_is_valid_email(const QString &text)
{
    static const QRegularExpression rule(
        QStringLiteral("\\A[\\w!#$\\\\%&'*+/=?`{|}~^-]+(?:\\.[\\w!#$\\\\%&'*+/=?`{|}~^-]+)*"
                       "@(?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,6}\\z"),
        QRegularExpression::UseUnicodePropertiesOption);
    return matches(rule, text);
}

bool tvc_is_valid_name(const QString &text)
{
    static const QRegularExpression rule(QStringLiteral("\\A[^.]{1,20}\\z"));
    return matches(rule, text);
}
