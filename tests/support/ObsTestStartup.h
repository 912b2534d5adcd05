#pragma once
// libobs started for a test program on the X display of its environment (the platform display set
// first), with a module configuration folder in the test's temporary root; stop() shuts libobs
// down and closes the display. Programs that use it link X11.

#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QtGlobal>

#include <obs-nix-platform.h>
#include <obs.h>

#include <X11/Xlib.h>

namespace tvc::test {

class ObsTestStartup {
public:
    bool start(const char *locale = "en-US")
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            return false;
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return false;
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(m_display);
        const QByteArray config = QDir(TestEnvironment::root()).filePath("obs-config").toUtf8();
        return obs_startup(locale, config.constData(), nullptr);
    }

    void stop()
    {
        shutdownObs();
        if (m_display)
            XCloseDisplay(m_display);
        m_display = nullptr;
    }

    Display *display() const { return m_display; }

private:
    Display *m_display = nullptr;
};

} // namespace tvc::test
