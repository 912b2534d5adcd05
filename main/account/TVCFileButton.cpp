#include "TVCFileButton.h"

#include "account-helpers.h"

#include <QHBoxLayout>
#include <QLabel>

TVCFileButton::TVCFileButton(QWidget *parent) : QPushButton(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("fileIconLabel"));
    m_icon->setFixedSize(16, 16);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("fileTitleLabel"));
    layout->addWidget(m_icon);
    layout->addWidget(m_title);
    layout->addStretch(1);
    setStatus("normal");
}

void TVCFileButton::setTitle(const QString &title)
{
    m_title->setText(title);
}

QSize TVCFileButton::sizeHint() const
{
    return layout()->sizeHint().expandedTo(QPushButton::sizeHint());
}

void TVCFileButton::setButtonEnabled(bool enabled)
{
    m_enabled = enabled;
    setStatus(enabled ? "normal" : "disable");
}

void TVCFileButton::setStatus(const char *status)
{
    setProperty("status", QString::fromLatin1(status));
    tvc_refresh_style(m_icon);
    tvc_refresh_style(m_title);
}

void TVCFileButton::enterEvent(QEvent *event)
{
    if (!m_enabled)
        return;
    setStatus("hover");
    QPushButton::enterEvent(event);
}

void TVCFileButton::leaveEvent(QEvent *event)
{
    if (!m_enabled)
        return;
    setStatus("normal");
    QPushButton::leaveEvent(event);
}

void TVCFileButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_enabled)
        return;
    setStatus("clicked");
    QPushButton::mousePressEvent(event);
}

void TVCFileButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_enabled)
        return;
    setStatus("normal");
    QPushButton::mouseReleaseEvent(event);
}
