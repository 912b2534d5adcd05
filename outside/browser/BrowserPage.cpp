#include "BrowserPage.h"

#include "link-opener.h"
#include "tracelog.h"

#include <QWebEngineSettings>

BrowserPage::BrowserPage(QWebEngineProfile *profile, const NavigationRules &rules, const Popups &popups,
                         QObject *parent)
    : QWebEnginePage(profile, parent), m_rules(rules), m_popups(popups)
{
    NavigationRules::restrictEngine(settings());
}

BrowserPage::BrowserPage(BrowserPage *opener, bool userAsked)
    : QWebEnginePage(opener->profile(), opener), m_rules(opener->m_rules), m_popups(opener->m_popups),
      m_state(Pending), m_admission(opener->m_popups)
{
    // Only a pop-up the user asked for may take its web link outside.
    if (!userAsked)
        m_admission.openOutside = nullptr;
    // A pop-up window opens pop-up windows of its own, as a browser's does.
    m_popups.allowed = true;
    NavigationRules::restrictEngine(settings());
    // Until its first address is judged the engine asks about every scheme, so that a pop-up
    // sent to an app link is ended too.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
        if (m_state == Pending)
            end();
    });
    // A first address the engine refused by itself.
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_state == Pending && !ok)
            end();
    });
}

void BrowserPage::setAppLinkHandler(const AppLinkHandler &handler)
{
    m_appLink = handler;
}

void BrowserPage::setAppLinksWanted(bool wanted)
{
    if (m_state == Open)
        settings()->setUnknownUrlSchemePolicy(wanted ? QWebEngineSettings::AllowAllUnknownUrlSchemes
                                                     : QWebEngineSettings::DisallowUnknownUrlSchemes);
}

void BrowserPage::setRedirectHandler(const RedirectHandler &handler)
{
    m_redirect = handler;
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (m_state == Ended)
        return false;
    if (m_state == Pending)
        return admit(url, isMainFrame);
    switch (m_rules.judge(url, type, isMainFrame, this->url())) {
    case NavigationRules::Follow:
        if (isMainFrame) {
            dropPendingPopups();
            if (type == NavigationTypeRedirect && m_redirect)
                m_redirect(url);
        }
        return true;
    case NavigationRules::AppLink:
        if (m_appLink && m_appLink(url))
            return false;
        break;
    case NavigationRules::Refuse:
        break;
    }
    NavigationRules::logRefusal(url);
    return false;
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    if (!m_popups.show)
        return nullptr;
    // A page that may not open windows from its scripts gets one only through the user's click
    // (the engine's pop-up blocker).
    const bool userAsked = !settings()->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows);
    return new BrowserPage(this, userAsked);
}

bool BrowserPage::admit(const QUrl &url, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    // window.open() with no address: its opener may still send it somewhere.
    if (url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank"))
        return true;
    const bool web = tvc_is_web_link(url);
    if (web && (m_admission.allowed || (m_admission.listed && m_admission.listed(url)))) {
        m_state = Open;
        m_admission = Popups();
        settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        // The window takes the page outside the engine's call.
        QMetaObject::invokeMethod(
            this, [this] { m_popups.show(this); }, Qt::QueuedConnection);
        return true;
    }
    if (web && m_admission.openOutside)
        m_admission.openOutside(url);
    else
        tvc_log_refusal("obs-browser", __FILE__, __LINE__, "web page: a pop-up");
    end();
    return false;
}

void BrowserPage::end()
{
    m_state = Ended;
    deleteLater();
}

void BrowserPage::dropPendingPopups()
{
    // A pop-up that never got an address goes with the document that opened it.
    for (BrowserPage *popup : findChildren<BrowserPage *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (popup->m_state == Pending)
            popup->end();
    }
}
