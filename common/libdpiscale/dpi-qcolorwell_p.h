#pragma once
// A well array that shows one of Qt GUI's colour tables, drags its colours out and, where drops
// are accepted, takes dropped colours in. Private to the library.

#include "dpi-qwellarray_p.h"

#include <QPoint>

class QColorWell : public QWellArray {
public:
    // values: Qt GUI's standard or custom table, rows x columns entries, not owned.
    QColorWell(QWidget *parent, int rows, int columns, QRgb *values);

    // The table index of a cell, -1 for a cell outside the array.
    int indexOf(int row, int column) const;

protected:
    void paintCellContents(QPainter *painter, int row, int column, const QRect &rect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
#if QT_CONFIG(draganddrop)
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
#endif

private:
    QRgb *values;
    bool mousePressed = false;
    QPoint pressPos;
    QPoint oldCurrent{-1, -1};
};
