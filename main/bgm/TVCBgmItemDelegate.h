#pragma once
// Paints the rows of the music playlist (title, producer, duration, state icon, delete button,
// drop line) at a process-wide scale, and turns mouse activity into the row's delete and
// double-click signals and tool tips.

#include <QItemDelegate>

class QSvgRenderer;

class TVCBgmItemDelegate : public QItemDelegate {
    Q_OBJECT

public:
    explicit TVCBgmItemDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The loading (8) and equaliser (21) animations share one frame counter.
    static void SetFrameCount(int count);
    static void ResetFrame(int frame);
    static void AdvanceFrame();
    static int Frame();
    static int FrameCount();
    static void SetScale(double scale);
    static double Scale();
    // n pixels at the current scale.
    static int Px(double n);

    // The delete button of a row rectangle.
    static QRect DeleteRect(const QRect &row);

signals:
    void delBtnClicked(QModelIndex index);
    void doubleClicked(QModelIndex index);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    void repaintRow(const QModelIndex &index) const;

    QSvgRenderer *stateRenderer = nullptr;
    QSvgRenderer *deleteRenderer = nullptr;
    QSvgRenderer *freeRenderer = nullptr;
    QSvgRenderer *dotRenderer = nullptr;
    QAbstractItemView *view = nullptr;
    int deleteState = 0; // 0 normal, 1 hovered, 2 pressed
    bool onDelete = false;
};
