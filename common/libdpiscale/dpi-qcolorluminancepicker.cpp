/*
 * Turns pointer positions on a vertical bar into a value from 0 to 255 and paints the bar from a
 * cached pixmap. Mouse events go through y2val to setVal, which stores the value, repaints and
 * emits newHsv; painting uses val2y for the way back. Each operation reads its offsets once
 * through metrics(), so its mapping and drawing agree on one DPI. The pixmap depends on hue, sat
 * and size, so setCol drops it and paintEvent rebuilds it when it is absent or the size differs.
 */
#include "dpi-qcolorluminancepicker_p.h"

#include "TVCDpiHelper.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <qdrawutil.h>

#include <algorithm>

// The bar's offsets for the DPI read at the start of one operation.
struct QColorLuminancePicker::Metrics {
    // Width of the strip at the right edge that holds the arrow, and also half the arrow's height.
    int arrow;
    int frameOffset;   // the frame's inset from the top and bottom
    int contentOffset;
    int one;
    int two;
};

QColorLuminancePicker::QColorLuminancePicker(QWidget *parent)
    : QWidget(parent)
{
}

QColorLuminancePicker::~QColorLuminancePicker() = default;

QColorLuminancePicker::Metrics QColorLuminancePicker::metrics() const
{
    const double dpi = TVCDpiHelper::getDpi(const_cast<QColorLuminancePicker *>(this));
    return Metrics{TVCDpiHelper::calculate(dpi, 5), TVCDpiHelper::calculate(dpi, 3),
                   TVCDpiHelper::calculate(dpi, 4), TVCDpiHelper::calculate(dpi, 1),
                   TVCDpiHelper::calculate(dpi, 2)};
}

namespace {

// A bar too short for its offsets would divide by zero; it then spans one pixel.
int barSpan(int height, int contentOffset, int one)
{
    return qMax(1, height - 2 * contentOffset - one);
}

} // namespace

// The top content row gives 255 and the value falls going down. With height 200, contentOffset 4
// and one 1, the span is 191: y 4 gives 255, y 99 gives 129 and y 195 gives 0. Points outside the
// content give values outside 0 to 255, so callers must clamp.
int QColorLuminancePicker::y2val(int y, const Metrics &m) const
{
    const int span = barSpan(height(), m.contentOffset, m.one);
    return 255 - (y - m.contentOffset) * 255 / span;
}

int QColorLuminancePicker::val2y(int v, const Metrics &m) const
{
    const int span = barSpan(height(), m.contentOffset, m.one);
    return m.contentOffset + span * (255 - v) / 255;
}

void QColorLuminancePicker::setVal(int v)
{
    if (val == v)
        return;
    val = qBound(0, v, 255);
    pix.reset();
    repaint();
    emit newHsv(hue, sat, val);
}

void QColorLuminancePicker::mouseMoveEvent(QMouseEvent *event)
{
    setVal(y2val(event->y(), metrics()));
}

void QColorLuminancePicker::mousePressEvent(QMouseEvent *event)
{
    setVal(y2val(event->y(), metrics()));
}

// Emits nothing, unlike the overload without v, so a caller can set all three components without
// newHsv coming back.
void QColorLuminancePicker::setCol(int h, int s, int v)
{
    val = v;
    hue = h;
    sat = s;
    pix.reset();
    repaint();
}

void QColorLuminancePicker::setCol(int h, int s)
{
    setCol(h, s, val);
    emit newHsv(h, s, val);
}

void QColorLuminancePicker::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const Metrics m = metrics();
    const int w = width() - m.arrow;
    const QRect frame(0, m.frameOffset, w, height() - 2 * m.frameOffset);
    const QSize gradientSize(frame.width() - m.two, frame.height() - m.two);

    if (gradientSize.isEmpty()) {
        pix.reset();
    } else if (!pix || pix->size() != gradientSize) {
        QImage image(gradientSize, QImage::Format_RGB32);
        for (int y = 0; y < gradientSize.height(); ++y) {
            // Image rows start at 0 while y2val expects widget coordinates, hence the added
            // offset.
            const int v = qBound(0, y2val(y + m.contentOffset, m), 255);
            const QRgb rgb = QColor::fromHsv(hue, sat, v).rgb();
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(line, line + gradientSize.width(), rgb);
        }
        pix = std::make_unique<QPixmap>(QPixmap::fromImage(image));
    }

    QPainter painter(this);
    if (pix)
        painter.drawPixmap(m.one, m.contentOffset, *pix);
    const QPalette &palette = this->palette();
    qDrawShadePanel(&painter, frame, palette, true);
    painter.setPen(palette.windowText().color());
    painter.setBrush(palette.windowText());
    // The gradient and the frame end at w, so this strip is cleared here before the arrow is drawn
    // at its new height.
    painter.eraseRect(w, 0, m.arrow, height());
    const int y = val2y(val, m);
    const QPoint arrow[3] = {QPoint(w, y), QPoint(w + m.arrow, y + m.arrow), QPoint(w + m.arrow, y - m.arrow)};
    painter.drawPolygon(arrow, 3);
}
