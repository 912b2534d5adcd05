/*
 * Carries a scene tile's drag as text in mime data and turns the drop into a move in
 * TVCSceneDataMgr. createMimeData packs the tile's size, press point and display method; moves and
 * drops unpack them with readRecord and map points to cells with cellAt, and a text view drop also
 * goes through textDropRow. Moves set m_line, m_dragOver and the scroll timer, whose ticks only
 * emit DragMoving, so the scrolling itself is up to the receiver. A leave or a drop has to clear
 * the flag and stop the timer again.
 */
#include "TVCScrollAreaContent.h"

#include "TVCDpiHelper.h"
#include "TVCSceneDataMgr.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

namespace {

constexpr const char *kSceneItemFormat = "sceneItem";
constexpr const char *kGridModeFormat = "gridMode";
constexpr int kGridMargin = 19;
constexpr int kGridSpacing = 15;
constexpr int kTileWidth = 112;
constexpr int kEdge = 15;

} // namespace

QMimeData *TVCScrollAreaContent::createMimeData(int width, int height, const QPoint &press, int displayMethod)
{
    auto *mime = new QMimeData;
    mime->setData(kSceneItemFormat, QStringLiteral("%1:%2:%3:%4")
                                        .arg(width)
                                        .arg(height)
                                        .arg(press.x())
                                        .arg(press.y())
                                        .toUtf8());
    mime->setData(kGridModeFormat, QByteArray::number(displayMethod));
    return mime;
}

TVCScrollAreaContent::DragRecord TVCScrollAreaContent::readRecord(const QMimeData *mime)
{
    // A null mime keeps the defaults, a grid record of zero size; a missing gridMode reads as 0
    // and so means grid too.
    DragRecord record;
    if (!mime)
        return record;
    // Malformed numbers read as 0.
    const QList<QByteArray> parts = mime->data(kSceneItemFormat).split(':');
    auto part = [&parts](int i) { return i < parts.size() ? parts[i].toInt() : 0; };
    record.width = part(0);
    record.height = part(1);
    record.press = QPoint(part(2), part(3));
    record.grid = mime->data(kGridModeFormat).toInt() < 2;
    return record;
}

TVCScrollAreaContent::TVCScrollAreaContent(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    m_scrollTimer.setInterval(50);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] { emit DragMoving(0, m_scrollStep); });
}

QPoint TVCScrollAreaContent::cellAt(const QPoint &point, const DragRecord &record) const
{
    const int margin = record.grid ? TVCDpiHelper::calculate(const_cast<TVCScrollAreaContent *>(this), kGridMargin) : 0;
    const int spacing =
        record.grid ? TVCDpiHelper::calculate(const_cast<TVCScrollAreaContent *>(this), kGridSpacing) : 0;
    // Sizes of 0 from a malformed record would otherwise divide by zero here and in the column
    // count.
    const int height = qMax(1, record.height);
    const int pitch = qMax(1, record.width + spacing);
    int row = point.y() / height;
    int columns = record.grid ? (width() - margin) / pitch : 1;
    if (columns <= 0)
        columns = 1;
    int column = record.grid ? (point.x() - margin) / pitch : 0;
    const int count = TVCSceneDataMgr::instance()->getSceneCount();
    // With 3 columns and 7 scenes, a point in row 2, column 2 is index 8, so it becomes row 2,
    // column 1, right after the last tile. With 6 scenes the last row is full and the result is
    // row 1, column 3, its right end. The text view has one column, so there the last row comes
    // back.
    if (row * columns + column >= count) {
        row = count / columns;
        column = count % columns;
        if (column == 0) {
            row = qMax(row - 1, 0);
            column = record.grid ? columns : 0;
        }
    }
    return QPoint(column, row);
}

int TVCScrollAreaContent::textDropRow(int sourceRow, int y, int rowHeight)
{
    rowHeight = qMax(1, rowHeight);
    const int row = y / rowHeight;
    if (row == sourceRow)
        return sourceRow;
    // The source row leaves its place first, which shifts the rows behind it up by one. With
    // 40-pixel rows and source row 1, y 130 is the upper half of row 3 and gives 2, y 150 the
    // lower half and gives 3. From source row 4, y 50 gives 1 and y 70 gives 2.
    int target;
    if (y - row * rowHeight <= rowHeight / 2)
        target = sourceRow > row ? row : row - 1;
    else
        target = sourceRow < row ? row : row + 1;
    return qMax(target, 0);
}

void TVCScrollAreaContent::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(kSceneItemFormat))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TVCScrollAreaContent::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(kSceneItemFormat)) {
        event->ignore();
        m_dragOver = false;
        return;
    }
    event->acceptProposedAction();
    m_dragOver = true;
    const DragRecord record = readRecord(event->mimeData());
    const QPoint cell = cellAt(event->pos(), record);
    const int w = record.width;
    const int h = record.height;
    if (record.grid) {
        // The middle of the gap before the column: for column 2 and width 112 it is 19 + 224 +
        // 22.5, cut to 265.
        const int x = cell.x() == 0 ? 14 : int(19 + cell.x() * w + (cell.x() - 0.5) * 15);
        m_line = QLine(x, cell.y() * h, x, cell.y() * h + w);
    } else {
        const int row = event->pos().y() / qMax(1, h);
        const bool upper = event->pos().y() - row * h <= h / 2;
        const int y = upper ? row * h : (row + 1) * h;
        m_line = QLine(0, y, w, y);
    }

    // The edges are those of the visible part, so y is taken in the parent's coordinates, which
    // stay put while this widget scrolls under them.
    const int y = parentWidget() ? mapToParent(event->pos()).y() : event->pos().y();
    const int visible = visibleRegion().boundingRect().height();
    if (y < kEdge) {
        // The step follows the tile height: 80 pixels give 10 per 50 ms tick, negative towards the
        // top.
        m_scrollStep = -(h / 8);
        m_scrollTimer.start();
    } else if (y > visible - kEdge) {
        m_scrollStep = h / 8;
        m_scrollTimer.start();
    } else {
        m_scrollStep = 0;
        m_scrollTimer.stop();
    }
    update();
}

void TVCScrollAreaContent::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_dragOver = false;
    m_scrollTimer.stop();
    update();
}

void TVCScrollAreaContent::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(kSceneItemFormat)) {
        event->ignore();
        return;
    }
    // A changed drop action needs accept(); acceptProposedAction() would put the proposed one
    // back.
    event->setDropAction(Qt::MoveAction);
    event->accept();
    const DragRecord record = readRecord(event->mimeData());
    // The source cell is found from the press point, which therefore has to be in this widget's
    // coordinates.
    const QPoint source = cellAt(record.press, record);
    update();
    if (record.grid) {
        const QPoint target = cellAt(event->pos(), record);
        int columns = (width() - TVCDpiHelper::calculate(this, kGridMargin)) /
                      (TVCDpiHelper::calculate(this, kTileWidth) + TVCDpiHelper::calculate(this, kGridSpacing));
        if (columns <= 0)
            columns = 1;
        TVCSceneDataMgr::instance()->moveGridItem(source.y(), source.x(), target.y(), target.x(), columns);
    } else {
        const int target = textDropRow(source.y(), event->pos().y(), record.height);
        TVCSceneDataMgr::instance()->moveData(source.y(), target);
    }
    // Emitted after the move, so that receivers find the scenes in their new order.
    emit DragFinished();
    // No leave event follows a drop, so the timer has to be stopped here.
    stopDrag();
}

void TVCScrollAreaContent::stopDrag()
{
    m_dragOver = false;
    m_scrollTimer.stop();
}

void TVCScrollAreaContent::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    QPen pen(QColor(m_dragOver ? 0xef : 0x27, m_dragOver ? 0xfc : 0x27, m_dragOver ? 0x35 : 0x27));
    pen.setWidth(TVCDpiHelper::calculate(this, 1));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawLine(m_line);
    painter.end();
    QWidget::paintEvent(event);
}

void TVCScrollAreaContent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    emit resizeEventChanged(true);
}
