#pragma once
// A grid of equal cells with a current and a selected cell, driven by mouse and keys; its cells
// are 28 x 24 at 96 DPI and follow the DPI of the view that holds it. Private to the library.

#include <QRgb>
#include <QWidget>

class QPainter;

class QWellArray : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int selectedColumn READ selectedColumn)
    Q_PROPERTY(int selectedRow READ selectedRow)

public:
    QWellArray(int rows, int columns, QWidget *parent);

    int selectedColumn() const { return selCol; }
    int selectedRow() const { return selRow; }
    int currentRow() const { return curRow; }
    int currentColumn() const { return curCol; }
    int numRows() const { return nrows; }
    int numCols() const { return ncols; }

    // Cell size for the well's DPI, computed at each use.
    int cellWidth() const;
    int cellHeight() const;
    // The cell under a point; a row or column outside the array where the widget is larger.
    int rowAt(int y) const;
    int columnAt(int x) const;
    bool isCell(int row, int column) const;
    // Empty for a cell outside the array.
    QRect cellGeometry(int row, int column) const;
    void updateCell(int row, int column);

    QSize sizeHint() const override;

    // A cell outside the array makes it (-1, -1).
    virtual void setCurrent(int row, int column);
    virtual void setSelected(int row, int column);

signals:
    void selected(int row, int col);
    void currentChanged(int row, int col);
    void colorChanged(int index, QRgb color);

protected:
    virtual void paintCell(QPainter *painter, int row, int column, const QRect &rect);
    virtual void paintCellContents(QPainter *painter, int row, int column, const QRect &rect);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Q_DISABLE_COPY(QWellArray)

    int nrows;
    int ncols;
    int curRow = 0;
    int curCol = 0;
    int selRow = -1;
    int selCol = -1;
};
