#include "TVCAddSourceMenuStyle.h"

TVCAddSourceMenuStyle::TVCAddSourceMenuStyle(double scale, QStyle *baseStyle)
    : QProxyStyle(baseStyle), scale(scale)
{
}

int TVCAddSourceMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                       const QWidget *widget) const
{
    if (metric == QStyle::PM_SmallIconSize)
        return static_cast<int>(scale * 30);
    return QProxyStyle::pixelMetric(metric, option, widget);
}
