/*
 * Holds one row widget per filter and keeps the filter itself in the item's user role, which is
 * where lookups by row or by filter read it. Row signals arrive in the slots here, which make the
 * row current and then, for removal and renaming, act on the source given to SetSource. Dragging
 * passes state from handler to handler: the press leaves pressedItem, the move turns it into
 * dragSourceRow, and the drop reads that. A drop moves no row here, it only emits RowChanged.
 */
#include "TVCFiltersListView.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCDpiHelper.h"
#include "TVCFiltersItemView.h"
#include "TVCMessageBox.h"
#include "tracelog.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

const char *kModule = "main/filters";
const char *kMime = "filterItem";
// How far below a row's top edge a drop still counts as above the row; not DPI-scaled.
constexpr int kUpperPart = 20;

} // namespace

TVCFiltersListView::TVCFiltersListView(QWidget *parent) : FocusList(parent)
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("TVCFiltersListView"));
    }
    resize(400, 300);
    setAcceptDrops(true);
    // Drops reach an item view through its viewport.
    viewport()->setAcceptDrops(true);
}

void TVCFiltersListView::SetSource(OBSSource source_)
{
    source = source_;
}

// A row out of range, such as the -1 that CurrentRow returns for no current row, gives null, and
// callers rely on that instead of checking first.
TVCFiltersItemView *TVCFiltersListView::ItemViewAt(int row) const
{
    QListWidgetItem *entry = item(row);
    return entry ? qobject_cast<TVCFiltersItemView *>(itemWidget(entry)) : nullptr;
}

void TVCFiltersListView::AddFilterItem(OBSSource filter, bool reorder)
{
    TVCFiltersItemView *view = InsertFilterItem(count(), filter);
    if (reorder) {
        emit RowChanged(count() - 1, 0);
    }
    show();
    TVCDpiHelper::dpiDynamicUpdate(view, true);
}

TVCFiltersItemView *TVCFiltersListView::InsertFilterItem(int row, OBSSource filter)
{
    auto *entry = new QListWidgetItem();
    // The item has to be in the list before setItemWidget, which places a widget by the item's
    // position in the model.
    insertItem(row, entry);
    auto *view = new TVCFiltersItemView(filter);
    connect(view, &TVCFiltersItemView::FilterRemoveTriggered, this, &TVCFiltersListView::OnFilterRemoveTriggered);
    connect(view, &TVCFiltersItemView::FilterRenameTriggered, this, &TVCFiltersListView::OnFilterRenameTriggered);
    connect(view, &TVCFiltersItemView::FinishingEditName, this, &TVCFiltersListView::OnFinishingEditName);
    connect(view, &TVCFiltersItemView::CurrentItemChanged, this, &TVCFiltersListView::OnCurrentItemChanged);
    // Runs before the size hint is set, because the hint takes view->height() as it stands at that
    // moment.
    TVCDpiHelper::dpiDynamicUpdate(view, true);
    // Only the height: the row takes the list's width, so its buttons stay inside the list.
    entry->setSizeHint(QSize(0, view->height()));
    setItemWidget(entry, view);
    entry->setData(Qt::UserRole, QVariant::fromValue(filter));
    return view;
}

void TVCFiltersListView::RemoveFilterItem(OBSSource filter)
{
    for (int row = 0; row < count(); ++row) {
        if (item(row)->data(Qt::UserRole).value<OBSSource>() == filter) {
            QListWidgetItem *entry = takeItem(row);
            delete itemWidget(entry);
            delete entry;
            return;
        }
    }
}

int TVCFiltersListView::CurrentRow() const
{
    for (int row = 0; row < count(); ++row) {
        TVCFiltersItemView *view = ItemViewAt(row);
        if (view && view->IsCurrent()) {
            return row;
        }
    }
    return -1;
}

OBSSource TVCFiltersListView::FilterAt(int row) const
{
    QListWidgetItem *entry = row >= 0 ? item(row) : nullptr;
    return entry ? entry->data(Qt::UserRole).value<OBSSource>() : OBSSource();
}

void TVCFiltersListView::SetCurrentRow(int row)
{
    if (TVCFiltersItemView *view = ItemViewAt(row)) {
        OnCurrentItemChanged(view);
    }
}

void TVCFiltersListView::RenameCurrentFilter()
{
    if (TVCFiltersItemView *view = ItemViewAt(CurrentRow())) {
        view->BeginRename();
    }
}

void TVCFiltersListView::MakeCurrent(const TVCFiltersItemView *item_)
{
    if (!item_) {
        return;
    }
    for (int row = 0; row < count(); ++row) {
        TVCFiltersItemView *view = ItemViewAt(row);
        if (!view) {
            continue;
        }
        if (view == item_) {
            view->SetCurrent(true);
            // Sent in mid-loop, while rows further down may still carry the old flag. Going from
            // row 2 to row 0, row 2 is still marked at this point, but CurrentRow in a slot gives
            // 0 because it stops at the first marked row.
            emit CurrentItemIndexChanged(row);
        } else {
            view->SetCurrent(false);
        }
    }
}

void TVCFiltersListView::OnFilterRenameTriggered(const TVCFiltersItemView *item_)
{
    MakeCurrent(item_);
}

void TVCFiltersListView::OnCurrentItemChanged(const TVCFiltersItemView *item_)
{
    MakeCurrent(item_);
}

void TVCFiltersListView::OnFilterRemoveTriggered(const TVCFiltersItemView *item_)
{
    MakeCurrent(item_);
    // The local OBSSource keeps the filter alive while the question is open, even if its row goes
    // in the meantime. Confirming only takes the filter off the source; taking out the row is left
    // to RemoveFilterItem.
    OBSSource filter = FilterAt(CurrentRow());
    if (filter && ConfirmRemoveFilter(this, filter)) {
        obs_source_filter_remove(source, filter);
    }
}

bool TVCFiltersListView::ConfirmRemoveFilter(QWidget *parent, OBSSource filter)
{
    const QString name = QString::fromUtf8(obs_source_get_name(filter));
    const QString text = TVCApplication::LocaleText("ConfirmRemove.Text.title");
    const bool korean = QString::fromUtf8(TVCApplication::Get() ? TVCApplication::Get()->GetLocale() : "") == QLatin1String("ko-KR");
    // Korean puts the name before the sentence, other locales after it. Without an application
    // object the locale is empty and the name goes last.
    const QString message = korean ? name + QLatin1Char('\n') + text : text + QLatin1Char('\n') + name;
    return TVCAlertView::question(parent, TVCApplication::LocaleText("ConfirmRemove.Title"), message,
                                  QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::NoButton) ==
           QDialogButtonBox::Ok;
}

void TVCFiltersListView::OnFinishingEditName(QString text, TVCFiltersItemView *item_)
{
    MakeCurrent(item_);
    OBSSource filter = item_ ? item_->GetFilter() : OBSSource();
    if (!filter) {
        return;
    }
    // simplified() trims the ends and collapses inner blanks, so "  Color   Key " becomes "Color
    // Key" before any comparison.
    const std::string newName = text.simplified().toStdString();
    const char *previousText = obs_source_get_name(filter);
    const std::string previous = previousText ? previousText : "";
    // Must come before the duplicate lookup, which would otherwise find this very filter under its
    // unchanged name and report a clash. SetName still runs, to replace what was typed with the
    // stored name.
    if (newName == previous) {
        item_->SetName(QString::fromStdString(previous));
        return;
    }
    OBSSourceAutoRelease existing = obs_source_get_filter_by_name(source, newName.c_str());
    if (existing) {
        item_->SetName(QString::fromStdString(previous));
        TVCMessageBox::information(window(), TVCApplication::LocaleText("NameExists.Title"),
                                   TVCApplication::LocaleText("NameExists.Text"));
        return;
    }
    if (newName.empty()) {
        item_->SetName(QString::fromStdString(previous));
        TVCMessageBox::information(window(), TVCApplication::LocaleText("NoNameEntered.Title"),
                                   TVCApplication::LocaleText("NoNameEntered.Text"));
        return;
    }
    tvc_info(false, kModule, "TVCFiltersListView", __LINE__, 3, "User renamed filter '%s' on source '%s' to '%s'",
             previous.c_str(), obs_source_get_name(source), newName.c_str());
    item_->SetName(QString::fromStdString(newName));
    obs_source_set_name(filter, newName.c_str());
}

// ---- dragging

void TVCFiltersListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressPosition = event->pos();
        pressedItem = itemAt(event->pos());
    }
    FocusList::mousePressEvent(event);
}

void TVCFiltersListView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) &&
        (event->pos() - pressPosition).manhattanLength() > QApplication::startDragDistance()) {
        // dropEvent reads this member and not the number in the mime data, so it must be set
        // before exec, which returns only when the drag is over.
        dragSourceRow = pressedItem ? row(pressedItem) : -1;
        const QRect rect = pressedItem ? visualItemRect(pressedItem) : QRect();
        auto *mime = new QMimeData;
        mime->setData(kMime, QByteArray::number(dragSourceRow));
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        if (rect.isValid()) {
            const QPixmap image = viewport()->grab(rect);
            drag->setPixmap(image);
            drag->setHotSpot(QPoint(pressPosition.x(), image.height() / 2));
        }
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    FocusList::mouseMoveEvent(event);
}

void TVCFiltersListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(kMime)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dropLineVisible = true;
}

void TVCFiltersListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(kMime)) {
        event->ignore();
        return;
    }
    QListWidgetItem *under = itemAt(event->pos());
    if (!under && count() > 0) {
        under = item(count() - 1);
    }
    if (under) {
        const QRect rect = visualItemRect(under);
        // With a row top at y 40, the line is on the top edge up to y 60 and on the bottom edge
        // from 61. DropTargetRow splits rows at the same limit, so change both together or the
        // line will not show where the row lands.
        dropLine = event->pos().y() - rect.top() <= kUpperPart ? QLine(rect.topLeft(), rect.topRight())
                                                               : QLine(rect.bottomLeft(), rect.bottomRight());
    }
    viewport()->update();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TVCFiltersListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    dropLineVisible = false;
    viewport()->update();
    FocusList::dragLeaveEvent(event);
}

// The result is the index the row has after the move. With five rows, dragging row 1 to the upper
// part of row 3 gives 2 and to its lower part 3; dragging row 3 to the lower part of row 1 gives
// 2, to its upper part 1. An empty list gives -1.
int TVCFiltersListView::DropTargetRow(const QPoint &pos, int dragRow) const
{
    const int last = count() - 1;
    QListWidgetItem *under = itemAt(pos);
    if (!under) {
        under = item(last);
    }
    int target = under ? row(under) : last;
    const QRect rect = under ? visualItemRect(under) : QRect();
    if (pos.y() - rect.top() <= kUpperPart) {
        if (dragRow < target) {
            target = std::max(target - 1, 0);
        }
    } else if (dragRow > target) {
        target = std::min(target + 1, last);
    }
    return target;
}

void TVCFiltersListView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(kMime)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    dropLineVisible = false;
    const int target = DropTargetRow(event->pos(), dragSourceRow);
    // Stored before the signal, so a slot can ask MovingFilter even after the row numbers have
    // changed.
    movingFilter = FilterAt(dragSourceRow);
    emit RowChanged(dragSourceRow, target);
}

void TVCFiltersListView::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before the base class paints, as only one painter may be
        // active on the viewport at a time.
        QPainter painter(viewport());
        QPen pen(QColor(dropLineVisible ? "#effc35" : "#272727"));
        pen.setWidth(TVCDpiHelper::calculate(this, 1));
        pen.setStyle(Qt::SolidLine);
        painter.setPen(pen);
        painter.drawLine(dropLine);
    }
    FocusList::paintEvent(event);
}
