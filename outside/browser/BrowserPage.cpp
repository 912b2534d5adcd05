#include "BrowserPage.h"

BrowserPage::BrowserPage(QWebEngineProfile *profile, const PopupOpener &opener, QObject *parent)
    : QWebEnginePage(profile, parent), m_opener(opener)
{
}

QWebEnginePage *BrowserPage::createWindow(WebWindowType)
{
    return m_opener ? m_opener() : nullptr;
}
