#pragma once
// A slider that takes keyboard focus on click and tab, ignores the wheel unless focused (so a
// surrounding scroll area scrolls), jumps to the clicked position, and tells the style sheet
// through its "enter" property whether the mouse rests over it.

#include <QSlider>

class SliderIgnoreScroll : public QSlider {
    Q_OBJECT

public:
    explicit SliderIgnoreScroll(QWidget *parent = nullptr);
    SliderIgnoreScroll(Qt::Orientation orientation, QWidget *parent = nullptr);

signals:
    void mouseReleaseSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void jumpToPosition(const QPoint &pos);
    void setEnter(bool enter);
};
