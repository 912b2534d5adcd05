/*
 * Converts recordings to another container with libobs's remuxer, one file at a time, from a table
 * filled by typing, browsing or dropping. beginRemux turns the ready rows into queued ones;
 * startNextEntry claims one and signals the worker on its own thread; remuxFinished records the
 * result and claims the next, until none is left. While no batch runs, the model shows a spare row
 * past the end of the queue for new input, so row counts depend on isProcessing. The window and
 * the worker share a working flag and a mutex; whoever holds the mutex pauses the job at its next
 * progress report.
 */
#include "TVCRemux.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCDialogButtonBox.h"
#include "TVCMessageBox.h"
#include "TVCEventFilter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMutexLocker>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <media-io/media-remux.h>

namespace {

constexpr int StateRole = Qt::UserRole;

} // namespace

// Compares canonical paths, so links and relative spellings of one file count as equal. A file
// that does not exist has an empty canonical path and equals nothing: a target not yet written
// passes as different from its source.
bool RemuxSameFile(const QString &a, const QString &b)
{
    const QString left = QFileInfo(a).canonicalFilePath();
    return !left.isEmpty() && left == QFileInfo(b).canonicalFilePath();
}

// ---- queue model ----

RemuxQueueModel::RemuxQueueModel(QObject *parent) : QAbstractTableModel(parent) {}

// The extra row is the spare one. As the count changes with isProcessing, that flag may only
// change between a begin and end pair for inserting or removing rows.
int RemuxQueueModel::rowCount(const QModelIndex &) const
{
    return int(queue.size()) + (isProcessing ? 0 : 1);
}

int RemuxQueueModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant RemuxQueueModel::data(const QModelIndex &index, int role) const
{
    // The spare row has no item behind it, so it answers every role with an empty value.
    if (!index.isValid() || index.row() >= queue.size())
        return QVariant();
    const RemuxQueueItem &item = queue[index.row()];
    if (role == StateRole)
        return int(item.state);
    if (role == Qt::DisplayRole) {
        if (index.column() == 1)
            return item.sourcePath;
        if (index.column() == 2)
            return item.targetPath;
    } else if (role == Qt::DecorationRole && index.column() == 0) {
        QStyle::StandardPixmap pixmap;
        switch (item.state) {
        case RemuxState::Running:
            pixmap = QStyle::SP_ArrowRight;
            break;
        case RemuxState::Done:
            pixmap = QStyle::SP_DialogApplyButton;
            break;
        case RemuxState::MissingSource:
            pixmap = QStyle::SP_MessageBoxWarning;
            break;
        case RemuxState::Failed:
            pixmap = QStyle::SP_DialogCancelButton;
            break;
        // Blank, ready and queued rows carry no icon.
        default:
            return QVariant();
        }
        return QApplication::style()->standardIcon(pixmap);
    }
    return QVariant();
}

QVariant RemuxQueueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0:
        return QString();
    case 1:
        return TVCApplication::LocaleText("Remux.SourceFile");
    case 2:
        return TVCApplication::LocaleText("Remux.TargetFile");
    default:
        return QVariant();
    }
}

Qt::ItemFlags RemuxQueueModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // The spare row can be edited in the source column only; it has no target until a source makes
    // it an item.
    if (index.column() == 1 || (index.column() == 2 && index.row() < queue.size()))
        result |= Qt::ItemIsEditable;
    return result;
}

// Also keeps out an entry whose target is its own source, such as an existing a.mp4 for which
// validateEntry suggests a.mp4 again.
bool RemuxQueueModel::canQueue(const RemuxQueueItem &item) const
{
    return item.state == RemuxState::Ready && !RemuxSameFile(item.sourcePath, item.targetPath);
}

// Works out the state from the source path and proposes a target beside it, replacing one the user
// had typed. Only the last suffix is exchanged: clip.final.mkv leads to clip.final.mp4. A missing
// source leaves the target as it was.
void RemuxQueueModel::validateEntry(int row)
{
    RemuxQueueItem &item = queue[row];
    if (item.sourcePath.isEmpty()) {
        item.state = RemuxState::Blank;
    } else {
        const QFileInfo info(item.sourcePath);
        if (info.exists()) {
            item.state = RemuxState::Ready;
            item.targetPath = info.path() + QDir::separator() + info.completeBaseName() +
                              QStringLiteral(".mp4");
        } else {
            item.state = RemuxState::MissingSource;
        }
    }
    // A row whose source is corrected while a batch runs joins that batch, and claimNextEntry will
    // find it.
    if (isProcessing && canQueue(item))
        item.state = RemuxState::Queued;
    emit dataChanged(index(row, 0), index(row, 2));
}

// An empty list removes the row. On an existing row the first path replaces its source, and only
// further paths add rows. On the spare row all paths become new items: with two entries, three
// paths dropped on row 2 fill rows 2 to 4 and the spare row moves down to 5.
bool RemuxQueueModel::addPaths(const QModelIndex &at, const QStringList &paths)
{
    int row = at.row();
    const bool spare = row >= queue.size();
    QStringList rest = paths;
    if (rest.isEmpty()) {
        if (spare)
            return false;
        beginRemoveRows(QModelIndex(), row, row);
        queue.removeAt(row);
        endRemoveRows();
        return true;
    }
    if (!spare) {
        queue[row].sourcePath = rest.takeFirst();
        validateEntry(row);
    }
    if (!rest.isEmpty()) {
        beginInsertRows(QModelIndex(), row, row + int(rest.size()) - 1);
        for (int i = 0; i < rest.size(); ++i) {
            RemuxQueueItem item;
            item.sourcePath = rest[i];
            queue.insert(row + i, item);
        }
        endInsertRows();
        // Validated only after endInsertRows, because validateEntry emits dataChanged and views
        // must know the rows by then.
        for (int i = 0; i < rest.size(); ++i)
            validateEntry(row + i);
    }
    return true;
}

bool RemuxQueueModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // An editor opened before a batch stays open through it, so a row takes only the edits its
    // path editor may be opened for: a queued, running or done source never changes under the job.
    if (index.row() < queue.size()) {
        const RemuxState state = queue[index.row()].state;
        const bool sourceFixed =
            state == RemuxState::Queued || state == RemuxState::Running || state == RemuxState::Done;
        // The target can be changed only in a ready row. A failed row or one with a missing source
        // still takes a new source, which validates it afresh.
        if (index.column() == 2 ? state != RemuxState::Ready : sourceFixed)
            return false;
    }
    if (role == NewPathsRole)
        return addPaths(index, value.toStringList());

    const QString text = value.toString();
    const int row = index.row();
    if (row >= queue.size()) {
        // There is no spare row during a batch, so text from an editor left open on it is refused.
        if (text.isEmpty() || isProcessing)
            return false;
        // Announced one row below the spare row: the cell being edited belongs to the new item,
        // so further typing edits it instead of adding more items.
        beginInsertRows(QModelIndex(), row + 1, row + 1);
        RemuxQueueItem item;
        item.sourcePath = text;
        queue.append(item);
        endInsertRows();
        validateEntry(row);
        return true;
    }
    if (index.column() == 1) {
        // Emptying the source text removes the row. Since the path editor commits on each
        // keystroke, deleting the last character is enough.
        if (text.isEmpty()) {
            beginRemoveRows(QModelIndex(), row, row);
            queue.removeAt(row);
            endRemoveRows();
        } else {
            queue[row].sourcePath = text;
            validateEntry(row);
        }
        return true;
    }
    // An empty target is refused, and the row keeps the one it had.
    if (index.column() == 2 && !text.isEmpty()) {
        queue[row].targetPath = text;
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

// Looks only at entries the next batch would take, so the overwrite question does not name files
// of rows that will be left out.
QFileInfoList RemuxQueueModel::existingTargets() const
{
    QFileInfoList list;
    for (const RemuxQueueItem &item : queue) {
        if (!canQueue(item))
            continue;
        const QFileInfo info(item.targetPath);
        if (info.exists())
            list.append(info);
    }
    return list;
}

bool RemuxQueueModel::hasDoneEntries() const
{
    for (const RemuxQueueItem &item : queue)
        if (item.state == RemuxState::Done)
            return true;
    return false;
}

bool RemuxQueueModel::hasFailedEntries() const
{
    for (const RemuxQueueItem &item : queue)
        if (item.state == RemuxState::Failed)
            return true;
    return false;
}

void RemuxQueueModel::removeDoneEntries()
{
    // Goes from the bottom up, so a removal does not shift the rows still to be checked.
    for (int row = int(queue.size()) - 1; row >= 0; --row) {
        if (queue[row].state != RemuxState::Done)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        queue.removeAt(row);
        endRemoveRows();
    }
}

void RemuxQueueModel::removeAllEntries()
{
    if (queue.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(queue.size()) - 1);
    queue.clear();
    endRemoveRows();
}

void RemuxQueueModel::startProcessing()
{
    for (RemuxQueueItem &item : queue)
        if (canQueue(item))
            item.state = RemuxState::Queued;
    // Taking the spare row away is announced like any removal. rowCount goes from n + 1 to n
    // exactly when isProcessing is set, which has to happen between the two calls.
    if (!isProcessing) {
        const int spare = int(queue.size());
        beginRemoveRows(QModelIndex(), spare, spare);
        isProcessing = true;
        endRemoveRows();
    }
    if (!queue.isEmpty())
        emit dataChanged(index(0, 0), index(int(queue.size()) - 1, 2));
}

// Takes the first queued row and marks it running, so a second call cannot return the same row.
// False means that the batch has no work left.
bool RemuxQueueModel::claimNextEntry(QString &inputPath, QString &outputPath)
{
    for (int row = 0; row < queue.size(); ++row) {
        RemuxQueueItem &item = queue[row];
        if (item.state != RemuxState::Queued)
            continue;
        item.state = RemuxState::Running;
        inputPath = item.sourcePath;
        outputPath = item.targetPath;
        emit dataChanged(index(row, 0), index(row, 0));
        return true;
    }
    return false;
}

// The result carries no row number; it goes to the first running row. That is enough because the
// window completes one entry before it claims the next. Without a running row nothing happens.
void RemuxQueueModel::completeEntry(bool success)
{
    for (int row = 0; row < queue.size(); ++row) {
        RemuxQueueItem &item = queue[row];
        if (item.state != RemuxState::Running)
            continue;
        item.state = success ? RemuxState::Done : RemuxState::Failed;
        emit dataChanged(index(row, 0), index(row, 0));
        return;
    }
}

// Rows that never started become ready again and can go into a later batch. The spare row returns
// by the same rule as in startProcessing: the flag changes between begin and end.
void RemuxQueueModel::stopProcessing()
{
    for (RemuxQueueItem &item : queue)
        if (item.state == RemuxState::Queued)
            item.state = RemuxState::Ready;
    if (isProcessing) {
        const int spare = int(queue.size());
        beginInsertRows(QModelIndex(), spare, spare);
        isProcessing = false;
        endInsertRows();
    }
    if (!queue.isEmpty())
        emit dataChanged(index(0, 0), index(int(queue.size()) - 1, 2));
}

// ---- path editor ----

RemuxEntryPathItemDelegate::RemuxEntryPathItemDelegate(bool isOutput, const QString &defaultPath)
    : isOutput(isOutput), defaultPath(defaultPath)
{
}

// Returning null makes the cell read-only for now. Queued and running rows cannot be edited at
// all, a done row keeps its source, and a target needs a ready row.
QWidget *RemuxEntryPathItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                  const QModelIndex &index) const
{
    const auto state = RemuxState(index.model()->index(index.row(), 0).data(StateRole).toInt());
    if (state == RemuxState::Queued || state == RemuxState::Running)
        return nullptr;
    if (!isOutput && state == RemuxState::Done)
        return nullptr;
    if (isOutput && state != RemuxState::Ready)
        return nullptr;

    auto *container = new QWidget(parent);
    // Opaque, so the cell's own text does not show through beside the edit.
    container->setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto *text = new QLineEdit(container);
    text->setObjectName(QStringLiteral("text"));
    text->setProperty("For", QStringLiteral("SelectPath"));
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(text);

    auto *browseButton = new QToolButton(container);
    browseButton->setProperty("For", QStringLiteral("SelectPath"));
    browseButton->setText(QString());
    layout->addWidget(browseButton);
    connect(browseButton, &QToolButton::clicked, this, [this, container]() { browse(container); });

    if (!isOutput && state != RemuxState::Blank) {
        auto *clearButton = new QToolButton(container);
        clearButton->setProperty("For", QStringLiteral("SelectPathClear"));
        clearButton->setText(QStringLiteral("X"));
        layout->addWidget(clearButton);
        connect(clearButton, &QToolButton::clicked, this,
                [this, container]() { clearPath(container); });
    }
    // The view gives focus to the container, so it is passed on to the line edit; typing would
    // otherwise go nowhere.
    container->setFocusProxy(text);
    return container;
}

void RemuxEntryPathItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text"));
    text->setText(index.data().toString());
    // The view calls this again whenever the cell's data changes, and the unique connection keeps
    // one keystroke from committing several times. textEdited is not emitted by setText, so
    // loading the text does not commit it back.
    connect(text, &QLineEdit::textEdited, this, &RemuxEntryPathItemDelegate::updateText,
            Qt::UniqueConnection);
    // Drops the list left by an earlier browse or clear. If it stayed, setModelData would send it
    // again in place of the text typed since.
    editor->setProperty(pathListProp, QVariant());
}

void RemuxEntryPathItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                              const QModelIndex &index) const
{
    // A valid property means that browse or clear triggered the commit, even when its list is
    // empty; otherwise the typed text counts. For a source, an empty list reaches the model and
    // removes the row. For a target it is ignored, and only the first path is used.
    const QVariant pathList = editor->property(pathListProp);
    if (pathList.isValid()) {
        const QStringList list = pathList.toStringList();
        if (!isOutput)
            model->setData(index, list, RemuxQueueModel::NewPathsRole);
        else if (!list.isEmpty())
            model->setData(index, list.first());
    } else {
        auto *text = editor->findChild<QLineEdit *>(QStringLiteral("text"));
        model->setData(index, text->text());
    }
}

void RemuxEntryPathItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const auto state = RemuxState(index.model()->index(index.row(), 0).data(StateRole).toInt());
    QStyleOptionViewItem localOption = option;
    initStyleOption(&localOption, index);
    // The view's palette, which its style sheet sets, rather than the application's light one.
    if (isOutput && state != RemuxState::Ready)
        localOption.backgroundBrush = QBrush(option.palette.color(QPalette::Disabled, QPalette::Window));
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &localOption, painter);
}

// Stores the choice on the container and has it committed, so the result takes the same route
// through setModelData as typed text. A cancelled dialog returns before that and changes nothing.
void RemuxEntryPathItemDelegate::browse(QWidget *container) const
{
    auto *text = container->findChild<QLineEdit *>(QStringLiteral("text"));
    const QString start = text->text().isEmpty() ? defaultPath : text->text();
    auto *self = const_cast<RemuxEntryPathItemDelegate *>(this);
    if (isOutput) {
        const QString path =
            QFileDialog::getSaveFileName(container, TVCApplication::LocaleText("Remux.SelectTarget"), start,
                                         QStringLiteral("(*.mp4 *.flv *.mov *.mkv *.ts *.m3u8)"));
        if (path.isEmpty())
            return;
        container->setProperty(pathListProp, QStringList{path});
    } else {
        const QString filter =
            TVCApplication::LocaleText("Remux.TVCRecording") + QStringLiteral(" (*.flv *.mov *.mkv *.ts *.m3u8)");
        const QStringList paths =
            QFileDialog::getOpenFileNames(container, TVCApplication::LocaleText("Remux.SelectRecording"), start, filter);
        if (paths.isEmpty())
            return;
        container->setProperty(pathListProp, paths);
    }
    emit self->commitData(container);
}

void RemuxEntryPathItemDelegate::clearPath(QWidget *container) const
{
    // An empty list, unlike an unset property, is still a valid value; setModelData relies on that
    // difference to recognise a clear.
    container->setProperty(pathListProp, QStringList());
    emit const_cast<RemuxEntryPathItemDelegate *>(this)->commitData(container);
}

// Commits on each edit, so the model validates the path while it is typed. The editor known to the
// view is the container, hence the parent of the sending line edit.
void RemuxEntryPathItemDelegate::updateText()
{
    auto *text = qobject_cast<QLineEdit *>(sender());
    if (text && text->parentWidget())
        emit commitData(text->parentWidget());
}

// ---- worker ----

void RemuxWorker::remux(const QString &source, const QString &target)
{
    // A request that was still queued when the window began to close arrives here after abandon()
    // and must not start a new job.
    if (abandoned.load())
        return;
    isWorkingFlag.store(true);

    bool success = false;
    // Writing onto the source would destroy the recording before it is read.
    if (!RemuxSameFile(source, target)) {
        media_remux_job_t job = nullptr;
        if (media_remux_job_create(&job, source.toUtf8().constData(),
                                   target.toUtf8().constData())) {
            success = media_remux_job_process(job, &RemuxWorker::progressCallback, this);
            media_remux_job_destroy(job);
            // A stop request clears the flag, so a job that was told to stop counts as failed even
            // if the call reported success.
            success = success && isWorkingFlag.load();
        }
    }
    // Cleared before the signal, so the worker already reads as idle when the window handles the
    // result and starts the next file.
    isWorkingFlag.store(false);
    emit remuxFinished(success);
}

// Called on the worker's thread during the job. Taking the mutex makes the job wait while the
// window asks its question; the flag is read only afterwards, so the answer takes effect at this
// very report. Returning false ends the job.
bool RemuxWorker::progressCallback(void *data, float percent)
{
    auto *worker = static_cast<RemuxWorker *>(data);
    QMutexLocker locker(&worker->updateMutex);
    worker->reportProgress(percent);
    return worker->isWorkingFlag.load();
}

void RemuxWorker::reportProgress(float percent)
{
    if (qAbs(percent - lastProgress) < 0.1f)
        return;
    emit updateProgress(percent);
    lastProgress = percent;
}

// ---- window ----

TVCRemux::TVCRemux(const char *path, QWidget *parent)
    : TVCDialogView(parent), queueModel(new RemuxQueueModel(this)), worker(new RemuxWorker),
      recPath(QString::fromUtf8(path ? path : ""))
{
    auto *layout = new QVBoxLayout(content());
    label = new QLabel(TVCApplication::LocaleText("Remux.HelpText"), content());
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    tableView = new QTableView(content());
    tableView->setObjectName(QStringLiteral("tableView"));
    progressBar = new QProgressBar(content());
    progressBar->setObjectName(QStringLiteral("progressBar"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Reset |
                                         QDialogButtonBox::RestoreDefaults |
                                         QDialogButtonBox::Close,
                                     content());
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    TVCDialogButtonBox::updateStandardButtonsStyle(buttonBox);
    layout->addWidget(label);
    layout->addWidget(tableView);
    layout->addWidget(progressBar);
    layout->addWidget(buttonBox);
    setWindowTitle(TVCApplication::LocaleText("RemuxRecordings"));

    TVCDpiHelper().setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCRemux")});
    setAcceptDrops(true);
    resize(832, 340);

    progressBar->setVisible(false);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    buttonBox->button(QDialogButtonBox::RestoreDefaults)->setEnabled(false);

    progressBar->setMinimum(0);
    progressBar->setMaximum(1000);
    progressBar->setValue(0);

    tableView->setModel(queueModel);
    tableView->setItemDelegateForColumn(1, new RemuxEntryPathItemDelegate(false, recPath));
    tableView->setItemDelegateForColumn(2, new RemuxEntryPathItemDelegate(true, recPath));
    // The view does not own delegates set for a column; making it their parent has them deleted
    // along with it.
    for (int column = 1; column <= 2; ++column)
        tableView->itemDelegateForColumn(column)->setParent(tableView);
    tableView->setSelectionMode(QAbstractItemView::NoSelection);
    tableView->verticalHeader()->setVisible(false);
    tableView->verticalHeader()->setMinimumSectionSize(40);
    tableView->verticalHeader()->setDefaultSectionSize(40);
    tableView->horizontalHeader()->setMinimumSectionSize(23);
    tableView->horizontalHeader()->setDefaultSectionSize(23);
    tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    // A cell opens its editor as soon as it becomes current, without a double click.
    tableView->setEditTriggers(QAbstractItemView::CurrentChanged);

    installEventFilter(CreateHotkeyEventFilter(this));

    buttonBox->button(QDialogButtonBox::Ok)->setText(TVCApplication::LocaleText("Remux.Remux"));
    buttonBox->button(QDialogButtonBox::Reset)->setText(TVCApplication::LocaleText("Remux.ClearFinished"));
    buttonBox->button(QDialogButtonBox::RestoreDefaults)->setText(TVCApplication::LocaleText("Remux.ClearAll"));
    buttonBox->button(QDialogButtonBox::Reset)->setEnabled(false);

    connect(buttonBox->button(QDialogButtonBox::Ok), &QPushButton::clicked, this,
            &TVCRemux::beginRemux);
    connect(buttonBox->button(QDialogButtonBox::Reset), &QPushButton::clicked, this,
            &TVCRemux::clearFinished);
    connect(buttonBox->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &TVCRemux::clearAll);
    connect(buttonBox->button(QDialogButtonBox::Close), &QPushButton::clicked, this,
            &TVCRemux::close);

    connect(queueModel, &RemuxQueueModel::rowsInserted, this, &TVCRemux::rowCountChanged);
    connect(queueModel, &RemuxQueueModel::rowsRemoved, this, &TVCRemux::rowCountChanged);

    connect(worker, &RemuxWorker::updateProgress, this, &TVCRemux::updateProgress);
    connect(worker, &RemuxWorker::remuxFinished, this, &TVCRemux::remuxFinished);
    // The worker lives on another thread, so these signals are delivered through the event loops:
    // remux runs on the worker's thread, and the replies run on the window's.
    connect(this, &TVCRemux::remux, worker, &RemuxWorker::remux);
    // The worker has no parent, as an object with one cannot be moved to another thread. It is
    // deleted when its thread finishes.
    connect(&remuxer, &QThread::finished, worker, &QObject::deleteLater);

    worker->moveToThread(&remuxer);
    remuxer.start();

    // Runs once the event loop is back, after construction. With an empty queue, row 0 is the
    // spare row, so its source editor opens ready for typing.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (queueModel)
                tableView->setCurrentIndex(queueModel->index(0, 1));
        },
        Qt::QueuedConnection);
}

TVCRemux::~TVCRemux()
{
    // No question here: the running job stops at its next progress report and no queued entry
    // starts, so the wait below is bounded.
    if (worker) {
        QMutexLocker locker(&worker->progressLock());
        worker->abandon();
    }
    // Quit ends the thread's event loop once the current slot has returned, and the wait keeps the
    // members from being destroyed under a running job. Abandoning the work first is what lets
    // that slot return early.
    remuxer.quit();
    remuxer.wait();
}

void TVCRemux::updateButtons()
{
    const bool haveEntries = queueModel->entryCount() > 0;
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(haveEntries);
    buttonBox->button(QDialogButtonBox::RestoreDefaults)->setEnabled(haveEntries);
    buttonBox->button(QDialogButtonBox::Reset)
        ->setEnabled(haveEntries && queueModel->hasDoneEntries());
}

void TVCRemux::rowCountChanged(const QModelIndex &, int, int)
{
    updateButtons();
}

void TVCRemux::updateProgress(float percent)
{
    // The bar runs from 0 to 1000, so 45.6 percent becomes 456.
    progressBar->setValue(int(percent * 10));
}

void TVCRemux::remuxFinished(bool success)
{
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
    // The finished row has to leave the running state before the next one is claimed, because
    // completeEntry finds its row by that state.
    queueModel->completeEntry(success);
    startNextEntry();
}

void TVCRemux::beginRemux()
{
    // Also between two files of a batch, when the worker is briefly idle: never a second batch.
    if (worker->isWorking() || queueModel->processing()) {
        stopRemux();
        return;
    }

    // Asked before any row is queued, so answering No leaves the table as it was.
    const QFileInfoList existing = queueModel->existingTargets();
    if (!existing.isEmpty()) {
        QString text = TVCApplication::LocaleText("Remux.FileExists") + QStringLiteral("\n\n");
        for (const QFileInfo &info : existing)
            text += info.canonicalFilePath() + QStringLiteral("\n");
        if (TVCMessageBox::question(this, TVCApplication::LocaleText("Remux.FileExistsTitle"), text,
                                    QDialogButtonBox::Yes | QDialogButtonBox::No,
                                    QDialogButtonBox::NoButton) != QDialogButtonBox::Yes)
            return;
    }

    queueModel->startProcessing();
    progressBar->setVisible(true);
    buttonBox->button(QDialogButtonBox::Ok)->setText(TVCApplication::LocaleText("Remux.Stop"));
    // Dropped files go to the spare row, which does not exist during a batch.
    setAcceptDrops(false);
    startNextEntry();
}

// Either hands one file to the worker or ends the batch. Each finished file leads back here
// through remuxFinished, so the batch advances without a loop and the window stays responsive.
void TVCRemux::startNextEntry()
{
    // Measures the next file's progress from zero and not from where the last one ended.
    worker->setLastProgress(0.0f);

    QString source, target;
    if (queueModel->claimNextEntry(source, target)) {
        emit remux(source, target);
        return;
    }

    queueModel->stopProcessing();
    TVCMessageBox::information(this, TVCApplication::LocaleText("Remux.FinishedTitle"),
                               queueModel->hasFailedEntries() ? TVCApplication::LocaleText("Remux.FinishedError")
                                                              : TVCApplication::LocaleText("Remux.Finished"));
    progressBar->setVisible(false);
    buttonBox->button(QDialogButtonBox::Ok)->setText(TVCApplication::LocaleText("Remux.Remux"));
    buttonBox->button(QDialogButtonBox::RestoreDefaults)->setEnabled(true);
    buttonBox->button(QDialogButtonBox::Reset)->setEnabled(queueModel->hasDoneEntries());
    setAcceptDrops(true);
}

void TVCRemux::clearFinished()
{
    queueModel->removeDoneEntries();
}

void TVCRemux::clearAll()
{
    queueModel->removeAllEntries();
}

// True means that the caller may go on: the worker is idle or the user agreed to stop. False means
// that the job continues and the window must stay open.
bool TVCRemux::stopRemux()
{
    if (!worker || !worker->isWorking())
        return true;

    // Held while the question is open, so the job waits at its next progress report.
    QMutexLocker locker(&worker->progressLock());
    const auto answer = TVCAlertView::critical(
        nullptr, TVCApplication::LocaleText("Remux.ExitUnfinishedTitle"), TVCApplication::LocaleText("Remux.ExitUnfinished"),
        QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No);
    if (answer == QDialogButtonBox::Yes) {
        // Done while the lock is still held. The worker, waiting in its progress callback, sees
        // the cleared flag as soon as it gets the mutex and ends the job.
        worker->clearWorking();
        return true;
    }
    return false;
}

void TVCRemux::closeEvent(QCloseEvent *event)
{
    if (!stopRemux()) {
        event->ignore();
        return;
    }
    TVCDialogView::closeEvent(event);
}

// Dismissing the dialog goes through the same question as closing its window.
void TVCRemux::reject()
{
    if (!stopRemux())
        return;
    TVCDialogView::reject();
}

void TVCRemux::dragEnterEvent(QDragEnterEvent *event)
{
    // Refused for the whole batch, also between two files when the worker is briefly idle.
    if (event->mimeData()->hasUrls() && !worker->isWorking() && acceptDrops())
        event->accept();
}

// Gathers files from the dropped items. A folder is searched with all its subfolders for the
// listed suffixes, while a file dropped directly is taken whatever its suffix. An address that is
// not a local file gives an empty path, does not exist and is skipped.
void TVCRemux::dropEvent(QDropEvent *event)
{
    // Tested again because a batch may have started between the drag entering the window and the
    // drop.
    if (!acceptDrops())
        return;
    QStringList urlList;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QFileInfo info(url.toLocalFile());
        if (info.isDir()) {
            const QStringList filters = {QStringLiteral("*.flv"), QStringLiteral("*.mp4"),
                                         QStringLiteral("*.mov"), QStringLiteral("*.mkv"),
                                         QStringLiteral("*.ts"),  QStringLiteral("*.m3u8")};
            QDirIterator it(info.absoluteFilePath(), filters, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                urlList.append(it.next());
        } else if (info.exists()) {
            urlList.append(info.canonicalFilePath());
        }
    }

    if (urlList.isEmpty()) {
        TVCAlertView::information(nullptr, TVCApplication::LocaleText("Remux.NoFilesAddedTitle"),
                                  TVCApplication::LocaleText("Remux.NoFilesAdded"), QDialogButtonBox::Ok,
                                  QDialogButtonBox::Ok);
        return;
    }
    // The last row is the spare one, as drops are accepted only outside a batch. Writing the list
    // there adds all files as new entries and leaves existing rows untouched.
    const QModelIndex spare = queueModel->index(queueModel->rowCount() - 1, 1);
    queueModel->setData(spare, urlList, RemuxQueueModel::NewPathsRole);
}
