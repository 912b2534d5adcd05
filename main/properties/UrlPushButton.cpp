/*
 * Keeps one address as target and tool tip, and opens it on the mouse press without calling the
 * base handler, so the mouse produces no clicked signal.
 */
#include "UrlPushButton.h"
#include "link-opener.h"

#include <QDesktopServices>

UrlPushButton::UrlPushButton(QWidget *parent) : QPushButton(parent) {}

void UrlPushButton::setTargetUrl(QUrl url)
{
    setToolTip(url.toString());
    m_targetUrl = url;
}

QUrl UrlPushButton::targetUrl()
{
    return m_targetUrl;
}

void UrlPushButton::mousePressEvent(QMouseEvent *)
{
    // The address comes from a plug-in's properties.
    if (!m_targetUrl.isEmpty())
        tvc_open_web_link(m_targetUrl, "main/properties");
}
