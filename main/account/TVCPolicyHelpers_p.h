#pragma once
// File, JSON-search and folder-search helpers of the remote configuration, the policy library and
// the stream policies. Private: each is a least form until its owner's shared helper lands.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariant>

namespace tvc_policy {

// ---- least form until acct2 lands (tvc_read_file_data, tvc_write_file_data)
inline bool readFileData(QByteArray &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    data = file.readAll();
    return true;
}

inline bool writeFileData(const QByteArray &data, const QString &path)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    return file.write(data) == data.size();
}

// ---- least form until acct2 lands (tvc_json_find_value, _list, _map and their bytes forms)
// Depth first, keys in ascending order; a key holding an object is searched, never returned.
inline bool findValue(const QJsonObject &object, const QString &key, QVariant &value)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject()) {
            if (findValue(it.value().toObject(), key, value))
                return true;
        } else if (it.key() == key) {
            value = it.value().toVariant();
            return true;
        }
    }
    return false;
}

inline bool findListIn(const QJsonArray &array, const QString &key, QVariantList &list);

// A hit inside an array is a hit too.
inline bool findList(const QJsonObject &object, const QString &key, QVariantList &list)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isObject()) {
            if (findList(it.value().toObject(), key, list))
                return true;
        } else if (it.value().isArray()) {
            if (it.key() == key) {
                list = it.value().toArray().toVariantList();
                return true;
            }
            if (findListIn(it.value().toArray(), key, list))
                return true;
        }
    }
    return false;
}

inline bool findListIn(const QJsonArray &array, const QString &key, QVariantList &list)
{
    for (const QJsonValue &element : array) {
        if (element.isObject() && findList(element.toObject(), key, list))
            return true;
        if (element.isArray() && findListIn(element.toArray(), key, list))
            return true;
    }
    return false;
}

inline bool findMap(const QJsonObject &object, const QString &key, QVariantMap &map)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            continue;
        if (it.key() == key) {
            map = it.value().toObject().toVariantMap();
            return true;
        }
        if (findMap(it.value().toObject(), key, map))
            return true;
    }
    return false;
}

// The top-level object of valid JSON text; false for empty or broken text.
inline bool parseObject(const QByteArray &data, QJsonObject &object)
{
    if (data.isEmpty())
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    object = document.object();
    return true;
}

inline bool bytesFindValue(const QByteArray &data, const QString &key, QVariant &value)
{
    QJsonObject object;
    return parseObject(data, object) && findValue(object, key, value);
}

inline bool bytesFindList(const QByteArray &data, const QString &key, QVariantList &list)
{
    QJsonObject object;
    return parseObject(data, object) && findList(object, key, list);
}

inline bool bytesFindMap(const QByteArray &data, const QString &key, QVariantMap &map)
{
    QJsonObject object;
    return parseObject(data, object) && findMap(object, key, map);
}

// ---- least form until chstore lands (findFileInDir)
// The first file below folder, depth first, whose name matches pattern case-insensitively
// anywhere in it; empty when none does.
inline QString findFileInDir(const QString &folder, const QString &pattern)
{
    const QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (expression.match(it.fileName()).hasMatch())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

} // namespace tvc_policy
