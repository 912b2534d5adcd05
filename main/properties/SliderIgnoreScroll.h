#pragma once
// A slider that takes keyboard focus on click and tab; its "enter" property tells the style sheet
// whether the mouse rests over it.

#include <QSlider>

class SliderIgnoreScroll : public QSlider {
    Q_OBJECT

public:
    explicit SliderIgnoreScroll(QWidget *parent = nullptr);
};
