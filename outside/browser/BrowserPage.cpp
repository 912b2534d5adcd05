#include "BrowserPage.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, const PopupOpener &opener, QObject *parent,
                         const PopupGate &gate)
    : QWebEnginePage(profile, parent), m_opener(opener), m_gate(gate)
{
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
