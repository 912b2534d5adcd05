/*
 * Shows one page in a view and carries events between the page and the widget's owner. The
 * constructor builds view, page, header interceptor, bridge and injected scripts before anything
 * is loaded, so the first document has them too. setURL and setFirstURL both end in load, and
 * messages from the page come back as signals through the bridge. Each load start tells the bridge
 * to hold messages, and each load end makes it ask whether the document is still connected.
 */
#include "QCefWidgetImpl.h"

#include "PageBridge.h"
#include "RequestHeaderInterceptor.h"

#include <QFile>
#include <QMetaMethod>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

// Gated means pop-ups are refused in general but a list may admit some; allowGatedPopups acts on
// such widgets only.
QCefWidgetImpl::QCefWidgetImpl(QWidget *parent, QWebEngineProfile *profile, const Settings &settings)
    : QCefWidget(parent), m_holdUntilLoaded(settings.showAtLoadEnded),
      m_gated(!settings.popups.allowed && settings.popups.listed)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, settings.backgroundColor);
    setPalette(colours);
    setAutoFillBackground(true);

    m_view = new QWebEngineView(this);
    m_page = new BrowserPage(profile, settings.rules, settings.popups, m_view);
    m_page->setBackgroundColor(settings.backgroundColor);
    // Refused pop-ups: window.open answers null to the page instead of a window that never comes.
    if (!settings.popups.allowed) {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }

    m_interceptor = new RequestHeaderInterceptor(settings.headers, m_page);
    m_page->setUrlRequestInterceptor(m_interceptor);

    m_bridge = new PageBridge(m_page);
    m_bridge->setHandler([this](const QString &type, const QString &message) { emit msgRecevied(type, message); });
    auto *channel = new QWebChannel(m_page);
    channel->registerObject(QStringLiteral("talvoBridge"), m_bridge);
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);

    QWebEngineScriptCollection &scripts = m_page->scripts();
    scripts.insert(documentScript(QStringLiteral("talvo-channel"), channelScript()));
    scripts.insert(documentScript(QStringLiteral("talvo-bridge"), bridgeScript()));
    if (!settings.css.isEmpty()) {
        scripts.insert(documentScript(QStringLiteral("talvo-style"), styleScript(settings.css)));
    }
    if (!settings.script.isEmpty()) {
        scripts.insert(documentScript(QStringLiteral("talvo-startup"), settings.script));
    }

    m_view->setPage(m_page);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    // Until the first load ends only the widget's own background colour is seen.
    if (m_holdUntilLoaded) {
        m_view->hide();
    }

    m_page->setAppLinkHandler([this](const QUrl &url) {
        // Asked afresh because the page's own flag is updated late, through a queued call, after a
        // listener leaves.
        if (!appLinksWanted())
            return false;
        emit appLinkRequested(url.toString(QUrl::FullyEncoded));
        return true;
    });

    m_page->setRedirectHandler([this](const QUrl &url) { emit redirected(url.toString(QUrl::FullyEncoded)); });

    connect(m_page, &QWebEnginePage::titleChanged, this, &QCefWidget::titleChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this,
            [this](const QUrl &url) { emit urlChanged(url.toString(QUrl::FullyEncoded)); });
    connect(m_page, &QWebEnginePage::loadStarted, m_bridge, &PageBridge::documentChanging);
    connect(m_page, &QWebEnginePage::loadFinished, this, &QCefWidgetImpl::onLoadFinished);
}

QCefWidgetImpl::~QCefWidgetImpl()
{
    // While this object is whole: the page may still report as it goes.
    disconnect(m_page, nullptr, this, nullptr);
    // The handler captures this object, so it is emptied before the view goes.
    m_bridge->setHandler({});
    delete m_view;
    m_page = nullptr;
}

void QCefWidgetImpl::setURL(const std::string &url)
{
    // Marks the owner's choice: if a widget made with address A gets setURL(B) while A still waits
    // for the cookie store, the later setFirstURL(A) does nothing.
    m_ownerLoaded = true;
    load(url);
}

void QCefWidgetImpl::setFirstURL(const std::string &url)
{
    if (!m_ownerLoaded) {
        load(url);
    }
}

void QCefWidgetImpl::load(const std::string &url)
{
    const QUrl address(QString::fromStdString(url), QUrl::TolerantMode);
    // A refused address leaves the page shown and the interceptor's target as they were.
    if (!NavigationRules::programMayLoad(address)) {
        NavigationRules::logRefusal(address);
        return;
    }
    // Set before the load, so the target is in place when the request goes out.
    m_interceptor->setTarget(address);
    m_page->load(address);
}

void QCefWidgetImpl::sendMsg(const QString &type, const QString &message)
{
    m_bridge->sendToPage(type, message);
}

void QCefWidgetImpl::allowGatedPopups()
{
    // Goes one way: nothing in this class turns window.open off again after this.
    if (m_gated) {
        m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    }
}

void QCefWidgetImpl::connectNotify(const QMetaMethod &signal)
{
    if (m_page && signal == QMetaMethod::fromSignal(&QCefWidget::appLinkRequested))
        m_page->setAppLinksWanted(true);
}

void QCefWidgetImpl::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method: every connection of the widget went at once. Qt may call this with a
    // lock of its own held, which receivers() would take again: who listens is read once the
    // disconnection is over. Meanwhile the app-link handler asks again before it emits.
    if (m_page && (!signal.isValid() || signal == QMetaMethod::fromSignal(&QCefWidget::appLinkRequested)))
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Counted rather than set to false, since other listeners may remain or a new one
                // may have connected in the meantime.
                if (m_page)
                    m_page->setAppLinksWanted(appLinksWanted());
            },
            Qt::QueuedConnection);
}

bool QCefWidgetImpl::appLinksWanted()
{
    // The text must match the signal's name and argument type, since Qt looks it up as a string at
    // run time.
    return receivers(SIGNAL(appLinkRequested(QString))) > 0;
}

void QCefWidgetImpl::onLoadFinished()
{
    // Runs for a failed load too, as the success flag is not taken, so a held view is shown and
    // loadEnded sent either way.
    if (m_holdUntilLoaded) {
        m_holdUntilLoaded = false;
        m_view->show();
    }
    m_bridge->confirm();
    emit loadEnded();
}

QString QCefWidgetImpl::resourceText(const QString &path)
{
    // A file that cannot be opened gives an empty text, and channelScript and bridgeScript keep
    // their first result for the life of the process.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript QCefWidgetImpl::documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The page's own scripts must see window.talvo and what the start-up script defines.
    script.setWorldId(QWebEngineScript::MainWorld);
    // Main-frame documents only, so frames inside a page get neither the bridge nor the start-up
    // script.
    script.setRunsOnSubFrames(false);
    return script;
}

QString QCefWidgetImpl::channelScript()
{
    static const QString source = resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return source;
}

QString QCefWidgetImpl::bridgeScript()
{
    static const QString source = resourceText(QStringLiteral(":/obs-browser/bridge.js"));
    return source;
}

QString QCefWidgetImpl::styleScript(const QString &css)
{
    // The text goes in as a JSON string, so no style sheet can end the script early.
    const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{css}).toJson(QJsonDocument::Compact));
    // For the css p{} the literal is ["p{}"]: QJsonDocument needs an array or object around a
    // string, and [0] takes it out again. place may run twice but moves the one style element, so
    // no second copy appears. The observer covers a document that has no root element yet when the
    // script runs.
    return QStringLiteral(
               "(function (css) {\n"
               "    var style = document.createElement('style');\n"
               "    style.textContent = css;\n"
               "    function place() { (document.head || document.documentElement).appendChild(style); }\n"
               "    if (document.documentElement) {\n"
               "        place();\n"
               "    } else {\n"
               "        new MutationObserver(function (records, observer) {\n"
               "            if (document.documentElement) { observer.disconnect(); place(); }\n"
               "        }).observe(document, { childList: true });\n"
               "    }\n"
               "    // Last in the head once it is complete, so it wins over the page's rules of equal weight.\n"
               "    document.addEventListener('DOMContentLoaded', place);\n"
               "})(%1[0]);\n")
        .arg(literal);
}
