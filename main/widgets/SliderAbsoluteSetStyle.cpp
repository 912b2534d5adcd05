/*
 * Answers the slider hint for absolute positioning with a mask of the left and middle buttons and
 * leaves all other hints to the base style.
 */
#include "SliderAbsoluteSetStyle.h"

SliderAbsoluteSetStyle::SliderAbsoluteSetStyle(const QString &baseStyle) : QProxyStyle(baseStyle) {}

// The proxy takes ownership of baseStyle.
SliderAbsoluteSetStyle::SliderAbsoluteSetStyle(QStyle *baseStyle) : QProxyStyle(baseStyle) {}

int SliderAbsoluteSetStyle::styleHint(StyleHint hint, const QStyleOption *option,
                                      const QWidget *widget, QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
