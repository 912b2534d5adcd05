/*
 * Paints one flat colour clipped to a rounded shape, and schedules a repaint whenever the colour
 * is set.
 */
#include "TVCBasicStatusBarFrameDropState.h"

#include <QPainter>
#include <QPainterPath>

TVCBasicStatusBarFrameDropState::TVCBasicStatusBarFrameDropState(QWidget *parent) : QFrame(parent) {}

void TVCBasicStatusBarFrameDropState::setStateColor(const QColor &color)
{
    m_stateColor = color;
    update();
}

void TVCBasicStatusBarFrameDropState::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Qt::transparent);
    // Half the height rounds the ends fully: 8 by 8 gives a dot, 20 by 8 a pill.
    const qreal radius = height() / 2.0;
    QPainterPath pill;
    pill.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(pill);
    painter.fillRect(rect(), m_stateColor);
}
