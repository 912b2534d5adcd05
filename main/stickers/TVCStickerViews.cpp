/*
 * Registers the preparation result with the meta-type system and sets up the frameless top-level
 * sticker window.
 */
#include "TVCStickerViews.h"

#include <cstdint>

TVCTalvoSticker::TVCTalvoSticker(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    qRegisterMetaType<StickerHandleResult>("StickerHandleResult");
    setObjectName(QStringLiteral("talvoStickerView"));
    resize(298, 817);
}
