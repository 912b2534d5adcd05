#include "TVCMainView.h"

#include "TVCBasic.h"
#include "TVCBlockDump.h"
#include "TVCLivingMsgView.h"
#include "TVCBasicStatusBar.h"
#include "TVCToastButton.h"
#include "TVCToastMsgPopup.h"
#include "app-state.h"
#include "program-entry.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QDateTime>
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
    m_alertButton = new TVCToastButton(titleBar);
    m_alertButton->setObjectName(QStringLiteral("alert"));
    connect(m_alertButton->getButton(), &QPushButton::clicked, this, &TVCMainView::on_alert_clicked);
    titleLayout->addWidget(m_alertButton);
    auto *closeButton = new QPushButton(QStringLiteral("\u2715"), titleBar);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(closeButton, &QPushButton::clicked, this, [this]() { TVCMainView::close(this); });
    titleLayout->addWidget(closeButton);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_statusBar = new TVCBasicStatusBar(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_statusBar);

    m_toastPopup = new TVCToastMsgPopup(this);
    m_toastPopup->hide();

    m_livingMsgView = new TVCLivingMsgView(nullptr, dpiHelper);
    connect(m_livingMsgView, &TVCDialogView::visibleSignal, this,
            [this](bool visible) { setSidebarButtonShowMode(kAlertFeature, visible); });

    resize(1280, 760);
}

TVCMainView::~TVCMainView()
{
    delete m_livingMsgView;
}

void TVCMainView::addToastMessage(int type, const QString &text, const QString &url, const QString &urlText)
{
    // Outside texts enter rich text only escaped; only the link built here is live.
    QString historyText;
    QString toastText = text;
    if (url.isEmpty()) {
        historyText = text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    } else {
        historyText = TVCLivingMsgView::GetLinkText(text, url, urlText);
        toastText.replace(url, urlText);
    }
    toastText = toastText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));

    m_alertButton->setNum(++m_toastCount);
    m_toastPopup->showMsg(toastText, type);
    m_toastPopup->show();
    const int margin = TVCDpiHelper::calculate(this, 10);
    const QRect area = m_content->geometry();
    m_toastPopup->move(area.right() - m_toastPopup->width() - margin, area.top() + margin);
    m_toastPopup->raise();
    m_livingMsgView->AddMsgItem(historyText, QDateTime::currentMSecsSinceEpoch(), type);
}

void TVCMainView::clearToastMessages()
{
    m_toastCount = 0;
    m_toastPopup->hide();
    m_livingMsgView->ClearMsgItems();
    m_alertButton->setNum(0);
}

void TVCMainView::setLivingMsgViewVisible(bool visible)
{
    m_livingMsgView->setViewVisible(visible);
}

void TVCMainView::on_alert_clicked()
{
    setLivingMsgViewVisible(!m_livingMsgView->isVisible());
}

void TVCMainView::setSidebarButtonShowMode(int featureId, bool showMode)
{
    if (featureId != kAlertFeature)
        return;
    QPushButton *button = m_alertButton->getButton();
    button->setProperty("showMode", showMode);
    button->style()->unpolish(button);
    button->style()->polish(button);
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
