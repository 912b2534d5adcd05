#include "TVCMainView.h"

#include "TVCBasic.h"
#include "TVCBlockDump.h"
#include "TVCLivingMsgView.h"
#include "TVCStatusBar.h"
#include "TVCToastMsgPopup.h"
#include "app-state.h"
#include "program-entry.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QStyle>

#include <chrono>

namespace {

// The side-bar feature number of the alert button.
constexpr int kAlertFeature = 4;

} // namespace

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
    m_settingsButton = new QPushButton(QStringLiteral("\u2699"), titleBar);
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    connect(m_settingsButton, &QPushButton::clicked, this, [this]() { emit popupSettingView(QString(), QString()); });
    titleLayout->addWidget(m_settingsButton);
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
    // ---- side bar, toasts and panels: the body, with the side bar's area at its right
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(m_content, 1);
    column->addWidget(m_statusBar);
    body->addLayout(column, 1);
    auto *rightArea = new QFrame(this);
    rightArea->setObjectName(QStringLiteral("rightArea"));
    rightArea->setFixedWidth(48);
    body->addWidget(rightArea);
    layout->addLayout(body, 1);

    m_toastPopup = new TVCToastMsgPopup(this);
    m_toastPopup->hide();

    m_livingMsgView = new TVCLivingMsgView(nullptr, dpiHelper);
    connect(m_livingMsgView, &TVCDialogView::visibleSignal, this,
            [this](bool visible) { setSidebarButtonShowMode(kAlertFeature, visible); });

    resize(1280, 760);
    initSideBar(); // ---- side bar, toasts and panels
}

TVCMainView::~TVCMainView()
{
    delete m_livingMsgView;
}

void TVCMainView::OnOutputStateChanged()
{
    TVCBasic *main = TVCBasic::Get();
    m_settingsButton->setEnabled(!main || !main->IsOutputActive());
}

void TVCMainView::onMaxFullScreenStateChanged()
{
    emit maxFullScreenStateChanged(getMaxState(), getFullScreenState());
}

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
