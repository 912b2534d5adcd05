#pragma once
// Conversions between JSON texts, JSON values and Qt containers, name=value splitting,
// identifiers, UTF-8/UTF-16 conversion and diagnostic printing.

#include "libcommonutil_global.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>

// Empty when the text is not JSON of that kind.
LIBCOMMONUTIL_API QJsonObject tvc_to_json_object(const QString &json);
LIBCOMMONUTIL_API QJsonArray tvc_to_json_array(const QString &json);
LIBCOMMONUTIL_API QJsonArray tvc_to_json_array(const QStringList &strings);
// Indented JSON text.
LIBCOMMONUTIL_API QString tvc_to_string(const QJsonObject &object);
LIBCOMMONUTIL_API QString tvc_to_string(const QJsonArray &array);
// Elements that are not strings give empty strings.
LIBCOMMONUTIL_API QStringList tvc_to_string_list(const QJsonArray &array);
LIBCOMMONUTIL_API QHash<QString, QVariant> tvc_map_to_hash(const QMap<QString, QString> &map);
LIBCOMMONUTIL_API QMap<QString, QString> tvc_hash_to_map(const QHash<QString, QVariant> &hash);

// Splits "a=1; b=2" into name/value pairs; parts without a name or without "=" are skipped,
// and names and values keep blanks next to the "=".
LIBCOMMONUTIL_API QMap<QString, QString> tvc_parse(const QString &text, const QRegularExpression &separator);

// A new random UUID as 32 lower-case hexadecimal digits.
LIBCOMMONUTIL_API QString tvc_gen_uuid();

// Zero-terminated input; null or empty gives an empty string.
LIBCOMMONUTIL_API std::string tvc_unicode_to_utf8(const char16_t *text);
LIBCOMMONUTIL_API std::u16string tvc_utf8_to_unicode(const char *text);

// Prints the text verbatim without a line end: to the debugger when one is attached, else stdout.
LIBCOMMONUTIL_API void tvc_printf(const QString &text);
LIBCOMMONUTIL_API void tvc_printf(const QByteArray &utf8);
LIBCOMMONUTIL_API void tvc_printf(const std::string &utf8);
LIBCOMMONUTIL_API void tvc_printf(const std::u16string &text);
LIBCOMMONUTIL_API void tvc_printf(const char16_t *text);
