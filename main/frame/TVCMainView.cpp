#include "TVCMainView.h"

#include "TVCBlockDump.h"
#include "TVCStatusBar.h"
#include "app-state.h"
#include "program-entry.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>

TVCMainView::TVCMainView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCToplevelView<QWidget>(parent, Qt::Window | Qt::FramelessWindowHint)
{
    Q_UNUSED(dpiHelper)
    setObjectName(QStringLiteral("TVCMainView"));
    setWindowTitle(QStringLiteral("Talvo Cast"));

    auto *titleBar = m_titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setFixedHeight(40);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(10, 0, 10, 0);
    m_menuButton = new QPushButton(QStringLiteral("\u2630"), titleBar);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    titleLayout->addWidget(m_menuButton);
    titleLayout->addWidget(new QLabel(QStringLiteral("Talvo Cast"), titleBar));
    titleLayout->addStretch(1);
    auto *closeButton = new QPushButton(QStringLiteral("\u2715"), titleBar);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, [this]() { TVCMainView::close(this); });
    titleLayout->addWidget(closeButton);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_statusBar = new TVCStatusBar(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_statusBar);

    resize(1280, 760);
}

TVCMainView::~TVCMainView() = default;

void TVCMainView::setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback)
{
    m_closeCallback = callback;
}

void TVCMainView::close(TVCMainView *view)
{
    if (!view || tvc_is_main_window_closing())
        return;
    tvc_set_main_window_closing(true);
    view->QWidget::close();
}

void TVCMainView::showEvent(QShowEvent *event)
{
    TVCToplevelView<QWidget>::showEvent(event);
    TVCBlockDump::Instance()->StartMonitor();
    if (!m_firstShown) {
        m_firstShown = true;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - startupState().startTime);
        tvc_info(false, "main/main-frame", __FILE__, __LINE__, 1,
                 "main view first shown, %lld ms after start", static_cast<long long>(elapsed.count()));
    }
}

void TVCMainView::closeEvent(QCloseEvent *event)
{
    // A close that does not come through close(view) (the window system's) marks closing too.
    tvc_set_main_window_closing(true);
    if (m_closeCallback)
        m_closeCallback(event);
    else
        event->accept();
    if (!event->isAccepted())
        tvc_set_main_window_closing(false);
}

void TVCMainView::visibleSignal(bool visible)
{
    emit isshowSignal(visible);
}

QRect TVCMainView::titleBarRect() const
{
    return m_titleBar->geometry();
}
