/*
 * Builds three buttons side by side and makes them react as one control. The frame filters the
 * events of its children: a hover, press or release on one of them goes to setState(), which puts
 * the same "state" property on them all, and a press also emits buttonPressed().
 */
#include "ComplexComboboxFrame.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVariant>

ComplexComboboxFrame::ComplexComboboxFrame(QWidget *parent) : QFrame(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ComplexComboboxFrame"));
    resize(429, 28);
    setMouseTracking(true);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addStretch();
    // Buttons appear in the order of these calls, and the stretch before and after them keeps the
    // group centred.
    const auto button = [this](const char *name) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setMouseTracking(true);
        // Makes Qt send the button the hover events that eventFilter() works with.
        b->setAttribute(Qt::WA_Hover);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_layout->addWidget(b);
        return b;
    };
    m_iconBtn = button("IconBtn");
    m_textBtn = button("TextBtn");
    m_controlBtn = button("ControlBtn");
    m_layout->addStretch();
    setWindowTitle(tr("Frame"));
    // Runs after the buttons exist, as findChildren() finds just those already created. The frame
    // itself is not filtered.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    setState(QStringLiteral("normal"));
}

void ComplexComboboxFrame::setText(const QString &text)
{
    m_textBtn->setText(text);
}

QString ComplexComboboxFrame::text() const
{
    return m_textBtn->text();
}

void ComplexComboboxFrame::setState(const QString &state)
{
    m_state = state;
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setProperty("state", state);
        // A style sheet does not look at a changed property by itself; polishing again makes its
        // rules match the new state.
        child->style()->unpolish(child);
        child->style()->polish(child);
        child->update();
    }
}

void ComplexComboboxFrame::resetState()
{
    setState(QStringLiteral("normal"));
}

QString ComplexComboboxFrame::state() const
{
    return m_state;
}

bool ComplexComboboxFrame::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled frame keeps the state it has and reports no press.
    if (isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            setState(QStringLiteral("pressed"));
            emit buttonPressed();
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::HoverLeave:
            // A release shows "normal" even with the pointer still on the button; the next hover
            // move brings "hover" back.
            setState(QStringLiteral("normal"));
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
            setState(QStringLiteral("hover"));
            break;
        default:
            break;
        }
    }
    // The event is passed on, so the buttons still handle it themselves.
    return QFrame::eventFilter(watched, event);
}

void ComplexComboboxFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Frame"));
}
