#pragma once
// Lenient lookups of a key anywhere in a JSON document. Keys are compared case-sensitively and
// visited in ascending order, depth first; the out value is untouched without a hit.

#include "libcommonutil_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// False for empty data; otherwise whether the data parses as JSON.
LIBCOMMONUTIL_API bool tvc_is_valid_json(const QByteArray &data);

// The value search descends into objects and never returns one; arrays are not entered.
LIBCOMMONUTIL_API bool tvc_json_find_value(const QJsonObject &object, const QString &key, QVariant &value);
// The list search takes an array under key, also walking arrays under other keys. A hit inside
// such an array counts, but the walk goes on and a later hit replaces the list (the last one wins).
LIBCOMMONUTIL_API bool tvc_json_find_list(const QJsonObject &object, const QString &key, QVariantList &list);
// The same, but the first hit anywhere, inside arrays too, ends the search with true.
LIBCOMMONUTIL_API bool tvc_json_find_first_list(const QJsonObject &object, const QString &key, QVariantList &list);
// The first object under key; arrays are not entered.
LIBCOMMONUTIL_API bool tvc_json_find_map(const QJsonObject &object, const QString &key, QVariantMap &map);
// The object under key at the top level only.
LIBCOMMONUTIL_API bool tvc_json_find_object(const QJsonObject &object, const QString &key, QJsonObject &found);

// The same over JSON text: false for text tvc_is_valid_json rejects; the top-level object (empty
// for a top-level array) is searched.
LIBCOMMONUTIL_API bool tvc_json_bytes_find_value(const QByteArray &data, const QString &key, QVariant &value);
LIBCOMMONUTIL_API bool tvc_json_bytes_find_list(const QByteArray &data, const QString &key, QVariantList &list);
LIBCOMMONUTIL_API bool tvc_json_bytes_find_first_list(const QByteArray &data, const QString &key,
                                                      QVariantList &list);
LIBCOMMONUTIL_API bool tvc_json_bytes_find_map(const QByteArray &data, const QString &key, QVariantMap &map);
LIBCOMMONUTIL_API bool tvc_json_bytes_find_object(const QByteArray &data, const QString &key, QJsonObject &found);
