#pragma once
// The full-screen region selector: covers the desktop, lets the user drag a rectangle and reports
// it, limited to a largest size.

#include <QPoint>
#include <QRect>
#include <QWidget>

class TVCRegionCapture : public QWidget {
    Q_OBJECT

public:
    explicit TVCRegionCapture(QWidget *parent = nullptr);

    // Covers the desktop and starts the selection; the rectangle is limited to the given size.
    void startCapture(int maxWidth, int maxHeight);
    QSize maximumRegion() const { return m_max; }

signals:
    void selectedRegion(QRect region);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect region() const;

    QSize m_max;
    QPoint m_start;
    QPoint m_end;
    bool m_dragging = false;
};
