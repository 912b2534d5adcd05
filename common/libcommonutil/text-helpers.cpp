/*
 * Converts between JSON text, JSON values, Qt containers and UTF encodings, and prints diagnostic
 * text. The conversions keep no state and report bad input as empty results instead of errors. The
 * print overloads form a chain: each turns its argument into the next form until a UTF-16 pointer
 * reaches the platform's debug output.
 */
#include "text-helpers.h"

#include "DebugOutput.h"
#include "TextConversion.h"

#include <QJsonDocument>
#include <QUuid>

QJsonObject tvc_to_json_object(const QString &json)
{
    // A failed parse gives a null document and an array at the root gives no object; both end as
    // an empty object, so callers cannot tell them from "{}".
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QJsonArray tvc_to_json_array(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).array();
}

QJsonArray tvc_to_json_array(const QStringList &strings)
{
    QJsonArray array;
    for (const QString &string : strings) {
        array.append(string);
    }
    return array;
}

QString tvc_to_string(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

QString tvc_to_string(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson());
}

QStringList tvc_to_string_list(const QJsonArray &array)
{
    QStringList strings;
    strings.reserve(array.size());
    for (const QJsonValue &value : array) {
        strings.append(value.toString());
    }
    return strings;
}

QHash<QString, QVariant> tvc_map_to_hash(const QMap<QString, QString> &map)
{
    QHash<QString, QVariant> hash;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        hash.insert(it.key(), it.value());
    }
    return hash;
}

QMap<QString, QString> tvc_hash_to_map(const QHash<QString, QVariant> &hash)
{
    QMap<QString, QString> map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        // A value that QVariant cannot turn into text becomes an empty string, but its key is
        // kept.
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

// With ";" as separator, "a=1; =x; b; c=d=e" gives a → "1" and c → "d=e": only the first "="
// splits a part. When a name repeats, the last value wins.
QMap<QString, QString> tvc_parse(const QString &text, const QRegularExpression &separator)
{
    QMap<QString, QString> map;
    for (const QString &rawPart : text.trimmed().split(separator, Qt::SkipEmptyParts)) {
        const QString part = rawPart.trimmed();
        const int equals = part.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            continue; // empty, no "=", or no name before it
        }
        map.insert(part.left(equals), part.mid(equals + 1));
    }
    return map;
}

QString tvc_gen_uuid()
{
    // The Id128 form leaves out the braces and dashes.
    return QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128));
}

std::string tvc_unicode_to_utf8(const char16_t *text)
{
    return tvc::platform::utf16ToUtf8(text);
}

std::u16string tvc_utf8_to_unicode(const char *text)
{
    return tvc::platform::utf8ToUtf16(text);
}

void tvc_printf(const QString &text)
{
    tvc_printf(text.toStdU16String());
}

void tvc_printf(const QByteArray &utf8)
{
    tvc_printf(QString::fromUtf8(utf8));
}

void tvc_printf(const std::string &utf8)
{
    tvc_printf(QString::fromStdString(utf8));
}

void tvc_printf(const std::u16string &text)
{
    // Only a pointer is passed on, without a length, so a zero character inside the text hides
    // what follows it.
    tvc_printf(text.c_str());
}

void tvc_printf(const char16_t *text)
{
    tvc::platform::writeDebugText(text);
}
