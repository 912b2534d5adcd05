#include "BrowserPage.h"

#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

BrowserPage::BrowserPage(QWebEngineProfile *profile, const PopupOpener &opener, QObject *parent,
                         const PopupGate &gate)
    : QWebEnginePage(profile, parent), m_opener(opener), m_gate(gate)
{
    // Every unknown-scheme navigation comes to acceptNavigationRequest, which keeps the default
    // rule for those nobody takes.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
}

void BrowserPage::setAppLinkHandler(const AppLinkHandler &handler)
{
    m_appLink = handler;
}

void BrowserPage::setRedirectHandler(const RedirectHandler &handler)
{
    m_redirect = handler;
}

bool BrowserPage::isWebScheme(const QString &scheme)
{
    static const QStringList builtIn{QStringLiteral("http"),      QStringLiteral("https"),
                                     QStringLiteral("file"),      QStringLiteral("data"),
                                     QStringLiteral("about"),     QStringLiteral("blob"),
                                     QStringLiteral("qrc"),       QStringLiteral("javascript"),
                                     QStringLiteral("view-source"), QStringLiteral("chrome"),
                                     QStringLiteral("devtools"),  QStringLiteral("filesystem")};
    const QString name = scheme.toLower();
    return builtIn.contains(name) || !QWebEngineUrlScheme::schemeByName(name.toUtf8()).name().isEmpty();
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && type == NavigationTypeRedirect && m_redirect)
        m_redirect(url);
    if (isWebScheme(url.scheme()))
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (isMainFrame && m_appLink && m_appLink(url))
        return false;
    return type == NavigationTypeLinkClicked;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    if (m_opener) {
        return m_opener();
    }
    return m_gate ? new PopupProbePage(profile(), m_gate, this) : nullptr;
}

PopupProbePage::PopupProbePage(QWebEngineProfile *profile, const BrowserPage::PopupGate &gate, QObject *parent)
    : QWebEnginePage(profile, parent), m_gate(gate)
{
    // A pop-up that never navigates goes with its opener.
    connect(this, &QWebEnginePage::windowCloseRequested, this, &QObject::deleteLater);
}

bool PopupProbePage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame || m_decided) {
        return false;
    }
    m_decided = true;
    if (QWebEnginePage *page = m_gate(url)) {
        page->load(url);
    }
    deleteLater();
    return false;
}
