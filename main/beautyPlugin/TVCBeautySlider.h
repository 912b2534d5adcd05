#pragma once
// The slider of a beauty strength: while the pointer rests over it, it marks the preset's
// recommended value on the groove.

#include "SliderIgnoreScroll.h"

class TVCBeautySlider : public SliderIgnoreScroll {
    Q_OBJECT
    Q_PROPERTY(bool showRecomendValue READ showRecomendValue WRITE setShowRecomendValue)

public:
    explicit TVCBeautySlider(QWidget *parent = nullptr);

    bool showRecomendValue() const { return showRecomendValue_; }
    void setShowRecomendValue(bool show);
    void SetRecommendValue(int value);
    int recommendValue() const { return recommendValue_; }

    // Where the mark is drawn now; empty while none is drawn.
    QRect recommendMarkRect();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool hover = false;
    bool showRecomendValue_ = true;
    int recommendValue_ = 0;
};
