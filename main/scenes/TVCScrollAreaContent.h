#pragma once
// The scene panel's content widget and the only drop target of a dragged scene tile: it shows
// where the tile would land, scrolls near the edges and asks the scene registry to move it.

#include <QLine>
#include <QPoint>
#include <QTimer>
#include <QWidget>

class QMimeData;

class TVCScrollAreaContent : public QWidget {
    Q_OBJECT

public:
    // What a tile's drag carries: "sceneItem" = "width:height:pressX:pressY", "gridMode" = the
    // display method (below 2: grid).
    struct DragRecord {
        int width = 0;
        int height = 0;
        QPoint press;
        bool grid = true;
    };
    static QMimeData *createMimeData(int width, int height, const QPoint &press, int displayMethod);
    static DragRecord readRecord(const QMimeData *mime);

    explicit TVCScrollAreaContent(QWidget *parent = nullptr);

    // The (column, row) cell under point; a point behind the last tile gives the cell after it.
    QPoint cellAt(const QPoint &point, const DragRecord &record) const;
    // Text view: the row a dragged row from sourceRow lands on when dropped at y.
    static int textDropRow(int sourceRow, int y, int rowHeight);
    QLine indicatorLine() const { return m_line; }

signals:
    void DragFinished();
    void DragMoving(int xPos, int yPos);
    void resizeEventChanged(bool changed);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void stopDrag();

    QLine m_line;
    bool m_dragOver = false;
    QTimer m_scrollTimer;
    int m_scrollStep = 0;
};
