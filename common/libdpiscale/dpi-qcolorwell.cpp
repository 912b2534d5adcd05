/*
 * Paints cells from a colour table owned elsewhere and adds dragging to the base class's
 * selection. A press is passed on to QWellArray and also remembered; if the pointer then moves far
 * enough, the press turns into a drag and its release no longer selects. A drop does not write the
 * table: it emits colorChanged with the index and the colour.
 */
#include "dpi-qcolorwell_p.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

QColor droppedColor(const QMimeData *mime)
{
    return mime ? qvariant_cast<QColor>(mime->colorData()) : QColor();
}

} // namespace

QColorWell::QColorWell(QWidget *parent, int rows, int columns, QRgb *values)
    : QWellArray(rows, columns, parent), values(values)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// The table is ordered column by column. With 6 rows, row 2 of column 3 has index 2 + 3 * 6 = 20.
int QColorWell::indexOf(int row, int column) const
{
    return isCell(row, column) ? row + column * numRows() : -1;
}

void QColorWell::paintCellContents(QPainter *painter, int row, int column, const QRect &rect)
{
    const int index = indexOf(row, column);
    if (index >= 0)
        painter->fillRect(rect, QColor(values[index]));
}

void QColorWell::mousePressEvent(QMouseEvent *event)
{
    // Read before the base class handles the press, which moves the current cell. The point holds
    // the selected row in x and the selected column in y.
    oldCurrent = QPoint(selectedRow(), selectedColumn());
    QWellArray::mousePressEvent(event);
    mousePressed = true;
    pressPos = event->pos();
}

void QColorWell::mouseMoveEvent(QMouseEvent *event)
{
    QWellArray::mouseMoveEvent(event);
#if QT_CONFIG(draganddrop)
    if (!mousePressed)
        return;
    if ((pressPos - event->pos()).manhattanLength() <= QApplication::startDragDistance())
        return;
    // The press has become a drag, so the current mark goes back from the pressed cell to the
    // recorded one.
    setCurrent(oldCurrent.x(), oldCurrent.y());
    mousePressed = false;
    // A press beyond the cells has no colour to carry.
    const int index = indexOf(rowAt(pressPos.y()), columnAt(pressPos.x()));
    if (index < 0)
        return;
    const QColor color(values[index]);
    auto *mime = new QMimeData;
    mime->setColorData(color);
    QPixmap pixmap(cellWidth(), cellHeight());
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    painter.end();
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(pixmap);
    drag->exec(Qt::CopyAction);
#endif
}

void QColorWell::mouseReleaseEvent(QMouseEvent *event)
{
    // Once a drag has started the flag is false, and the base class, which would select the
    // current cell, is not called.
    if (!mousePressed)
        return;
    QWellArray::mouseReleaseEvent(event);
    mousePressed = false;
}

#if QT_CONFIG(draganddrop)
void QColorWell::dragEnterEvent(QDragEnterEvent *event)
{
    if (droppedColor(event->mimeData()).isValid())
        event->accept();
    else
        event->ignore();
}

void QColorWell::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    if (hasFocus() && parentWidget())
        parentWidget()->setFocus();
}

void QColorWell::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->pos();
    const int row = rowAt(pos.y());
    const int column = columnAt(pos.x());
    // Beyond the cells there is no entry to replace.
    if (!droppedColor(event->mimeData()).isValid() || !isCell(row, column)) {
        event->ignore();
        return;
    }
    // The current cell follows the pointer and so shows which entry a drop would replace.
    setCurrent(row, column);
    event->accept();
}

void QColorWell::dropEvent(QDropEvent *event)
{
    const QColor color = droppedColor(event->mimeData());
    const QPoint pos = event->pos();
    const int index = indexOf(rowAt(pos.y()), columnAt(pos.x()));
    if (!color.isValid() || index < 0) {
        event->ignore();
        return;
    }
    emit colorChanged(index, color.rgb());
    event->accept();
}
#endif
