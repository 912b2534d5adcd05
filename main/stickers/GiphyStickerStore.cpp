/*
 * Keeps recent stickers and search words in one JSON object in memory and mirrors it to a file
 * under the user's path. LoadStickerJson comes first, since AddRecent and AddHistory return false
 * while their list is absent. Those two change the object in memory alone, so SaveStickerJson has
 * to follow for a change to last. The readers build a new list from the object at each call.
 */
#include "GiphyStickerStore.h"

#include "file-helpers.h"
#include "frontkit.h"
#include "tracelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const char *kModule = "main/giphy-sticker";

// The arrays have to be present even when empty, because AddRecent and AddHistory refuse a list
// that is missing.
QJsonObject emptyStore()
{
    return QJsonObject{{QStringLiteral("historyList"), QJsonArray()},
                       {QStringLiteral("recommendList"), QJsonArray()},
                       {QStringLiteral("recentList"), QJsonArray()}};
}

void logOpenFailure(const QString &error)
{
    tvc_error(false, kModule, __FILE__, __LINE__, -1, "Could not open Giphy sticker json file for writing: %s\n",
              error.toLocal8Bit().constData());
}
} // namespace

QString GiphyStickerStore::filePath()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/sticker/sticker.json"));
}

bool GiphyStickerStore::InitStickerJsonFile()
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ReadWrite creates a missing file and leaves existing content alone, so one open covers both
    // cases and also tests write access.
    if (!file.open(QIODevice::ReadWrite)) {
        logOpenFailure(file.errorString());
        return false;
    }
    const bool empty = file.readAll().isEmpty();
    file.close();
    // Only a file of zero bytes is filled here; broken text passes and is left to LoadStickerJson.
    if (empty && !tvc_safe_save(path, QJsonDocument(emptyStore()).toJson(QJsonDocument::Indented))) {
        logOpenFailure(QStringLiteral("the store cannot be written"));
        return false;
    }
    return true;
}

void GiphyStickerStore::LoadStickerJson()
{
    if (!InitStickerJsonFile())
        return;
    const QString path = filePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        logOpenFailure(file.errorString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // Valid JSON with an array at the top is treated like text that does not parse, since the
    // lists are looked up by key.
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        m_document = document.object();
        return;
    }
    const QString aside = path + QStringLiteral(".bad");
    tvc_warn(false, kModule, __FILE__, __LINE__, -1, "sticker.json does not parse (%s): kept as sticker.json.bad",
             error.errorString().toUtf8().constData());
    // QFile::rename does not replace an existing file, so an older copy has to go first.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        tvc_warn(false, kModule, __FILE__, __LINE__, -1, "sticker.json could not be set aside");
    m_document = emptyStore();
    SaveStickerJson();
}

bool GiphyStickerStore::SaveStickerJson() const
{
    const QString path = filePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!tvc_safe_save(path, QJsonDocument(m_document).toJson(QJsonDocument::Indented), &error)) {
        logOpenFailure(error);
        return false;
    }
    return true;
}

bool GiphyStickerStore::AddRecent(const GiphyData &data)
{
    const QJsonValue value = m_document.value(QStringLiteral("recentList"));
    if (!value.isArray())
        return false;
    QJsonArray list = value.toArray();
    for (int i = 0; i < list.size(); ++i) {
        // A listed sticker is taken out before it is put in front. From 24 entries, a repeat gives
        // 23 + 1 = 24 and nothing drops; a new one gives 25 and the last goes.
        if (list.at(i).toObject().value(QStringLiteral("id")).toString() == data.id) {
            list.removeAt(i);
            break;
        }
    }
    list.prepend(data.ToJson());
    if (list.size() > kMaxRecent)
        list.removeLast();
    m_document.insert(QStringLiteral("recentList"), list);
    return true;
}

bool GiphyStickerStore::AddHistory(const QString &keyword, bool removeOnly)
{
    const QJsonValue value = m_document.value(QStringLiteral("historyList"));
    if (!value.isArray())
        return false;
    QJsonArray list = value.toArray();
    bool found = false;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value(QStringLiteral("content")).toString() == keyword) {
            // The stored element itself moves to the front, keeping whatever other fields it has;
            // with removeOnly it is not put back.
            const QJsonValue element = list.takeAt(i);
            if (!removeOnly)
                list.prepend(element);
            found = true;
            break;
        }
    }
    if (!found && !removeOnly)
        list.prepend(QJsonObject{{QStringLiteral("content"), keyword}});
    m_document.insert(QStringLiteral("historyList"), list);
    return true;
}

// A missing list reads as an empty array, so the result is then simply empty.
QList<GiphyData> GiphyStickerStore::recent() const
{
    QList<GiphyData> list;
    for (const QJsonValue &value : m_document.value(QStringLiteral("recentList")).toArray())
        list << GiphyData::FromJson(value.toObject());
    return list;
}

QStringList GiphyStickerStore::history() const
{
    QStringList list;
    for (const QJsonValue &value : m_document.value(QStringLiteral("historyList")).toArray())
        list << value.toObject().value(QStringLiteral("content")).toString();
    return list;
}
