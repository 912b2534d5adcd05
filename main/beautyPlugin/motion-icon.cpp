/*
 * Lends out one function-local static QIcon, null until the init call fills it from the theme.
 */
#include "motion-icon.h"

#include <QIcon>

namespace {

QIcon &motionIcon()
{
    static QIcon icon;
    return icon;
}

} // namespace

void tvc_motion_icon_init()
{
    if (motionIcon().isNull())
        motionIcon() = QIcon::fromTheme(QStringLiteral("media-playback-start"));
}

const QIcon &tvc_motion_icon()
{
    return motionIcon();
}
