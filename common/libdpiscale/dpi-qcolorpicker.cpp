/*
 * Maps points of a field to hue and saturation and back, and keeps a cross at the chosen pair. A
 * pointer event goes through setColFromPointer to setCol, which clamps, stores and repaints, and
 * then newCol is emitted. The field itself is rendered only in resizeEvent, since it does not
 * depend on the selection; paintEvent copies it and draws the cross over it.
 */
#include "dpi-qcolorpicker_p.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

QColorPicker::QColorPicker(QWidget *parent)
    : QFrame(parent)
{
    setCol(150, 255);
    setAttribute(Qt::WA_NoSystemBackground);
}

QSize QColorPicker::sizeHint() const
{
    return QSize(220 + 2 * frameWidth(), 200 + 2 * frameWidth());
}

// Hue runs from 360 at the left edge to 0 at the right. With a width of 201, x 50 gives 360 - 50 *
// 360 / 200 = 270, and colPt leads back to x 50. A width of 1 or less returns 0 instead of
// dividing by zero.
int QColorPicker::huePt(const QPoint &pt) const
{
    const int w = contentsRect().width();
    return w <= 1 ? 0 : 360 - pt.x() * 360 / (w - 1);
}

int QColorPicker::satPt(const QPoint &pt) const
{
    const int h = contentsRect().height();
    return h <= 1 ? 0 : 255 - pt.y() * 255 / (h - 1);
}

QPoint QColorPicker::colPt() const
{
    const QRect r = contentsRect();
    return QPoint((360 - hue_) * (r.width() - 1) / 360, (255 - sat) * (r.height() - 1) / 255);
}

// Emits no signal, so the program can move the cross silently; newCol comes from
// setColFromPointer. The left edge's hue of 360 is clamped to 359 here.
void QColorPicker::setCol(int h, int s)
{
    const int nhue = qBound(0, h, 359);
    const int nsat = qBound(0, s, 255);
    if (nhue == hue_ && nsat == sat)
        return;
    // The old position must be taken before hue_ and sat change, so that the united area erases
    // the old cross as well as drawing the new one. The shift by 9 matches the arms in paintEvent,
    // which start 9 pixels before the point and are 20 long.
    QRect r(colPt(), QSize(20, 20));
    hue_ = nhue;
    sat = nsat;
    r = r.united(QRect(colPt(), QSize(20, 20)));
    r.translate(contentsRect().x() - 9, contentsRect().y() - 9);
    repaint(r);
}

void QColorPicker::setCrossVisible(bool visible)
{
    if (crossVisible_ == visible)
        return;
    crossVisible_ = visible;
    update();
}

void QColorPicker::setColFromPointer(const QPoint &pos)
{
    const QPoint p = pos - contentsRect().topLeft();
    setCol(huePt(p), satPt(p));
    emit newCol(hue_, sat);
}

void QColorPicker::mouseMoveEvent(QMouseEvent *event)
{
    setColFromPointer(event->pos());
}

void QColorPicker::mousePressEvent(QMouseEvent *event)
{
    setColFromPointer(event->pos());
}

void QColorPicker::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width() - 2 * frameWidth();
    const int h = height() - 2 * frameWidth();
    if (w <= 0 || h <= 0) {
        pix = QPixmap();
        return;
    }
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int s = satPt(QPoint(0, y));
        for (int x = 0; x < w; ++x)
            line[x] = QColor::fromHsv(huePt(QPoint(x, y)) % 360, s, 200).rgb();
    }
    pix = QPixmap::fromImage(image);
}

void QColorPicker::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect();
    painter.drawPixmap(r.topLeft(), pix);
    if (crossVisible_) {
        const QPoint pt = colPt() + r.topLeft();
        painter.fillRect(pt.x() - 9, pt.y(), 20, 2, Qt::black);
        painter.fillRect(pt.x(), pt.y() - 9, 2, 20, Qt::black);
    }
}
