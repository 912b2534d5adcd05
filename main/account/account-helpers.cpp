#include "account-helpers.h"

#include "file-helpers.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QWidget>

namespace {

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
