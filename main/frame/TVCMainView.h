#pragma once
// The studio's frameless main frame: a title bar with the menu button, the content area that
// holds the main window, and the status bar.

#include "TVCToplevelView.h"

#include <functional>

// ---- side bar, toasts and panels
#include "frontkit-sidebar.h"

#include <QList>

#include <map>

class QCloseEvent;
class QPushButton;
class TVCLivingMsgView;
class TVCStatusBar;
class TVCToastButton;
class TVCToastMsgPopup;
// ---- side bar, toasts and panels
class QIcon;
class TVCChatDialog;
class TVCSideBar;
class TVCUSBWiFiHelpView;

class TVCMainView : public TVCToplevelView<QWidget> {
    Q_OBJECT

public:
    explicit TVCMainView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCMainView() override;

    QWidget *content() const { return m_content; }
    QPushButton *menuButton() const { return m_menuButton; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    TVCStatusBar *statusBar() const { return m_statusBar; }

    // The function the frame calls from its close event; it may ignore the event.
    void setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback);

    using QWidget::close;
    // Closes the view once: does nothing when the main-window-closing flag is already set.
    static void close(TVCMainView *view);

    TVCLivingMsgView *livingMsgView() const { return m_livingMsgView; }
    TVCToastMsgPopup *toastPopup() const { return m_toastPopup; }

public slots:
    // The settings control is enabled only while no output of the main window is active.
    void OnOutputStateChanged();

signals:
    void popupSettingView(const QString &tab, const QString &group);
    void sideBarButtonClicked(int id);
    void isshowSignal(bool isShow);
    void maxFullScreenStateChanged(bool isMaxState, bool isFullScreenState);
    void studioModeChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void visibleSignal(bool visible) override;
    QRect titleBarRect() const override;
    bool canMaximized() const override { return true; }
    bool canFullScreen() const override { return false; }
    void beginResizeSignal() override {}
    void endResizeSignal() override {}
    void flushMaxFullScreenStateStyle() override {}
    void onMaxFullScreenStateChanged() override;

private:
    QWidget *m_titleBar = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_menuButton = nullptr;
    QPushButton *m_settingsButton = nullptr;
    TVCStatusBar *m_statusBar = nullptr;
    std::function<void(QCloseEvent *)> m_closeCallback;
    bool m_firstShown = false;
    TVCLivingMsgView *m_livingMsgView = nullptr;
    TVCToastMsgPopup *m_toastPopup = nullptr;

    // ---- side bar, toasts and panels (TVCMainView_SideBar.cpp, TVCMainView_Toasts.cpp,
    // TVCMainView_Panels.cpp)
public:
    // Fills the right area with the side bar and creates the panels; the constructor calls it.
    void initSideBar();
    TVCSideBar *sideBar() const { return m_sideBar; }
    TVCToastButton *alertButton() const;

    void setSidebarButtonShowMode(int id, bool showMode);
    void clickSidebarButton(int id, bool show);
    QList<SideBarItemInfo> getSidebarButtonIds() const;
    void setSidebarButtonToolTip(int id, const QString &toolTip);
    void blockSidebarButtonSignals(int id, bool block);
    bool isSidebarButtonVisible(int id) const;
    void setUserButtonIcon(const QIcon &icon);
    void setResolutionButtonChecked(bool checked);

    // A toast: logged, kept (two in one millisecond both), counted in the alert badge, shown
    // in the popup and added to the live message list. The message is plain text.
    void toastMessage(int type, const QString &message);
    // The same, with every url in the message a link named replaceText in the list and
    // replaceText in its place in the popup.
    void toastMessageWithLink(int type, const QString &message, const QString &url, const QString &replaceText);
    void toastClear();
    int getToastCount() const { return static_cast<int>(m_toastMessages.size()); }
    void setLivingMsgViewVisible(bool visible);

    void setWifiHelperVisible(bool visible);
    TVCChatDialog *chatDialog() const;
    TVCUSBWiFiHelpView *wifiHelpView() const;

public slots:
    void on_alert_clicked();
    void on_chat_clicked();
    void showChatView(bool isRebackLogin = false, bool isOnlyShow = false, bool isOnlyInit = false);
    void destroyChatView();
    void wifiHelperclicked();
    void on_mobile_connected(QString mobileName);
    void on_mobile_disconnect();
    void on_mobile_lost();
    void showResolutionTips(QString platform);
    void showVirtualCameraTips(QString tips = QString());
    void showResolutionGuidePage(bool visible = true);
    QWidget *createSidebarTipFrame(QString txt, QWidget *aliginWidget, bool isAutoColose = true,
                                   QString objectName = QStringLiteral("ResolutionTipsLabel"));

private:
    void initPanels();
    // The popup at the content area's top-right corner.
    void placeToastPopup();
    // kept goes into the store, listHtml into the live message list, popupHtml into the popup.
    void addToast(int type, const QString &kept, const QString &listHtml, const QString &popupHtml);
    void showMobileNotice(bool &reentered, const char *textKey, int toastType);

    // Owns the top-level panels, so they go with the frame; defined with the panels.
    struct PanelKeeper;
    TVCSideBar *m_sideBar = nullptr;
    PanelKeeper *m_panels = nullptr;
    // Time of each toast in ms since 1970; kept until toastClear.
    std::multimap<qint64, QString> m_toastMessages;
};
