#include "TVCStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>

TVCStatusBar::TVCStatusBar(QWidget *parent) : QWidget(parent), m_message(new QLabel(this))
{
    setObjectName(QStringLiteral("statusBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->addWidget(m_message);
    layout->addStretch(1);
    setFixedHeight(26);
}

void TVCStatusBar::setMessage(const QString &text)
{
    m_message->setText(text);
}

void TVCStatusBar::setOpenState(bool open)
{
    m_openState = open;
    setProperty("openState", open);
}

bool TVCStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's events pass untouched; the status figures come with the statistics.
    return QWidget::eventFilter(watched, event);
}
