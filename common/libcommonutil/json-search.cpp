/*
 * Searches JSON objects recursively for a key and copies the hit into the caller's variable. The
 * list searches share one pair of mutually recursive walkers, steered by a flag that tells whether
 * a hit inside an array ends the search. The functions that take bytes validate and parse the text
 * first, then run the matching object search on its top level.
 */
#include "json-search.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool findList(const QJsonObject &object, const QString &key, QVariantList &list, bool firstEnds);

// Walks an array under another key. A hit replaces the list; unless firstEnds the walk goes on, so
// the last hit wins.
bool findListInArray(const QJsonArray &array, const QString &key, QVariantList &list, bool firstEnds)
{
    bool found = false;
    for (const QJsonValue &element : array) {
        // Only objects and nested arrays can hold a hit; plain elements count as a miss.
        const bool hit = element.isObject() ? findList(element.toObject(), key, list, firstEnds)
                                            : element.isArray() && findListInArray(element.toArray(), key, list, firstEnds);
        if (hit && firstEnds)
            return true;
        // Keeps an earlier hit when later elements miss.
        found = hit || found;
    }
    return found;
}

// A list directly under the key, or a hit in a nested object, ends this level whatever firstEnds
// says; only hits inside arrays under other keys let it go on. For key k,
// {"a":[{"k":[1]}],"b":{"k":[2]}} gives [2], but [1] with firstEnds.
bool findList(const QJsonObject &object, const QString &key, QVariantList &list, bool firstEnds)
{
    bool found = false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject()) {
            if (findList(value.toObject(), key, list, firstEnds))
                return true;
        } else if (value.isArray()) {
            // The matching array is taken whole and not searched further.
            if (it.key() == key) {
                list = value.toArray().toVariantList();
                return true;
            }
            const bool hit = findListInArray(value.toArray(), key, list, firstEnds);
            if (hit && firstEnds)
                return true;
            found = hit || found;
        }
    }
    return found;
}

bool topObject(const QByteArray &data, QJsonObject &object)
{
    if (!tvc_is_valid_json(data))
        return false;
    // A top-level array still returns true here, with an empty object in which the searches find
    // nothing.
    object = QJsonDocument::fromJson(data).object();
    return true;
}

} // namespace

bool tvc_is_valid_json(const QByteArray &data)
{
    if (data.isEmpty())
        return false;
    QJsonParseError error;
    QJsonDocument::fromJson(data, &error);
    return error.error == QJsonParseError::NoError;
}

// An object under the key is searched, not returned, so {"k":{"k":5}} gives 5. Depth does not
// count: {"a":{"k":1},"k":2} gives 1, because a is visited before k. A null or an array under the
// key is a hit.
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
    return findList(object, key, list, false);
}

bool tvc_json_find_first_list(const QJsonObject &object, const QString &key, QVariantList &list)
{
    return findList(object, key, list, true);
}

bool tvc_json_find_map(const QJsonObject &object, const QString &key, QVariantMap &map)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            continue;
        // Compared before descending, so of two nested objects under the same key the outer one is
        // returned.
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
    // A missing key gives an undefined value, which fails the object test like any other type.
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return false;
    found = value.toObject();
    return true;
}

bool tvc_json_bytes_find_value(const QByteArray &data, const QString &key, QVariant &value)
{
    QJsonObject object;
    // The search runs only after a successful parse, so rejected text leaves the out value alone.
    return topObject(data, object) && tvc_json_find_value(object, key, value);
}

bool tvc_json_bytes_find_list(const QByteArray &data, const QString &key, QVariantList &list)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_list(object, key, list);
}

bool tvc_json_bytes_find_first_list(const QByteArray &data, const QString &key, QVariantList &list)
{
    QJsonObject object;
    return topObject(data, object) && tvc_json_find_first_list(object, key, list);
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
