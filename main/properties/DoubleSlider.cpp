#include "DoubleSlider.h"

#include <cmath>

DoubleSlider::DoubleSlider(QWidget *parent) : SliderIgnoreScroll(parent)
{
    connect(this, &QSlider::valueChanged, this, &DoubleSlider::intValChanged);
}

void DoubleSlider::setDoubleLimits(double lowest, double highest, double step, double value)
{
    if (step <= 0)
        step = (highest - lowest) / 100.0;
    minVal = lowest;
    maxVal = highest;
    minStep = step;
    setMinimum(0);
    setMaximum(step > 0 ? static_cast<int>((highest - lowest) / step) : 0);
    setSingleStep(1);
    setDoubleVal(value);
}

void DoubleSlider::intValChanged(int val)
{
    if (minStep <= 0)
        return;
    emit doubleValChanged((minVal / minStep + val) * minStep);
}

void DoubleSlider::setDoubleVal(double val)
{
    if (minStep <= 0)
        return;
    setValue(static_cast<int>(std::lround((val - minVal) / minStep)));
}
