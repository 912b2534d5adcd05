/*
 * Makes a frame, an icon button and a text button look and react as one control. The frame filters
 * its own events and those of both children; press, release, hover and disabling each lead to
 * setState, which writes the state name to all three widgets and restyles them. A release on one
 * of the three emits clicked.
 */
#include "ComplexButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

ComplexButton::ComplexButton(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ComplexButton"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    setMouseTracking(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_iconButton = new QPushButton(this);
    m_iconButton->setObjectName(QStringLiteral("IconButton"));
    m_iconButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_textButton = new QPushButton(this);
    m_textButton->setObjectName(QStringLiteral("TextButton"));
    m_textButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_layout->addWidget(m_iconButton);
    m_layout->addWidget(m_textButton);
    // WA_Hover makes Qt send the HoverEnter and HoverLeave events that eventFilter waits for.
    for (QWidget *watched : std::initializer_list<QWidget *>{this, m_iconButton, m_textButton}) {
        watched->setAttribute(Qt::WA_Hover);
        watched->installEventFilter(this);
    }
    setState(QStringLiteral("normal"));
}

ComplexButton::~ComplexButton() = default;

void ComplexButton::setText(const QString &text)
{
    m_textButton->setText(text);
}

// Left puts the free space after the parts, right before them, center on both sides. The value is
// compared whole, so AlignLeft combined with a vertical flag adds nothing.
void ComplexButton::setAlignment(Qt::Alignment alignment, int stretch)
{
    if (alignment == Qt::AlignLeft) {
        m_layout->addStretch(stretch);
    } else if (alignment == Qt::AlignRight) {
        m_layout->insertStretch(0, stretch);
    } else if (alignment == Qt::AlignCenter) {
        m_layout->insertStretch(0, stretch);
        m_layout->addStretch(stretch);
    }
}

bool ComplexButton::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        setState(QStringLiteral("pressed"));
        break;
    case QEvent::MouseButtonRelease:
        setState(QStringLiteral("normal"));
        emit clicked();
        break;
    case QEvent::EnabledChange:
        if (auto *widget = qobject_cast<QWidget *>(watched); widget && !widget->isEnabled())
            setState(QStringLiteral("disbaled"));
        break;
    case QEvent::HoverEnter:
        setState(QStringLiteral("hover"));
        break;
    case QEvent::HoverLeave:
        // Leaving a child may just mean moving to the other part, so only leaving the frame itself
        // ends the hover look.
        if (watched == this)
            setState(QStringLiteral("normal"));
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void ComplexButton::setState(const QString &state)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_iconButton, m_textButton, this}) {
        widget->setProperty("state", state);
        // Style sheet rules that select on a dynamic property are not evaluated again when it
        // changes; unpolish and polish force that.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
