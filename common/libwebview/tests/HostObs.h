#pragma once
// libobs started by the test program itself, as a host program would before it starts the library.

#include <QDir>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

#include <obs-nix-platform.h>
#include <obs.h>

namespace tvc::test {

inline bool startHostObs(const QString &configDir)
{
    void *display = QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display");
    if (!display) {
        return false;
    }
    obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
    obs_set_nix_platform_display(display);
    QDir().mkpath(configDir);
    return obs_startup("ko-KR", configDir.toUtf8().constData(), nullptr);
}

} // namespace tvc::test
