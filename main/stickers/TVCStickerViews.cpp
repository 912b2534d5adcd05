#include "TVCStickerViews.h"

#include <cstdint>

TVCGipyStickerView::TVCGipyStickerView(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    qRegisterMetaType<GiphyData>("GiphyData");
    setObjectName(QStringLiteral("giphyStickerView"));
    resize(298, 817);
}

void TVCGipyStickerView::SetSourcePointer(QWidget *, obs_source_t *source)
{
    m_source = source;
}

void TVCGipyStickerView::applySticker(const QString &file, const GiphyData &data)
{
    emit StickerApply(file, data, QVariant::fromValue(quint64(reinterpret_cast<uintptr_t>(m_source))));
}

TVCTalvoSticker::TVCTalvoSticker(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    qRegisterMetaType<StickerHandleResult>("StickerHandleResult");
    setObjectName(QStringLiteral("talvoStickerView"));
    resize(298, 817);
}
