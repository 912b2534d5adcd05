#include "WebViewLibrary_p.h"

#include "BrowserWidgetImpl_p.h"
#include "ModuleFilter_p.h"
#include "webview-log_p.h"

#include "browser-panel.h"

#include "LoadedModules.h"
#include "X11Library.h"
#include "live-objects.h"
#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QOpenGLContext>
#include <QPair>
#include <QtGui/private/qopenglcontext_p.h>
#include <qpa/qplatformnativeinterface.h>

#include <obs-nix-platform.h>
#include <obs.h>

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace tvc::browser {

namespace {

// Runs the clean-up as the host's application object goes.
const bool g_teardownRegistered = [] {
    tvc_qapp_deconstruct_add_cb([] { WebViewLibrary::instance().teardown(); });
    return true;
}();

// A handle on the loaded module of that file name, or null when none is loaded.
void *openLoadedModule(const char *fileName)
{
    std::vector<tvc::platform::LoadedModule> modules;
    tvc::platform::listLoadedModules(&modules);
    for (const tvc::platform::LoadedModule &module : modules) {
        if (QFileInfo(module.path).fileName().compare(QLatin1String(fileName), Qt::CaseInsensitive) == 0) {
            return ::dlopen(QFile::encodeName(module.path).constData(), RTLD_NOW | RTLD_NOLOAD);
        }
    }
    return nullptr;
}

template<typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Qt WebEngine draws its pages through the application's OpenGL share context. A host that
// did not ask Qt for one at its start (Qt::AA_ShareOpenGLContexts) gets it here, before the
// engine loads, as Qt would have made it: a start that shows no page then makes none.
void ensureShareContext()
{
    if (qt_gl_global_share_context() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        WEBVIEW_LOG(error, "the OpenGL share context for the engine cannot be made");
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

struct FoundModules {
    QString wanted;
    QList<QPair<QByteArray, QByteArray>> accepted; // binary path, data path
};

void collectModule(void *param, const struct obs_module_info2 *info)
{
    auto *found = static_cast<FoundModules *>(param);
    const QString binaryPath = QString::fromUtf8(info->bin_path);
    if (ModuleFilter::accepts(binaryPath, found->wanted)) {
        found->accepted.append(qMakePair(QByteArray(info->bin_path), QByteArray(info->data_path)));
    }
}

} // namespace

WebViewLibrary &WebViewLibrary::instance()
{
    static WebViewLibrary library;
    return library;
}

bool WebViewLibrary::init(const QString &locale)
{
    // One engine per process: a second call keeps the first one, which its widgets still use.
    if (m_qcef) {
        return getCookieManager(QString()) != nullptr;
    }

    if (!m_browserModule) {
        m_browserModule = openLoadedModule(kBrowserModule);
    }
    if (!m_browserModule) {
        ensureShareContext();
        if (!startObsAndLoadBrowser(locale)) {
            return false;
        }
        m_browserModule = openLoadedModule(kBrowserModule);
        if (!m_browserModule) {
            WEBVIEW_LOG(error, "load obs-browser failed, error: %u", static_cast<unsigned>(errno));
            return false;
        }
    }

    obs_browser_create_qcef_t create = nullptr;
    if (!resolve(m_browserModule, "obs_browser_create_qcef", create)) {
        WEBVIEW_LOG(error, "init obs-browser failed, error: obs_browser_create_qcef not found");
        return false;
    }
    QCef *qcef = create();
    if (!qcef) {
        WEBVIEW_LOG(error, "init obs-browser failed, error: create QCef failed");
        return false;
    }
    m_qcef = qcef;
    m_qcef->initBrowser();
    m_qcef->waitForBrowserInit();
    return getCookieManager(QString()) != nullptr;
}

void WebViewLibrary::initOnFirstUse(const QString &locale)
{
    m_deferredLocale = locale;
    m_deferred = true;
}

QCef *WebViewLibrary::qcefOnDemand()
{
    if (!m_qcef && m_deferred) {
        // One attempt: a plug-in that cannot start is not loaded again for every page.
        m_deferred = false;
        init(m_deferredLocale);
    }
    return m_qcef;
}

bool WebViewLibrary::startObsAndLoadBrowser(const QString &locale)
{
    const QString dir = tvc_get_app_dir();
    const QString pluginDir = dir + QStringLiteral("/talvo-plugins");

    // For programs the plug-in starts; libraries it needs come through its run path. A host that
    // put the folder there in its entry, before its threads started, sees no write here.
    const QByteArray oldPath = qgetenv("PATH");
    if (!oldPath.split(':').contains(pluginDir.toLocal8Bit())) {
        qputenv("PATH", oldPath + ':' + pluginDir.toLocal8Bit());
    }
    QDir::setCurrent(dir);

    void *obs = ::dlopen(kObsLibrary, RTLD_NOW);
    if (!obs) {
        const unsigned code = static_cast<unsigned>(errno);
        WEBVIEW_LOG(error, "load obs failed, error: %u", code);
        WEBVIEW_LOG(debug, "dlopen: %s", ::dlerror());
        return false;
    }

    decltype(&obs_initialized) obsInitialized = nullptr;
    decltype(&obs_startup) obsStartup = nullptr;
    decltype(&obs_shutdown) obsShutdown = nullptr;
    decltype(&obs_add_module_path) obsAddModulePath = nullptr;
    decltype(&obs_find_modules2) obsFindModules = nullptr;
    decltype(&obs_open_module) obsOpenModule = nullptr;
    decltype(&obs_init_module) obsInitModule = nullptr;
    decltype(&obs_set_nix_platform) obsSetNixPlatform = nullptr;
    decltype(&obs_set_nix_platform_display) obsSetNixPlatformDisplay = nullptr;
    if (!resolve(obs, "obs_initialized", obsInitialized) || !resolve(obs, "obs_startup", obsStartup)
        || !resolve(obs, "obs_shutdown", obsShutdown) || !resolve(obs, "obs_add_module_path", obsAddModulePath)
        || !resolve(obs, "obs_find_modules2", obsFindModules) || !resolve(obs, "obs_open_module", obsOpenModule)
        || !resolve(obs, "obs_init_module", obsInitModule)
        || !resolve(obs, "obs_set_nix_platform", obsSetNixPlatform)
        || !resolve(obs, "obs_set_nix_platform_display", obsSetNixPlatformDisplay)) {
        return false;
    }

    // A host that started libobs without the plug-in keeps its libobs; only the module is added.
    if (!obsInitialized()) {
        void *display = platformDisplay();
        if (!display) {
            WEBVIEW_LOG(error, "start obs failed, error: no X display");
            return false;
        }
        obsSetNixPlatform(OBS_NIX_PLATFORM_X11_EGL);
        obsSetNixPlatformDisplay(display);
        const QString configDir = QDir::cleanPath(tvc_get_app_data_dir(QStringLiteral("TalvoCast/plugin_config")));
        if (!obsStartup(locale.toUtf8().constData(), configDir.toUtf8().constData(), nullptr)) {
            return false;
        }
        m_obsShutdown = obsShutdown;
    }

    obsAddModulePath((pluginDir + QLatin1Char('/')).toUtf8().constData(),
                     (dir + QStringLiteral("/data/talvo-plugins/%module%")).toUtf8().constData());
    FoundModules found{pluginDir + QLatin1Char('/') + QLatin1String(kBrowserModule), {}};
    obsFindModules(collectModule, &found);
    for (const auto &module : qAsConst(found.accepted)) {
        obs_module_t *handle = nullptr;
        if (obsOpenModule(&handle, module.first.constData(), module.second.constData()) == MODULE_SUCCESS) {
            obsInitModule(handle);
        }
    }
    return true;
}

void *WebViewLibrary::platformDisplay()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface()) {
            if (void *display = native->nativeResourceForIntegration("display")) {
                return display;
            }
        }
    }
    // Another Qt platform: libobs gets an X connection of its own, closed after it shuts down.
    if (!m_ownDisplay) {
        if (!m_x11) {
            m_x11 = new tvc::platform::X11Library();
        }
        void *(*openDisplay)(const char *) = nullptr;
        if (m_x11->resolve("XOpenDisplay", openDisplay) && m_x11->resolve("XCloseDisplay", m_closeOwnDisplay)) {
            m_ownDisplay = openDisplay(nullptr);
        }
    }
    return m_ownDisplay;
}

QString WebViewLibrary::storageKey(const QString &storagePath)
{
    return storagePath.isEmpty() ? QStringLiteral("libwebview/defaults") : QStringLiteral("libwebview/") + storagePath;
}

QCefCookieManager *WebViewLibrary::getCookieManager(const QString &storagePath)
{
    const QString key = storageKey(storagePath);
    const auto found = m_cookieManagers.constFind(key);
    if (found != m_cookieManagers.cend()) {
        return found.value();
    }
    if (!m_qcef) {
        return nullptr;
    }
    QCefCookieManager *manager = m_qcef->createCookieManager(key.toUtf8().toStdString(), false);
    m_cookieManagers.insert(key, manager);
    return manager;
}

void WebViewLibrary::addWidget(BrowserWidgetImpl *widget)
{
    m_widgets.insert(widget);
}

void WebViewLibrary::removeWidget(BrowserWidgetImpl *widget)
{
    m_widgets.remove(widget);
}

void WebViewLibrary::teardown()
{
    // Pages before the engine: a page whose profile has gone takes the process down.
    const QSet<BrowserWidgetImpl *> widgets = m_widgets;
    for (BrowserWidgetImpl *widget : widgets) {
        widget->dropPageWidget();
    }
    delete m_qcef;
    m_qcef = nullptr;
    // The stores went with the engine.
    m_cookieManagers.clear();
    m_deferred = false;
    if (m_obsShutdown) {
        void (*shutdown)() = m_obsShutdown;
        m_obsShutdown = nullptr;
        shutdown();
    }
    if (m_ownDisplay && m_closeOwnDisplay) {
        m_closeOwnDisplay(m_ownDisplay);
        m_ownDisplay = nullptr;
    }
    // The library goes after the display that it served.
    delete m_x11;
    m_x11 = nullptr;
}

} // namespace tvc::browser
