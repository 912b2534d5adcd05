/*
 * Paints a stored colour and serves as both source and target of colour drags. A press records its
 * position, and a move far enough from it starts a drag that carries the colour as MIME colour
 * data. A valid drop replaces the colour, repaints and emits colorDropped, which setColor does not
 * do.
 */
#include "dpi-qcolorshowlabel_p.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

QColorShowLabel::QColorShowLabel(QWidget *parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAcceptDrops(true);
}

void QColorShowLabel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    drawFrame(&painter);
    painter.fillRect(contentsRect() & event->rect(), col);
}

void QColorShowLabel::mousePressEvent(QMouseEvent *event)
{
    mousePressed = true;
    pressPos = event->pos();
}

void QColorShowLabel::mouseMoveEvent(QMouseEvent *event)
{
#if QT_CONFIG(draganddrop)
    if (!mousePressed)
        return;
    // Small movements during a click do not count as a drag until they exceed the platform's start
    // distance.
    if ((pressPos - event->pos()).manhattanLength() <= QApplication::startDragDistance())
        return;
    // Cleared before exec(), which does not return until the drag is over, so that later moves do
    // not start a second drag from the same press.
    mousePressed = false;
    auto *mime = new QMimeData;
    mime->setColorData(col);
    QPixmap pixmap(30, 20);
    pixmap.fill(col);
    QPainter painter(&pixmap);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    // The painter must let go of the pixmap before it is handed to the drag.
    painter.end();
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction);
#else
    Q_UNUSED(event)
#endif
}

void QColorShowLabel::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    mousePressed = false;
}

#if QT_CONFIG(draganddrop)
void QColorShowLabel::dragEnterEvent(QDragEnterEvent *event)
{
    // Data without a colour converts to an invalid QColor, which turns the drag away.
    if (qvariant_cast<QColor>(event->mimeData()->colorData()).isValid())
        event->accept();
    else
        event->ignore();
}

void QColorShowLabel::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
}

void QColorShowLabel::dropEvent(QDropEvent *event)
{
    const QColor color = qvariant_cast<QColor>(event->mimeData()->colorData());
    if (!color.isValid()) {
        event->ignore();
        return;
    }
    col = color;
    repaint();
    emit colorDropped(col.rgb());
    event->accept();
}
#endif
