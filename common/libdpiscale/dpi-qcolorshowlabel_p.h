#pragma once
// The swatch of the value editor panel: shows the current colour, drags it out and takes dropped
// colours in. Private to the library.

#include <QColor>
#include <QFrame>
#include <QPoint>

class QColorShowLabel : public QFrame {
    Q_OBJECT

public:
    explicit QColorShowLabel(QWidget *parent);

    void setColor(const QColor &color) { col = color; }
    QColor color() const { return col; }

signals:
    void colorDropped(QRgb color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
#if QT_CONFIG(draganddrop)
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
#endif

private:
    QColor col;
    bool mousePressed = false;
    QPoint pressPos;
};
