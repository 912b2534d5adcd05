/*
 * Sets up a slider that wheel turns alone never focus.
 */
#include "SliderIgnoreScroll.h"

#include <QVariant>

SliderIgnoreScroll::SliderIgnoreScroll(QWidget *parent) : QSlider(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setProperty("enter", QVariant(false));
}
