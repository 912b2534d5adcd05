#include "TVCBeautySlider.h"

#include "TVCDpiHelper.h"

#include <QPainter>
#include <QPainterPath>

TVCBeautySlider::TVCBeautySlider(QWidget *parent) : SliderIgnoreScroll(parent) {}

void TVCBeautySlider::setShowRecomendValue(bool show)
{
    showRecomendValue_ = show;
    update();
}

void TVCBeautySlider::SetRecommendValue(int value)
{
    recommendValue_ = value;
    update();
}

QRect TVCBeautySlider::recommendMarkRect()
{
    if (!showRecomendValue_ || !isEnabled() || !hover)
        return QRect();
    const double dpi = TVCDpiHelper::getDpi(this);
    const int w = TVCDpiHelper::calculate(dpi, 2);
    const int h = TVCDpiHelper::calculate(dpi, 6);
    // The whole width counts, not the groove, and the minimum is not taken off.
    int pos = 0;
    if (orientation() == Qt::Horizontal && maximum() != 0)
        pos = int(double(width()) * recommendValue_ / maximum());
    return QRect(pos - w / 2, (height() - h) / 2, w, h);
}

void TVCBeautySlider::enterEvent(QEvent *event)
{
    hover = true;
    SliderIgnoreScroll::enterEvent(event);
}

void TVCBeautySlider::leaveEvent(QEvent *event)
{
    hover = false;
    SliderIgnoreScroll::leaveEvent(event);
}

void TVCBeautySlider::paintEvent(QPaintEvent *event)
{
    SliderIgnoreScroll::paintEvent(event);
    const QRect mark = recommendMarkRect();
    if (mark.isNull())
        return;
    const double radius = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(this), 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#ffffff")), 0.3));
    painter.setBrush(QColor(QStringLiteral("#ffffff")));
    painter.drawRoundedRect(mark, radius, radius, Qt::AbsoluteSize);
}
