#pragma once
// The two sticker panels in their least form: top-level frameless windows that the main window
// shows and hides and whose signals hand it the sticker the user picked.

#include "GiphyDownloader.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <obs.hpp>

// A reaction sticker as its panel hands it over.
struct StickerHandleResult {
    QString landscapeVideo;
    QString landscapeImage;
    QString portraitVideo;
    QString portraitImage;
    QString resourceId;
    int version = 0;
    QString resourceUrl;
    QString categoryId;
};
Q_DECLARE_METATYPE(StickerHandleResult)

class TVCGipyStickerView : public QWidget {
    Q_OBJECT

public:
    // The side-bar feature of the panel (Giphy stickers).
    static constexpr int kFeatureId = 2;
    explicit TVCGipyStickerView(QWidget *parent = nullptr);

    // The sticker source whose properties window asked for a sticker; null for none.
    void SetSourcePointer(QWidget *owner, obs_source_t *source);
    obs_source_t *sourcePointer() const { return m_source; }
    // As a pick in the panel: extra carries the asking source's address (0 for none).
    void applySticker(const QString &file, const GiphyData &data);

signals:
    void StickerApply(QString file, GiphyData taskData, QVariant extra);

private:
    obs_source_t *m_source = nullptr;
};

class TVCTalvoSticker : public QWidget {
    Q_OBJECT

public:
    // The side-bar feature of the panel (reaction stickers).
    static constexpr int kFeatureId = 8;
    explicit TVCTalvoSticker(QWidget *parent = nullptr);

signals:
    void StickerApplied(StickerHandleResult result);
};
