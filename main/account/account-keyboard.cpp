#include "account-keyboard.h"

#include "KeyboardState.h"

#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <X11/keysym.h>

bool tvc_alt_f4_held_down()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    void *display = native ? native->nativeResourceForIntegration("display") : nullptr;
    return tvc::platform::keysHeldDown(display, {{XK_Alt_L, XK_Alt_R}, {XK_F4}});
}
