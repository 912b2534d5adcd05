#include "UrlPushButton.h"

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
    if (!m_targetUrl.isEmpty())
        QDesktopServices::openUrl(m_targetUrl);
}
