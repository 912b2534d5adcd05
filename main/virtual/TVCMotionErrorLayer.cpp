/*
 * Lays out a text and a close button in a frameless, translucent window and hides it with a
 * single-shot timer. showLayer starts the timer, and both its timeout and the close button lead to
 * hideLayer, which also stops it.
 */
#include "TVCMotionErrorLayer.h"

#include "TVCApplication.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

TVCMotionErrorLayer::TVCMotionErrorLayer(QWidget *parent, int displayMs)
    : TVCWidgetDpiAdapterHelper<QFrame>(parent), m_timer(new QTimer(this)), m_displayMs(displayMs)
{
    setObjectName(QStringLiteral("TVCMotionErrorLayer"));
    resize(369, 139);
    setWindowTitle(QStringLiteral("Frame"));
    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QFrame(this);
    content->setObjectName(QStringLiteral("contentFrame"));
    content->setFrameShape(QFrame::StyledPanel);
    content->setFrameShadow(QFrame::Raised);
    auto *row = new QHBoxLayout(content);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    const QMargins defaults = row->contentsMargins();
    // The left margin keeps the style's default; the other three are fixed at 5.
    row->setContentsMargins(defaults.left(), 5, 5, 5);
    m_title = new QLabel(TVCApplication::LocaleText("virtual.resource.execute.fail.tip"), content);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setAlignment(Qt::AlignCenter);
    row->addWidget(m_title, 1);
    m_close = new QPushButton(content);
    m_close->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(m_close, 0, Qt::AlignTop | Qt::AlignHCenter);
    outer->addWidget(content);
    // Qt::Tool makes the bar a window of its own despite its parent, so its position is in screen
    // coordinates.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TVCMotionErrorLayer::hideLayer);
    connect(m_close, &QPushButton::clicked, this, &TVCMotionErrorLayer::hideLayer);
}

void TVCMotionErrorLayer::setText(const QString &text)
{
    m_title->setText(text);
}

QString TVCMotionErrorLayer::text() const
{
    return m_title->text();
}

void TVCMotionErrorLayer::setAlignment(Qt::Alignment alignment)
{
    m_title->setAlignment(alignment);
}

void TVCMotionErrorLayer::setWordWrap(bool on)
{
    m_title->setWordWrap(on);
}

// Starting a running timer restarts it. With a display time of 3000 ms, a second call after 2000
// ms keeps the bar up until 5000 ms after the first.
void TVCMotionErrorLayer::showLayer()
{
    m_timer->setInterval(m_displayMs);
    m_timer->start();
    show();
}

void TVCMotionErrorLayer::hideLayer()
{
    m_timer->stop();
    hide();
}

// QTimer reports -1 for a timer that is not running; callers get 0 instead.
int TVCMotionErrorLayer::remainingMs() const
{
    return m_timer->isActive() ? m_timer->remainingTime() : 0;
}
