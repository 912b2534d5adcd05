#include "GlxWarmup.h"

#include <QByteArray>
#include <QGuiApplication>
#include <qpa/qplatformnativeinterface.h>

// Last: Xlib's macros clash with Qt's names.
#include <GL/glx.h>

GlxWarmup::GlxWarmup(void *display, int screen)
    : m_thread([display, screen]() {
          // The first GLX query on a display sets it up; Xlib is thread-safe here (XInitThreads).
          glXQueryExtensionsString(static_cast<Display *>(display), screen);
      })
{
}

GlxWarmup::~GlxWarmup()
{
    m_thread.join();
}

std::unique_ptr<GlxWarmup> GlxWarmup::startForApplication()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Qt takes GLX unless told otherwise.
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (!integration.isEmpty() && integration != "xcb_glx")
        return nullptr;
    // The display Qt's windows are made on (libobs has one of its own).
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    auto *display = static_cast<Display *>(native ? native->nativeResourceForIntegration("display") : nullptr);
    if (!display)
        return nullptr;
    return std::make_unique<GlxWarmup>(display, DefaultScreen(display));
}
