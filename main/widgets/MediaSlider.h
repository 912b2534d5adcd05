#pragma once
// The seek bar of the media players. It never moves its own handle: it turns mouse positions into
// values and reports them, and the owner moves the handle and seeks.

#include "SliderIgnoreScroll.h"

class MediaSlider : public SliderIgnoreScroll {
    Q_OBJECT

public:
    explicit MediaSlider(QWidget *parent = nullptr);

    // Off for media that cannot seek: presses are ignored, hovering still reports values.
    void SetHoverFlag(bool on);

signals:
    void mediaSliderHovered(int value);
    void mediaSliderReleased(int value);
    void mediaSliderClicked(int value);
    void mediaSliderMoved(int value);
    void mediaSliderFocusOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int valueAt(int x) const;
    void setEnter(bool enter);

    bool pressed = false;
    int lastValue = 0;
    bool hoverFlag = false;
    bool entered = false;
};
