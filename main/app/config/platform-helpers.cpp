#include "platform-helpers.h"

#include "AudioDucking.h"
#include "DesktopComposition.h"
#include "ProcessPrivileges.h"
#include "SystemVersion.h"
#include "log-setup.h"

#include <QGuiApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool tryDataPath(const char *prefix, const char *name, std::string &out)
{
    out = std::string(prefix) + (name ? name : "");
    TVC_DEBUG("talvo/platform-windows", "Attempted path: %s", out.c_str());
    return FileExists(out.c_str());
}

} // namespace

bool GetDataFilePath(const char *name, std::string &out)
{
    return tryDataPath("data/talvo-studio/", name, out) ||
           tryDataPath("../../data/talvo-studio/", name, out);
}

bool FileExists(const char *path)
{
    struct stat st {};
    return path && *path && stat(path, &st) == 0;
}

std::string GetFileNameFromPath(const char *path)
{
    if (!path)
        return {};
    const char *name = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

namespace {

// Written without a lock: threads computing it at the same time write the same value.
uint32_t g_windowsVersion = 0;

// Nice values standing for the five priority classes.
struct PriorityClass {
    const char *name;
    int nice;
};
const PriorityClass kPriorityClasses[] = {
    {"High", -10}, {"AboveNormal", -5}, {"Normal", 0}, {"BelowNormal", 5}, {"Idle", 19},
};

} // namespace

uint32_t GetWindowsVersion()
{
    if (g_windowsVersion)
        return g_windowsVersion;
    const tvc::platform::SystemVersion version = tvc::platform::systemVersion();
    g_windowsVersion = (static_cast<uint32_t>(version.major) << 8) | static_cast<uint32_t>(version.minor);
    return g_windowsVersion;
}

uint32_t GetWindowsBuild()
{
    return static_cast<uint32_t>(tvc::platform::systemVersion().build);
}

std::string GetDefaultVideoSavePath()
{
    // The user's Videos folder always exists where the shell keeps it; here it is made on first
    // use, as a fresh home has none.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty())
        QDir().mkpath(videos);
    return videos.toStdString();
}

bool DisableAudioDucking(bool disable)
{
    return tvc::platform::setAudioDuckingOptOut(disable);
}

void SetAeroEnabled(bool enable)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    void *display = native ? native->nativeResourceForIntegration("display") : nullptr;
    // Only windows that already exist natively: winId() would create the others.
    std::vector<unsigned long> windows;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle())
            windows.push_back(static_cast<unsigned long>(window->winId()));
    tvc::platform::setCompositorBypass(display, windows, !enable);
}

bool IsAlwaysOnTop(QWidget *window, const char *name)
{
    const bool top = window && (window->window()->windowFlags() & Qt::WindowStaysOnTopHint);
    TVC_DEBUG("main/main-frame", "%s Is Always On Top: %s", name ? name : "", top ? "true" : "false");
    return top;
}

void SetAlwaysOnTop(QWidget *window, const char *name, bool enable)
{
    BringWindowToForeground(window);
    bool success = false;
    errno = 0;
    if (window) {
        window = window->window();
        // The flag is set on the native window so that the widget is neither hidden nor moved.
        const QRect geometry = window->geometry();
        if (QWindow *handle = window->windowHandle()) {
            handle->setFlag(Qt::WindowStaysOnTopHint, enable);
            window->overrideWindowFlags(handle->flags());
        } else {
            window->setWindowFlag(Qt::WindowStaysOnTopHint, enable);
        }
        if (window->geometry() != geometry)
            window->setGeometry(geometry);
        success = static_cast<bool>(window->windowFlags() & Qt::WindowStaysOnTopHint) == enable;
    }
    const unsigned error = static_cast<unsigned>(errno);
    TVC_DEBUG("main/main-frame", "%s Set Always On Top: %s, result: %s %u", name ? name : "",
              enable ? "true" : "false", success ? "true" : "false", error);
}

void BringWindowToForeground(QWidget *window)
{
    if (!window)
        return;
    QWidget *top = window->window();
    top->raise();
    top->activateWindow();
}

void SetWin32DropStyle(QWidget *window)
{
    if (window)
        window->setAcceptDrops(true);
}

void SetProcessPriority(const char *priority)
{
    if (!priority)
        return;
    for (const PriorityClass &entry : kPriorityClasses) {
        if (std::strcmp(priority, entry.name) == 0) {
            // The result is ignored: raising the priority may need a privilege this user lacks.
            tvc::platform::setProcessNiceValue(entry.nice);
            return;
        }
    }
}
