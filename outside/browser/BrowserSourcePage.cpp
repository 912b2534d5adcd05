#include "BrowserSourcePage.h"

#include "EngineEnvironment.h"
#include "NavigationRules.h"
#include "PageBridge.h"
#include "QCefWidgetImpl.h"

#include <QApplication>
#include <QChildEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputEvent>
#include <QOpenGLContext>
#include <QQuickWidget>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <util/base.h>

namespace {

// A scene page: its console goes to the log; it opens no pop-ups and navigates by the rules, a
// page of a local file within that file's folder.
class SourceWebPage final : public QWebEnginePage {
public:
    SourceWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
    {
        NavigationRules::restrictEngine(settings());
    }

    // Loads the source's address, which a javascript: address never is.
    void open(const QUrl &url)
    {
        if (!NavigationRules::programMayLoad(url)) {
            NavigationRules::logRefusal(url);
            return;
        }
        m_rules = NavigationRules(url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath() : QString());
        load(url);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (m_rules.judge(url, type, isMainFrame, this->url()) == NavigationRules::Follow)
            return true;
        NavigationRules::logRefusal(url);
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        blog(level == ErrorMessageLevel ? LOG_WARNING : LOG_DEBUG, "[browser_source] %s:%d: %s",
             QUrl(source).fileName().toUtf8().constData(), line, message.toUtf8().constData());
    }

private:
    NavigationRules m_rules;
};

QPointer<QWebEngineProfile> sharedProfile;
int livePages = 0;
bool releaseAsked = false;

} // namespace

BrowserSourcePage::BrowserSourcePage(const Settings &settings, std::shared_ptr<BrowserFrame> frame,
                                     const MessageHandler &onMessage)
    : m_settings(settings), m_frame(std::move(frame)), m_onMessage(onMessage)
{
    ++livePages;
    m_view = new QWebEngineView;
    // Drawn and grabbed, never mapped on the screen.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_page = new SourceWebPage(profile(), m_view);
    m_page->setBackgroundColor(Qt::transparent);
    // The engine has no way to hand its sound to the program; rerouted audio plays through it.
    m_page->setAudioMuted(true);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // A scene page plays without a user's click, as the stock browser source does.
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_bridge = new PageBridge(m_page);
    m_bridge->setHandler([this](const QString &type, const QString &message) {
        if (m_onMessage)
            m_onMessage(type, message);
    });
    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("talvoBridge"), m_bridge);
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);
    connect(m_page, &QWebEnginePage::loadStarted, m_bridge, &PageBridge::documentChanging);
    connect(m_page, &QWebEnginePage::loadFinished, m_bridge, &PageBridge::confirm);
    installScripts();
    // The view's drawing surface comes with the page; each child widget is watched from the start.
    m_view->installEventFilter(this);
    m_view->setPage(m_page);
    m_view->resize(m_settings.size);
    m_view->show();
    m_grabTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_grabTimer, &QTimer::timeout, this, [this]() { grabFrame(); });
    if (!m_settings.url.isEmpty())
        static_cast<SourceWebPage *>(m_page)->open(m_settings.url);
}

BrowserSourcePage::~BrowserSourcePage()
{
    m_grabTimer.stop();
    m_bridge->setHandler({});
    delete m_view;
    if (--livePages == 0 && releaseAsked)
        releaseProfile();
}

QWebEngineProfile *BrowserSourcePage::profile()
{
    if (!sharedProfile) {
        EngineEnvironment::prepare();
        // Off the record: a scene's page keeps nothing on disk.
        sharedProfile = new QWebEngineProfile(qApp);
        releaseAsked = false;
    }
    return sharedProfile;
}

void BrowserSourcePage::releaseProfile()
{
    releaseAsked = true;
    if (livePages == 0)
        delete sharedProfile.data();
}

void BrowserSourcePage::installScripts()
{
    QWebEngineScriptCollection &scripts = m_page->scripts();
    scripts.clear();
    scripts.insert(QCefWidgetImpl::documentScript(QStringLiteral("talvo-channel"), QCefWidgetImpl::channelScript()));
    // One script, since the engine does not promise the order of scripts of one injection point:
    // the source's part needs the bridge, and the audio rule before both.
    static const QString sourceScript = QCefWidgetImpl::resourceText(QStringLiteral(":/obs-browser/browser-source.js"));
    QString script;
    if (m_settings.rerouteAudio)
        script += QStringLiteral("Object.defineProperty(window, '__talvoRerouteAudio', { value: true });\n");
    script += QCefWidgetImpl::bridgeScript() + QLatin1Char('\n') + sourceScript;
    scripts.insert(QCefWidgetImpl::documentScript(QStringLiteral("talvo-source"), script));
    if (!m_settings.css.isEmpty())
        scripts.insert(QCefWidgetImpl::documentScript(QStringLiteral("talvo-style"),
                                                      QCefWidgetImpl::styleScript(m_settings.css)));
}

void BrowserSourcePage::apply(const Settings &settings)
{
    const bool reload = settings.url != m_settings.url || settings.css != m_settings.css ||
                        settings.rerouteAudio != m_settings.rerouteAudio;
    const int fps = m_settings.fps;
    m_settings = settings;
    if (m_view->size() != settings.size)
        m_view->resize(settings.size);
    if (fps != settings.fps && m_grabTimer.isActive())
        m_grabTimer.start(1000 / std::max(1, settings.fps));
    if (!reload)
        return;
    installScripts();
    static_cast<SourceWebPage *>(m_page)->open(settings.url);
}

void BrowserSourcePage::sendEvent(const QString &name, const QString &json)
{
    m_bridge->sendToPage(name, json);
}

void BrowserSourcePage::setVisible(bool visible)
{
    if (!visible) {
        m_grabTimer.stop();
        return;
    }
    if (!m_grabTimer.isActive())
        m_grabTimer.start(1000 / std::max(1, m_settings.fps));
}

void BrowserSourcePage::releaseCurrentContext()
{
    if (QOpenGLContext *current = QOpenGLContext::currentContext())
        current->doneCurrent();
}

bool BrowserSourcePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return false;
    }
    // Input keeps its own delivery (it may go on to the parent); it draws nothing at once.
    const QEvent::Type type = event->type();
    if (m_inSurfaceEvent || !qobject_cast<QQuickWidget *>(watched) || dynamic_cast<QInputEvent *>(event) ||
        type == QEvent::InputMethod || type == QEvent::ShortcutOverride || type == QEvent::Shortcut ||
        type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop)
        return false;
    // Qt leaves its GLX context current on this thread after the surface draws the page, and the
    // GL dispatch then refuses libobs's EGL context here (EGL_BAD_ACCESS): every other event of
    // the surface is handled here and leaves the thread with no context, as after a grab.
    // Delivered here, so the filter answers true: otherwise it would be delivered twice.
    m_inSurfaceEvent = true;
    watched->event(event);
    m_inSurfaceEvent = false;
    releaseCurrentContext();
    return true;
}

QQuickWidget *BrowserSourcePage::surface() const
{
    return qobject_cast<QQuickWidget *>(m_view->focusProxy());
}

qint64 BrowserSourcePage::grabFrame()
{
    QElapsedTimer timer;
    timer.start();
    QQuickWidget *quick = surface();
    if (!quick)
        return 0;
    if (!m_clearPrepared) {
        // Transparent where the page draws nothing.
        quick->setAttribute(Qt::WA_AlwaysStackOnTop);
        quick->setClearColor(Qt::transparent);
        m_clearPrepared = true;
    }
    // libobs binds its own context on this thread now and then, unknown to Qt: Qt's record of the
    // current context is dropped around the grab, so that the grab binds its context for real and
    // leaves the thread with none, as libobs expects to find it.
    releaseCurrentContext();
    QImage image = quick->grabFramebuffer();
    releaseCurrentContext();
    if (image.isNull())
        return 0;
    if (image.size() != m_settings.size)
        image = image.copy(QRect(QPoint(0, 0), m_settings.size));
    image = image.convertToFormat(QImage::Format_RGBA8888);
    {
        std::lock_guard<std::mutex> lock(m_frame->mutex);
        m_frame->image = std::move(image);
        ++m_frame->serial;
    }
    return timer.nsecsElapsed();
}
