#pragma once
// The reaction sticker panel in its least form (it waits for the reaction stickers): a top-level
// frameless window that the main window shows and hides. The Giphy panel is TVCGipyStickerView.

#include "GiphyDownloader.h"
#include "TVCGipyStickerView.h"
#include "TVCStickerDataHandler.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <obs.hpp>


class TVCTalvoSticker : public QWidget {
    Q_OBJECT

public:
    // The side-bar feature of the panel (reaction stickers).
    static constexpr int kFeatureId = 8;
    explicit TVCTalvoSticker(QWidget *parent = nullptr);

signals:
    void StickerApplied(StickerHandleResult result);
};
