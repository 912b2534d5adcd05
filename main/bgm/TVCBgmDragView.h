#pragma once
// The music dock's playlist view: a display copy of a background-music source's playlist. It
// reports what the user did (reorder by dragging, delete, double click, files dropped); the dock
// turns that into commands to the source.

#include "TVCBgmItemData.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPoint>

class TVCBgmItemDelegate;
class TVCBgmItemViewModel;

class TVCBgmDragView : public QListView {
    Q_OBJECT

public:
    explicit TVCBgmDragView(QWidget *parent = nullptr);

    int GetCount() const;
    TVCBgmItemData GetData(int row) const;
    TVCBgmItemData GetData(const QModelIndex &index) const;
    QVector<TVCBgmItemData> GetAllData() const;
    TVCBgmItemData GetCurrentData() const;
    int GetCurrentRow() const;
    // The row of the same entry (URL of its type and duration type), or -1.
    int GetRow(const TVCBgmItemData &item) const;
    bool IsUrlExists(const QString &url) const;
    bool IsItemExists(const QString &url, int durationType) const;
    // The smallest duration type from 0 up that no row has with that URL.
    int GetFreeDurationType(const QString &url) const;

    void InsertFront(const QVector<TVCBgmItemData> &items);
    void SetAllData(const QVector<TVCBgmItemData> &items);
    // A new painter (the previous one is freed), so that every row is laid out again.
    void RefreshAllRows();
    void SetCurrentItem(const TVCBgmItemData &item);
    void SetMediaStatus(int row, MediaStatus status);
    void SetItemData(int row, const TVCBgmItemData &item);
    void SetRowData(int row, const QVariant &value, int role);
    void RemoveItem(const TVCBgmItemData &item);
    void RemoveAll();
    // Deletes the cover file the dock made for a local song; other files are never touched.
    void DeleteCoverFile(const TVCBgmItemData &item);
    void SetDpi(double scale);
    void RepaintRow(int row);

    TVCBgmItemDelegate *itemDelegateObject() const { return delegate; }
    TVCBgmItemViewModel *itemModel() const { return m_model; }

    // The drop target of an internal drag at offset pixels below the top of target's row.
    static int DropDestination(int source, int target, int offset, int lastRow);
    static DropIndicator IndicatorAt(int offset);

signals:
    void DelButtonClickedSignal(TVCBgmItemData data, bool);
    void MouseDoublePressedSignal(QModelIndex index);
    void RowChanged(int srcIndex, int destIndex);
    void AudioFileDraggedIn(QStringList paths);
    void LoadingFailed(QString name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void installDelegate();
    int targetRowAt(const QPoint &pos) const;

    TVCBgmItemViewModel *m_model = nullptr;
    TVCBgmItemDelegate *delegate = nullptr;
    QPoint pressPos;
    QPersistentModelIndex pressedIndex;
    QPersistentModelIndex dropTarget;
    int dragSourceRow = -1;
    bool internalDrag = false;
};
