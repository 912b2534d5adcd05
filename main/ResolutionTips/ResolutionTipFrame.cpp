#include "ResolutionTipFrame.h"

#include "TVCDpiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

ResolutionTipFrame::ResolutionTipFrame(QWidget *parent) : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("tipText"));
    // Platform names come from outside: the tip shows text, never markup.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMaximumWidth(300);
    layout->addWidget(m_label);

    m_delay = new QTimer(this);
    m_delay->setSingleShot(true);
    connect(m_delay, &QTimer::timeout, this, [this]() {
        setVisible(m_delayVisible);
        if (m_delayVisible)
            updatePosition();
    });
}

void ResolutionTipFrame::setAlignWidget(QWidget *widget)
{
    m_alignWidget = widget;
}

void ResolutionTipFrame::setText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
}

QString ResolutionTipFrame::text() const
{
    return m_label->text();
}

void ResolutionTipFrame::updatePosition()
{
    adjustSize();
    if (!m_alignWidget)
        return;
    const int gap = TVCDpiHelper::calculate(m_alignWidget.data(), 6);
    const QPoint centre = m_alignWidget->mapToGlobal(QPoint(0, m_alignWidget->height() / 2));
    QPoint topLeft(centre.x() - width() - gap, centre.y() - height() / 2);
    if (isWindow() || !parentWidget())
        move(topLeft);
    else
        move(parentWidget()->mapFromGlobal(topLeft));
}

void ResolutionTipFrame::delayShow(bool visible, int ms)
{
    m_delayVisible = visible;
    m_delay->start(ms);
}
