#pragma once
// The Giphy panel's store file "TalvoCast/sticker/sticker.json": the recent stickers (newest
// first, at most 24) and the search history, held as one JSON document while the panel runs.

#include "GiphyData.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class GiphyStickerStore {
public:
    static constexpr int kMaxRecent = 24;

    static QString filePath();
    // Makes the folder and the file; an empty file gets the three empty arrays.
    bool InitStickerJsonFile();
    // Fills the document from the file. A file that does not parse is kept beside it as
    // "sticker.json.bad" and a fresh store is started, so its history is not overwritten.
    void LoadStickerJson();
    // Writes the document through the program's safe save.
    bool SaveStickerJson() const;

    bool AddRecent(const GiphyData &data);
    bool AddHistory(const QString &keyword, bool removeOnly);
    QList<GiphyData> recent() const;
    // Newest first.
    QStringList history() const;

    QJsonObject &document() { return m_document; }
    const QJsonObject &document() const { return m_document; }

private:
    QJsonObject m_document;
};
