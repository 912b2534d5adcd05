/*
 * Lays out a grid of equal cells and tracks two positions in it: the current cell, which presses
 * and arrow keys move, and the selected cell, which a mouse release or the space key sets from the
 * current one. In both, -1 for row and column means no cell. Positions are turned into cells by
 * rowAt and columnAt, and cellGeometry is the way back for painting and updates. Cell sizes are
 * computed from the DPI at each call, so nothing here caches them. Subclasses supply the inside of
 * a cell through paintCellContents.
 */
#include "dpi-qwellarray_p.h"

#include "TVCDpiHelper.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

#include <utility>

namespace {
// Cell size before DPI scaling; cellWidth() and cellHeight() give the size in use.
constexpr int kCellWidth = 28;
constexpr int kCellHeight = 24;
} // namespace

QWellArray::QWellArray(int rows, int columns, QWidget *parent)
    : QWidget(parent), nrows(rows), ncols(columns)
{
    setFocusPolicy(Qt::StrongFocus);
}

int QWellArray::cellWidth() const
{
    return TVCDpiHelper::calculate(const_cast<QWellArray *>(this), kCellWidth);
}

int QWellArray::cellHeight() const
{
    return TVCDpiHelper::calculate(const_cast<QWellArray *>(this), kCellHeight);
}

// The result may lie past the last row when the widget is larger than its cells, so it has to be
// checked with isCell before it is used as an index.
int QWellArray::rowAt(int y) const
{
    return y / cellHeight();
}

int QWellArray::columnAt(int x) const
{
    // Columns are mirrored in right-to-left layouts. With 8 columns of width 28, x 30 falls in
    // column 8 - 1 - 1 = 6, and cellGeometry places column 6 at x 28.
    if (isRightToLeft())
        return ncols - x / cellWidth() - 1;
    return x / cellWidth();
}

bool QWellArray::isCell(int row, int column) const
{
    return row >= 0 && row < nrows && column >= 0 && column < ncols;
}

QRect QWellArray::cellGeometry(int row, int column) const
{
    if (!isCell(row, column))
        return QRect();
    const int w = cellWidth();
    const int h = cellHeight();
    const int x = isRightToLeft() ? (ncols - column - 1) * w : column * w;
    return QRect(x, row * h, w, h);
}

void QWellArray::updateCell(int row, int column)
{
    update(cellGeometry(row, column));
}

QSize QWellArray::sizeHint() const
{
    ensurePolished();
    const QSize grid(ncols * cellWidth(), nrows * cellHeight());
    // Large grids ask for no more than this scaled limit.
    return grid.boundedTo(TVCDpiHelper::calculate(const_cast<QWellArray *>(this), QSize(640, 480)));
}

void QWellArray::setCurrent(int row, int column)
{
    // A position beyond the cells (a well laid out larger than them) is no cell.
    if (!isCell(row, column)) {
        row = -1;
        column = -1;
    }
    if (curRow == row && curCol == column)
        return;
    // The new position is stored before the updates and the signal, so slots of currentChanged
    // already see it. Both cells are updated because one loses the focus mark and the other gains
    // it.
    const int oldRow = std::exchange(curRow, row);
    const int oldCol = std::exchange(curCol, column);
    updateCell(oldRow, oldCol);
    updateCell(curRow, curCol);
    emit currentChanged(curRow, curCol);
}

// Unlike setCurrent, this does not return early for an unchanged cell, so choosing the same cell
// again emits selected again. Having no cell clears the selection without the signal.
void QWellArray::setSelected(int row, int column)
{
    if (!isCell(row, column)) {
        row = -1;
        column = -1;
    }
    const int oldRow = std::exchange(selRow, row);
    const int oldCol = std::exchange(selCol, column);
    updateCell(oldRow, oldCol);
    updateCell(selRow, selCol);
    if (row >= 0)
        emit selected(row, column);
#if QT_CONFIG(menu)
    // A well placed directly in a menu closes it once a choice has been made.
    if (isVisible() && qobject_cast<QMenu *>(parentWidget()))
        parentWidget()->close();
#endif
}

void QWellArray::paintEvent(QPaintEvent *event)
{
    const QRect r = event->rect();
    int colFirst = columnAt(r.left());
    int colLast = columnAt(r.right());
    // In a right-to-left layout the left edge of the area has the higher column, so the ends are
    // swapped for the loop to count upwards.
    if (isRightToLeft())
        std::swap(colFirst, colLast);
    int rowFirst = rowAt(r.top());
    int rowLast = rowAt(r.bottom());
    // Parts of the widget beyond the cells stay empty.
    colFirst = qMax(colFirst, 0);
    rowFirst = qMax(rowFirst, 0);
    // Limiting the last index but not the first to the grid is enough for areas past its end: with
    // 8 columns, an area starting at column 9 gives 9 to 7 and the loop does not run.
    if (colLast < 0 || colLast >= ncols)
        colLast = ncols - 1;
    if (rowLast < 0 || rowLast >= nrows)
        rowLast = nrows - 1;

    QPainter painter(this);
    for (int row = rowFirst; row <= rowLast; ++row) {
        for (int column = colFirst; column <= colLast; ++column)
            paintCell(&painter, row, column, cellGeometry(row, column));
    }
}

void QWellArray::paintCell(QPainter *painter, int row, int column, const QRect &rect)
{
    if (!isCell(row, column))
        return;
    const double dpi = TVCDpiHelper::getDpi(this);
    const int margin = TVCDpiHelper::calculate(dpi, 3);
    const int frameWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);

    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = frameWidth;
    frame.midLineWidth = TVCDpiHelper::calculate(dpi, 1);
    // The frame sits inside a margin and the contents inside the frame. In a cell 28 wide with a
    // margin of 3 and a frame width of 1, 20 pixels remain for the contents. The focus mark uses
    // the whole cell.
    frame.rect = rect.adjusted(margin, margin, -margin, -margin);
    frame.palette = palette();
    frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, painter, this);

    if (row == curRow && column == curCol && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.palette = palette();
        focus.rect = rect;
        focus.state = QStyle::State_KeyboardFocusChange;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    paintCellContents(painter, row, column,
                      frame.rect.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
}

// Fallback for classes that do not override it: a white cell crossed out in black.
void QWellArray::paintCellContents(QPainter *painter, int row, int column, const QRect &rect)
{
    Q_UNUSED(row)
    Q_UNUSED(column)
    painter->fillRect(rect, Qt::white);
    painter->setPen(Qt::black);
    painter->drawLine(rect.topLeft(), rect.bottomRight());
    painter->drawLine(rect.topRight(), rect.bottomLeft());
}

void QWellArray::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    setCurrent(rowAt(pos.y()), columnAt(pos.x()));
}

void QWellArray::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    setSelected(curRow, curCol);
}

// Arrow keys stop at the edges without wrapping and are still consumed there. Other keys are
// ignored explicitly, so that they reach the parent widget.
void QWellArray::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        if (curCol > 0)
            setCurrent(curRow, curCol - 1);
        break;
    case Qt::Key_Right:
        if (curCol < ncols - 1)
            setCurrent(curRow, curCol + 1);
        break;
    case Qt::Key_Up:
        if (curRow > 0)
            setCurrent(curRow - 1, curCol);
        break;
    case Qt::Key_Down:
        if (curRow < nrows - 1)
            setCurrent(curRow + 1, curCol);
        break;
    case Qt::Key_Space:
        setSelected(curRow, curCol);
        break;
    default:
        event->ignore();
        return;
    }
}

void QWellArray::focusInEvent(QFocusEvent *event)
{
    Q_UNUSED(event)
    updateCell(curRow, curCol);
    // Sent even though the position is unchanged, so listeners learn the current cell of the well
    // that has just gained the focus.
    emit currentChanged(curRow, curCol);
}

void QWellArray::focusOutEvent(QFocusEvent *event)
{
    Q_UNUSED(event)
    updateCell(curRow, curCol);
}
