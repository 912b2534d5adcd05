// The main frame's side windows: the chat window and the phone connection help, and the phone
// source's connection notices.
#include "TVCMainView.h"

#include "ActionEvent.h"
#include "TVCAction.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCChatDialog.h"
#include "TVCLivingMsgView.h"
#include "TVCSideBar.h"
#include "TVCUSBWiFiHelpView.h"
#include "app-state.h"
#include "frame-output-queries.h"
#include "tracelog.h"

#include <util/config-file.h>

#include <QPointer>

namespace {

constexpr int kAlertFeature = 4;
constexpr int kChatFeature = 5;
constexpr int kWifiHelperFeature = 6;

// Set at the first creation of the chat window and never cleared: after destroyChatView the
// window is not made again (the close step relies on it).
bool g_chatCreated = false;
bool g_disconnectNoticeOpen = false;
bool g_lostNoticeOpen = false;
// The phone notice on screen: a newer one takes its place, so they never stack.
QPointer<TVCAlertView> g_phoneNotice;

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

// The panels keep their "showMode" in their feature's section, read back at the next start.
void TVCMainView::keepShowMode(int id, bool shown)
{
    auto *app = TVCApplication::Get();
    const QByteArray section = WindowConfigEnum::featureName(id).toUtf8();
    if (!app || !app->GlobalConfig() || section.isEmpty() || tvc_get_app_exiting())
        return;
    config_set_bool(app->GlobalConfig(), section.constData(), "showMode", shown);
}

struct TVCMainView::PanelKeeper : QObject {
    using QObject::QObject;
    ~PanelKeeper() override
    {
        // Their reports must not reach the frame that is going.
        for (QWidget *panel : {static_cast<QWidget *>(chat.data()), static_cast<QWidget *>(wifiHelp.data())}) {
            if (panel) {
                panel->disconnect();
                delete panel;
            }
        }
    }
    QPointer<TVCChatDialog> chat;
    QPointer<TVCUSBWiFiHelpView> wifiHelp;
};

void TVCMainView::initPanels()
{
    m_panels = new PanelKeeper(this);
    connect(m_livingMsgView, &TVCDialogView::visibleSignal, this, [](bool shown) { keepShowMode(kAlertFeature, shown); });
}

TVCChatDialog *TVCMainView::chatDialog() const
{
    return m_panels ? m_panels->chat.data() : nullptr;
}

// The mobile help is made when first asked for, not with the frame.
TVCUSBWiFiHelpView *TVCMainView::wifiHelpView() const
{
    if (!m_panels)
        return nullptr;
    if (!m_panels->wifiHelp) {
        auto *self = const_cast<TVCMainView *>(this);
        auto *help = new TVCUSBWiFiHelpView(DialogInfo(300, 817, 5, 6), nullptr, TVCDpiHelper());
        m_panels->wifiHelp = help;
        connect(help, &TVCDialogView::visibleSignal, self, [self](bool shown) {
            self->setSidebarButtonShowMode(kWifiHelperFeature, shown);
            keepShowMode(kWifiHelperFeature, shown);
        });
        // ---- mobile help: first shown beside the side bar
        help->setPlacementAnchor(m_sideBar);
    }
    return m_panels->wifiHelp.data();
}

void TVCMainView::showChatView(bool isRebackLogin, bool isOnlyShow, bool isOnlyInit)
{
    if (isRebackLogin && !g_chatCreated)
        return;
    if (g_chatCreated && !m_panels->chat) {
        tvc_info(false, "TVCChat", __FILE__, __LINE__, 0, "Show chat with parameter dialog is null");
        return;
    }
    if (!g_chatCreated) {
        auto *chat = new TVCChatDialog(nullptr, TVCDpiHelper());
        g_chatCreated = true;
        chat->setObjectName(QStringLiteral("TVCChatDialog"));
        m_panels->chat = chat;
        // The main window's chat menu text follows, once it has the slot.
        if (TVCMainWindow *main = TVCMainWindow::Get();
            main && main->metaObject()->indexOfSlot("onUpdateChatActionText(bool)") >= 0)
            connect(chat, SIGNAL(chatShowOrHide(bool)), main, SLOT(onUpdateChatActionText(bool)));
        connect(chat, &TVCDialogView::visibleSignal, this, [this](bool shown) {
            setSidebarButtonShowMode(kChatFeature, shown);
            keepShowMode(kChatFeature, shown);
        });
    }
    TVCChatDialog *chat = m_panels->chat;
    tvc_info(false, "TVCChat", __FILE__, __LINE__, 4,
             "Show chat with parameter \n\tisOnlyShow:%s, \n\tisOnlyInit:%s, \n\tisHiddenNow:%s, \n\tisRebackLogin:%s",
             boolText(isOnlyShow), boolText(isOnlyInit), boolText(chat->isHidden()), boolText(isRebackLogin));
    if (isOnlyInit)
        return;
    if (isRebackLogin || !chat->isHidden())
        chat->hide();
    else
        chat->show();
}

void TVCMainView::destroyChatView()
{
    if (m_panels && m_panels->chat) {
        m_panels->chat->disconnect();
        delete m_panels->chat.data();
    }
}

void TVCMainView::on_chat_clicked()
{
    tvc_ui_step(false, "main/main-frame", "TVCMainView SideBar Chat Button", "Click", __FILE__, __LINE__);
    showChatView(false, true, false);
}

void TVCMainView::wifiHelperclicked()
{
    setWifiHelperVisible(!(m_panels->wifiHelp && m_panels->wifiHelp->isVisible()));
}

void TVCMainView::setWifiHelperVisible(bool visible)
{
    // Hiding a help that was never made makes nothing.
    if (!visible && !m_panels->wifiHelp)
        return;
    wifiHelpView()->setVisible(visible);
}

void TVCMainView::on_mobile_connected(QString mobileName)
{
    tvc_send_action_event(ActionEvent(QStringLiteral("button"), QStringLiteral("talvoMobile2"),
                                      QStringLiteral("confirmed"), mobileName));
}

void TVCMainView::on_mobile_disconnect()
{
    showMobileNotice(g_disconnectNoticeOpen, "TavloMobile.device_disconnected", 1);
}

void TVCMainView::on_mobile_lost()
{
    showMobileNotice(g_lostNoticeOpen, "TavloMobile.device_lost", 3);
}

void TVCMainView::showMobileNotice(bool &reentered, const char *textKey, int toastType)
{
    if (reentered)
        return;
    reentered = true;
    const QString text = TVCApplication::LocaleText(textKey);
    // During a broadcast a toast, so its user is not blocked by a modal warning.
    if (tvc::frame::isStreaming()) {
        toastMessage(toastType, text); // the main view's own toast, which tvc_toast_message also shows
    } else {
        if (g_phoneNotice)
            g_phoneNotice->done(QDialogButtonBox::Ok);
        TVCAlertView alert(this, TVCAlertView::Warning, TVCApplication::LocaleText("Alert.Title"), text, QString(),
                           QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        g_phoneNotice = &alert;
        alert.exec();
    }
    reentered = false;
}
