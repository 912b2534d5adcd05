/*
 * Shows the playlist held by its item model and turns mouse and drag events into signals. A left
 * press remembers a row, a long enough move starts a drag that carries a private format, and the
 * drop works out the destination row and emits it; the handlers here do not reorder the rows
 * themselves. Files dragged in from outside leave as a list of paths. Which song is current is a
 * flag in the row data, and during a drag the drop mark is also kept in the model, so both must be
 * cleared there when they move on.
 */
#include "TVCBgmDragView.h"

#include "GetCoverThread.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmItemDelegate.h"
#include "TVCBgmItemViewModel.h"
#include "confined-delete.h"
#include "tracelog.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>

namespace {

const char *kModule = "main/bgm";
const char *kItemMime = "bgmItem";
// Pixels below a row's top at which a drop changes from landing above that row to landing below
// it.
constexpr int kDropSplit = 35;

} // namespace

TVCBgmDragView::TVCBgmDragView(QWidget *parent) : QListView(parent)
{
    m_model = new TVCBgmItemViewModel(this);
    setModel(m_model);
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    setAcceptDrops(true);
    // The current song is marked by is_current in its data, not by Qt's selection.
    setSelectionMode(QAbstractItemView::NoSelection);
    installDelegate();
}

void TVCBgmDragView::installDelegate()
{
    TVCBgmItemDelegate *previous = delegate;
    delegate = new TVCBgmItemDelegate(this);
    // The direct connection runs the lambda inside the delegate's emit, while the index still fits
    // the model. The signal then carries a copy of the row's data, which stays usable after the
    // row is removed.
    connect(delegate, &TVCBgmItemDelegate::delBtnClicked, this,
            [this](const QModelIndex &index) { emit DelButtonClickedSignal(GetData(index), false); },
            Qt::DirectConnection);
    connect(delegate, &TVCBgmItemDelegate::doubleClicked, this, &TVCBgmDragView::MouseDoublePressedSignal);
    setItemDelegate(delegate);
    // Deleted later: the painter may be the one whose signal led here.
    if (previous)
        previous->deleteLater();
}

int TVCBgmDragView::GetCount() const
{
    return m_model->rowCount();
}

TVCBgmItemData TVCBgmDragView::GetData(int row) const
{
    return m_model->GetData(row);
}

TVCBgmItemData TVCBgmDragView::GetData(const QModelIndex &index) const
{
    // An invalid index becomes row -1, so the model decides what a missing row returns.
    return m_model->GetData(index.isValid() ? index.row() : -1);
}

QVector<TVCBgmItemData> TVCBgmDragView::GetAllData() const
{
    return m_model->GetAllData();
}

TVCBgmItemData TVCBgmDragView::GetCurrentData() const
{
    return m_model->GetData(GetCurrentRow());
}

int TVCBgmDragView::GetCurrentRow() const
{
    // Works on a copy of the list and stops at the first flagged row; -1 means that no song is
    // current.
    const QVector<TVCBgmItemData> items = m_model->GetAllData();
    for (int row = 0; row < items.size(); ++row)
        if (items[row].is_current)
            return row;
    return -1;
}

int TVCBgmDragView::GetRow(const TVCBgmItemData &item) const
{
    const QVector<TVCBgmItemData> items = m_model->GetAllData();
    for (int row = 0; row < items.size(); ++row)
        if (items[row].IsSameEntry(item))
            return row;
    return -1;
}

bool TVCBgmDragView::IsUrlExists(const QString &url) const
{
    for (const TVCBgmItemData &item : m_model->GetAllData())
        if (item.GetUrl() == url)
            return true;
    return false;
}

bool TVCBgmDragView::IsItemExists(const QString &url, int durationType) const
{
    for (const TVCBgmItemData &item : m_model->GetAllData())
        if (item.GetUrl() == url && item.duration_type == durationType)
            return true;
    return false;
}

int TVCBgmDragView::GetFreeDurationType(const QString &url) const
{
    int type = 0;
    // Counts up until a number is free: with types 0 and 2 taken for this URL the answer is 1.
    // Each taken number needs a row of its own, so the loop ends.
    while (IsItemExists(url, type))
        ++type;
    return type;
}

void TVCBgmDragView::InsertFront(const QVector<TVCBgmItemData> &items)
{
    m_model->InsertFrontList(items);
}

void TVCBgmDragView::SetAllData(const QVector<TVCBgmItemData> &items)
{
    m_model->SetAllData(items);
    RefreshAllRows();
}

void TVCBgmDragView::RefreshAllRows()
{
    installDelegate();
    const QVector<TVCBgmItemData> items = m_model->GetAllData();
    // Each row is written back with its own value, so the content stays the same while the model
    // handles every row as set anew.
    for (int row = 0; row < items.size(); ++row)
        m_model->SetRow(row, QVariant::fromValue(items[row]), TVCBgmItemViewModel::ItemRole);
}

void TVCBgmDragView::SetCurrentItem(const TVCBgmItemData &item)
{
    const QVector<TVCBgmItemData> items = m_model->GetAllData();
    for (int row = 0; row < items.size(); ++row) {
        TVCBgmItemData data = items[row];
        if (data.IsSameEntry(item)) {
            // The whole entry is replaced by the caller's copy, not just the flag, so item must be
            // complete. Every other row loses the flag; if nothing matches, the list ends up with
            // no current song.
            data = item;
            data.is_current = true;
            // A hidden view is not scrolled here; showEvent brings the current row into view
            // later.
            if (isVisible())
                scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
        } else {
            data.is_current = false;
        }
        m_model->SetRow(row, QVariant::fromValue(data), TVCBgmItemViewModel::ItemRole);
    }
    viewport()->update();
}

void TVCBgmDragView::SetMediaStatus(int row, MediaStatus status)
{
    m_model->SetRow(row, QVariant::fromValue(status), TVCBgmItemViewModel::MediaStatusRole);
    RepaintRow(row);
}

void TVCBgmDragView::SetItemData(int row, const TVCBgmItemData &item)
{
    m_model->SetRow(row, QVariant::fromValue(item), TVCBgmItemViewModel::ItemRole);
}

void TVCBgmDragView::SetRowData(int row, const QVariant &value, int role)
{
    m_model->SetRow(row, value, role);
}

void TVCBgmDragView::RepaintRow(int row)
{
    if (row >= 0 && row < GetCount())
        update(m_model->index(row));
}

void TVCBgmDragView::RemoveItem(const TVCBgmItemData &item)
{
    // The row is found by URL and duration type, but the cover is taken from the item passed in,
    // so the caller must hand over one with cover_path and is_local_file filled.
    m_model->RemoveItem(item.GetUrl(), item.duration_type);
    DeleteCoverFile(item);
}

void TVCBgmDragView::RemoveAll()
{
    // Covers go first, because clearing the model discards the paths that name them.
    for (const TVCBgmItemData &item : m_model->GetAllData())
        DeleteCoverFile(item);
    m_model->Clear();
}

void TVCBgmDragView::DeleteCoverFile(const TVCBgmItemData &item)
{
    if (item.cover_path.isEmpty() || !item.is_local_file)
        return;
    // Only a cover this dock made: a cover path may name any file of the user's.
    if (!GetCoverThread::IsInCoverFolder(item.cover_path)) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Cover outside the cover folder kept: %s",
                 QFileInfo(item.cover_path).fileName().toUtf8().constData());
        return;
    }
    tvc_remove_file_inside(item.cover_path, {GetCoverThread::CoverFolder()});
}

void TVCBgmDragView::SetDpi(double scale)
{
    // The scale is static and so shared by every delegate of this class, but only this view's rows
    // are refreshed here.
    TVCBgmItemDelegate::SetScale(scale);
    RefreshAllRows();
}

// The result is the row's index after the move. Taking the source out shifts the rows after it up
// by one: from 1 onto the upper part of 4 gives 3, onto its lower part gives 4. Going up, from 4
// onto the upper part of 1 gives 1, onto its lower part gives 2. Dropping a row on itself returns
// the same row.
int TVCBgmDragView::DropDestination(int source, int target, int offset, int lastRow)
{
    if (offset < kDropSplit) {
        if (source < target && target > 0)
            return target - 1;
    } else if (source > target && target < lastRow) {
        return target + 1;
    }
    return target;
}

DropIndicator TVCBgmDragView::IndicatorAt(int offset)
{
    return offset <= kDropSplit ? DropIndicatorTop : DropIndicatorBottom;
}

int TVCBgmDragView::targetRowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    // The empty space below the rows counts as the last row; an empty list gives -1, which callers
    // must check.
    return index.isValid() ? index.row() : GetCount() - 1;
}

void TVCBgmDragView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressPos = event->pos();
        // Persistent, so that it follows its row or turns invalid if the model changes before the
        // drag starts. A press on empty space leaves it invalid, and no drag begins.
        pressedIndex = indexAt(event->pos());
    }
    QListView::mousePressEvent(event);
}

void TVCBgmDragView::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && pressedIndex.isValid()
        && (event->pos() - pressPos).manhattanLength() > QApplication::startDragDistance()) {
        dragSourceRow = pressedIndex.row();
        // Cleared before exec, so one press starts at most one drag; the source row has to be
        // saved first.
        pressedIndex = QPersistentModelIndex();
        auto *mime = new QMimeData;
        // The format name is what marks the drag as internal. The drop handler takes the source
        // row from dragSourceRow, not from this text.
        mime->setData(QString::fromLatin1(kItemMime), QByteArray::number(dragSourceRow));
        const QModelIndex under = indexAt(event->pos());
        const QPixmap pixmap = viewport()->grab(visualRect(under.isValid() ? under : m_model->index(dragSourceRow)));
        auto *drag = new QDrag(this);
        // The drag takes ownership of the mime data, and Qt disposes of the drag object itself
        // after exec.
        drag->setMimeData(mime);
        drag->setPixmap(pixmap);
        drag->setHotSpot(QPoint(pressPos.x(), pixmap.height() / 2));
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    QListView::mouseMoveEvent(event);
}

void TVCBgmDragView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls()) {
        if (TVCBgmDataManager::HasSupportAudioFile(mime->urls()))
            event->acceptProposedAction();
        else
            event->ignore();
    } else if (mime->hasFormat(QString::fromLatin1(kItemMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        internalDrag = true;
    } else {
        event->ignore();
    }
}

void TVCBgmDragView::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasFormat(QString::fromLatin1(kItemMime))) {
        internalDrag = true;
        // The old mark is removed before the new one is set, otherwise each row passed over would
        // keep its indicator.
        if (dropTarget.isValid()) {
            m_model->SetRow(dropTarget.row(), DropIndicatorNone, TVCBgmItemViewModel::DropIndicatorRole);
            update(dropTarget);
        }
        const int target = targetRowAt(event->pos());
        if (target >= 0) {
            dropTarget = m_model->index(target);
            const int offset = event->pos().y() - visualRect(dropTarget).top();
            m_model->SetRow(target, IndicatorAt(offset), TVCBgmItemViewModel::DropIndicatorRole);
            update(dropTarget);
        }
        viewport()->update();
        event->setDropAction(Qt::MoveAction);
        QListView::dragMoveEvent(event);
        // Accepted after the base call, because the base handler may leave the event ignored and
        // the drop would then be refused.
        event->accept();
    } else if (mime->hasUrls()) {
        event->setDropAction(Qt::MoveAction);
        QListView::dragMoveEvent(event);
        event->accept();
    } else {
        QListView::dragMoveEvent(event);
        event->ignore();
    }
}

void TVCBgmDragView::dragLeaveEvent(QDragLeaveEvent *event)
{
    internalDrag = false;
    // A drag that leaves the view gets no drop event here, so its mark must be removed now.
    if (dropTarget.isValid()) {
        m_model->SetRow(dropTarget.row(), DropIndicatorNone, TVCBgmItemViewModel::DropIndicatorRole);
        update(dropTarget);
    }
    QListView::dragLeaveEvent(event);
}

void TVCBgmDragView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasUrls()) {
        QListView::dropEvent(event);
        const QStringList paths = TVCBgmDataManager::SupportAudioFiles(mime->urls());
        tvc_ui_step(false, kModule, QStringLiteral("%1 Songs").arg(paths.size()).toUtf8().constData(), "Drag",
                    __FILE__, __LINE__);
        // Sent even when no path passed the file check, so receivers must cope with an empty list.
        emit AudioFileDraggedIn(paths);
    } else if (mime->hasFormat(QString::fromLatin1(kItemMime))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        internalDrag = false;
        // Row and offset are measured before the base class handles the drop, against the rows as
        // the user saw them. In an empty list the target is -1 and the offset 0, and -1 comes back
        // unchanged.
        int target = targetRowAt(event->pos());
        const int offset = target >= 0 ? event->pos().y() - visualRect(m_model->index(target)).top() : 0;
        target = DropDestination(dragSourceRow, target, offset, GetCount() - 1);
        QListView::dropEvent(event);
        // Also emitted when source and target are equal, so a receiver must accept a move that
        // changes nothing.
        emit RowChanged(dragSourceRow, target);
        tvc_ui_step(false, kModule, "Music Playlist", "Drop", __FILE__, __LINE__);
        // Checked again after the signal, since a slot may have removed the row.
        if (dropTarget.isValid()) {
            m_model->SetRow(dropTarget.row(), DropIndicatorNone, TVCBgmItemViewModel::DropIndicatorRole);
            update(dropTarget);
        }
    } else {
        event->ignore();
    }
}

void TVCBgmDragView::showEvent(QShowEvent *event)
{
    const int row = GetCurrentRow();
    // The zero timer postpones the scroll until control is back in the event loop, after the show
    // event. The row count may have shrunk by then, hence the second check; with this as context
    // the call is dropped if the view is destroyed first.
    if (row >= 0)
        QTimer::singleShot(0, this, [this, row]() {
            if (row < GetCount())
                scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
        });
    QListView::showEvent(event);
}
