/*
 * Builds three push buttons whose visible content sits in child labels instead of the button's own
 * text and icon. The add-file tile changes its picture from an event filter on itself, while the
 * image-and-text button keeps its state in a property that the theme's rules read. Both only watch
 * the events and hand them on to QPushButton, so clicking works as usual.
 */
#include "TVCMotionButtons.h"

#include "frontkit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TVCMotionAddButton::TVCMotionAddButton(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("addButtonView"));
    resize(419, 300);
    setFlat(true);
    setWindowTitle(QStringLiteral("ToolBox"));
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_addLabel = new QLabel(this);
    m_addLabel->setObjectName(QStringLiteral("addLabel"));
    // The label covers part of the button; without this it would be the one to receive the mouse
    // events there.
    m_addLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_addLabel->setStyleSheet(QStringLiteral("image:url(:/images/virtual/icon-addsource-default.svg);"));
    column->addWidget(m_addLabel, 0, Qt::AlignHCenter);
    // Qt sends HoverEnter and HoverLeave only to widgets with this attribute, and eventFilter
    // depends on them.
    setAttribute(Qt::WA_Hover);
    installEventFilter(this);
}

bool TVCMotionAddButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        const char *picture = nullptr;
        switch (event->type()) {
        case QEvent::HoverEnter: picture = "over"; break;
        case QEvent::HoverLeave: picture = "default"; break;
        case QEvent::MouseButtonPress: picture = "click"; break;
        default: break;
        }
        // Other events leave the picture alone. For example, "over" loads icon-addsource-over.svg.
        if (picture)
            m_addLabel->setStyleSheet(
                QStringLiteral("image:url(:/images/virtual/icon-addsource-%1.svg);").arg(QLatin1String(picture)));
    }
    return QPushButton::eventFilter(watched, event);
}

TVCBorderButton::TVCBorderButton(QWidget *parent) : QPushButton(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("boderLabel"));
    row->addWidget(m_label);
}

TVCImageTextButton::TVCImageTextButton(QWidget *parent) : QPushButton(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Takes the spare width on the left of the two labels.
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_left = new QLabel(this);
    m_left->setObjectName(QStringLiteral("labelLeft"));
    m_right = new QLabel(this);
    m_right->setObjectName(QStringLiteral("labelRight"));
    m_right->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_left);
    row->addWidget(m_right);
    setProperty("status", QStringLiteral("normal"));
}

// Hides QPushButton::setText, which is not virtual: a call through a base class pointer would set
// the button's own text, not the label's.
void TVCImageTextButton::setText(const QString &text)
{
    m_right->setText(text);
}

void TVCImageTextButton::setWordWrap(bool on)
{
    m_right->setWordWrap(on);
}

QFont TVCImageTextButton::textFont() const
{
    return m_right ? m_right->font() : font();
}

// The status is set here explicitly because event() stops updating it while the button is
// disabled.
void TVCImageTextButton::setButtonEnabled(bool enabled)
{
    setEnabled(enabled);
    setStatus(enabled ? "normal" : "disable");
}

// Qt does not re-evaluate style rules when a dynamic property changes, so the style has to be
// refreshed by hand.
void TVCImageTextButton::setStatus(const char *status)
{
    setProperty("status", QString::fromLatin1(status));
    tvc_flush_style_recursive(this, -1);
}

bool TVCImageTextButton::event(QEvent *event)
{
    if (isEnabled()) {
        switch (event->type()) {
        case QEvent::Enter: setStatus("hover"); break;
        case QEvent::Leave: setStatus("normal"); break;
        case QEvent::MouseButtonPress: setStatus("clicked"); break;
        case QEvent::MouseButtonRelease: setStatus("normal"); break;
        default: break;
        }
    }
    return QPushButton::event(event);
}
