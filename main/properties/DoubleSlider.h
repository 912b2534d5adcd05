#pragma once
// A slider over a range of doubles: integer positions 0 to n stand for lowest + k * step.

#include "SliderIgnoreScroll.h"

class DoubleSlider : public SliderIgnoreScroll {
    Q_OBJECT

public:
    explicit DoubleSlider(QWidget *parent = nullptr);

    // A step of 0 or less (stock float properties allow it) uses a hundredth of the range.
    void setDoubleLimits(double lowest, double highest, double step, double value);

signals:
    void doubleValChanged(double val);

public slots:
    void intValChanged(int val);
    void setDoubleVal(double val);

private:
    double minVal = 0;
    double maxVal = 0;
    double minStep = 0;
};
