#pragma once
// The grid of motion tiles that each tab of the picker shows: a flow layout in a vertical
// scroll area, tiles borrowed from the tile pool, one selected item, and in the own-file list
// the add-file tile and the delete-all row.

#include "MotionData.h"
#include "TVCMotionButtons.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class FlowLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TVCMotionImageListView;
class TVCMotionItemView;

class TVCImageListView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int flowLayoutHSpacing READ flowLayoutHSpacing WRITE setFlowLayoutHSpacing)
    Q_PROPERTY(int flowLayoutVSpacing READ flowLayoutVSpacing WRITE setFlowLayoutVSpacing)

public:
    explicit TVCImageListView(QWidget *parent = nullptr);
    ~TVCImageListView() override;

    void setItems(const QList<MotionData> &list);
    void updateItem(const MotionData &md);
    void removeItem(const QString &itemId, bool quiet);
    void clearItems();
    int itemCount() const { return tiles.size(); }
    const QList<MotionData> &shownItems() const { return items; }
    TVCMotionItemView *tileAt(int index) const { return tiles.value(index); }
    TVCMotionItemView *tileOf(const QString &itemId) const;

    bool setSelectedItem(const QString &itemId);
    QString selectedId() const { return selectedItemId; }
    void clearSelection();
    void setSelectable(bool on);
    bool isSelectable() const { return selectable; }
    void reclickSelectedItem();

    void createAddButton();
    TVCMotionAddButton *addButton() const { return addButtonView; }
    void setDeleteAllVisible(bool visible);
    void setFilterButtonVisible(bool visible);
    void setHoverRefreshEnabled(bool on) { hoverRefresh = on; }
    void setBottomSpace();

    int flowLayoutHSpacing() const { return hSpacing; }
    void setFlowLayoutHSpacing(int spacing);
    int flowLayoutVSpacing() const { return vSpacing; }
    void setFlowLayoutVSpacing(int spacing);

    // The nearest ancestor that is a picker; null outside one.
    TVCMotionImageListView *parentMotionListView() const;
    // Gives every tile back to the pool (the pool does this before it frees its tiles).
    void giveBackAllTiles();

signals:
    void addFileButtonClicked();

public slots:
    void movieViewClicked(const TVCMotionItemView *movieView);
    void filterButtonClicked();
    void deleteAllButtonClicked();
    void deleteFileButtonClicked(MotionData data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int displayKind() const;
    void applyState(TVCMotionItemView *tile, const MotionData &md, bool kind) const;
    void sizeTile(TVCMotionItemView *tile) const;

    FlowLayout *flowLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *content = nullptr;
    QVBoxLayout *contentLayout = nullptr;
    int hSpacing = 0;
    int vSpacing = 0;
    QString selectedItemId;
    bool selectable = true;
    QWidget *filterRow = nullptr;
    QWidget *deleteAllWidget = nullptr;
    QPointer<TVCMotionAddButton> addButtonView;
    QList<MotionData> items;
    QList<TVCMotionItemView *> tiles;
    bool hoverRefresh = false;
};
