/*
 * Splits the work between a table model that owns the queue, a worker that runs one copy, and a
 * dialog that joins them. The dialog takes the next pair of paths from claimNextEntry() and sends
 * them out in a signal shaped like the worker's slot; progress and result come back through two
 * worker signals shaped like the dialog's slots. completeEntry() settles the entry before another
 * is claimed.
 */
#pragma once
// The remux window: a queue of recordings copied into MP4 (or another container) without
// re-encoding, one after another, by the libobs media-remux job on a thread of the window's own.

#include "TVCDialogView.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThread>

#include <atomic>
#include <memory>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QTableView;

// A new item starts as Blank and canQueue() admits nothing but Ready, so an entry can't be queued
// before its state has been set.
enum class RemuxState { Blank = 0, Ready, Queued, Running, Done, MissingSource, Failed };

struct RemuxQueueItem {
    RemuxState state = RemuxState::Blank;
    QString sourcePath;
    QString targetPath;
};

// True when both paths name one existing file, after links and relative parts are resolved.
bool RemuxSameFile(const QString &a, const QString &b);

class RemuxQueueModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Qt::UserRole is 256, so this is 257, clear of Qt's own roles and distinct from the EditRole
    // that setData() defaults to.
    static constexpr int NewPathsRole = Qt::UserRole + 1;

    explicit RemuxQueueModel(QObject *parent = nullptr);

    // The spare row has no item in queue, so a row number must be checked against queue.size()
    // before it is used as an index.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    QFileInfoList existingTargets() const;
    bool hasDoneEntries() const;
    bool hasFailedEntries() const;
    void removeDoneEntries();
    void removeAllEntries();

    void startProcessing();
    bool claimNextEntry(QString &inputPath, QString &outputPath);
    // Takes no row: the entry is found from the queue's own states, which works because one entry
    // runs at a time.
    void completeEntry(bool success);
    void stopProcessing();

    // Number of entries, the spare row not counted.
    int entryCount() const { return int(queue.size()); }
    bool processing() const { return isProcessing; }

private:
    void validateEntry(int row);
    // Ready and its target is not its own source: writing would destroy the recording.
    bool canQueue(const RemuxQueueItem &item) const;
    bool addPaths(const QModelIndex &index, const QStringList &paths);

    QList<RemuxQueueItem> queue;
    bool isProcessing = false;
};

class RemuxEntryPathItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    RemuxEntryPathItemDelegate(bool isOutput, const QString &defaultPath);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private slots:
    void updateText();

private:
    void browse(QWidget *container) const;
    void clearPath(QWidget *container) const;

    bool isOutput;
    QString defaultPath;
    const char *const pathListProp = "pathList";
};

class RemuxWorker : public QObject {
    Q_OBJECT

public:
    bool isWorking() const { return isWorkingFlag.load(); }
    // Writes a plain float without locking, so the caller holds progressLock() while the worker
    // thread may touch it.
    void setLastProgress(float percent) { lastProgress = percent; }
    QMutex &progressLock() { return updateMutex; }
    void clearWorking() { isWorkingFlag.store(false); }
    // The window is going away: the running job stops at its next report, queued ones never start.
    void abandon()
    {
        // Set before the working flag drops, so a thread that sees that flag cleared here also
        // sees the abandonment. clearWorking() leaves this one alone.
        abandoned.store(true);
        isWorkingFlag.store(false);
    }

public slots:
    void remux(const QString &source, const QString &target);

signals:
    void updateProgress(float percent);
    void remuxFinished(bool success);

private:
    // Static because a C callback carries no object; the worker travels in data, and the bool
    // answer is how a stop reaches the job.
    static bool progressCallback(void *data, float percent);
    void reportProgress(float percent);

    QMutex updateMutex;
    std::atomic<bool> isWorkingFlag{false};
    std::atomic<bool> abandoned{false};
    float lastProgress = 0.0f;
};

class TVCRemux : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCRemux(const char *recPath, QWidget *parent = nullptr);
    ~TVCRemux() override;

    RemuxQueueModel *model() const { return queueModel; }

signals:
    void remux(const QString &source, const QString &target);

public slots:
    void rowCountChanged(const QModelIndex &parent, int first, int last);
    void updateProgress(float percent);
    void remuxFinished(bool success);
    void beginRemux();
    bool stopRemux();
    void clearFinished();
    void clearAll();

protected:
    // Escape reaches a dialog through reject() and the title bar through closeEvent(), so both are
    // overridden.
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    // Qt delivers a drop only where the drag was accepted first, so dropEvent() depends on this
    // one.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void startNextEntry();
    void updateButtons();

    QPointer<RemuxQueueModel> queueModel;
    // Held by value: destroying a QThread that still runs aborts the program, so it must have
    // finished before the window's members go.
    QThread remuxer;
    QPointer<RemuxWorker> worker;
    QLabel *label = nullptr;
    QTableView *tableView = nullptr;
    QProgressBar *progressBar = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QString recPath;
};
