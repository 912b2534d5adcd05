#pragma once
// The studio's frameless main frame: its own title bar (menu button, logo, minimise, maximise and
// close), the channels area, the content area that holds the main window, the status bar and the
// side bar; it keeps the window's geometry and states and turns a close into the close callback.

#include "TVCToplevelView.h"

#include <QFrame>
#include <QMetaObject>
#include <QSize>

#include <functional>

// ---- side bar, toasts and panels
#include "frontkit-sidebar.h"

#include <QList>

#include <map>

class QCloseEvent;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TVCLivingMsgView;
class TVCLogo;
class TVCBasicStatusBar;
class TVCToastButton;
class TVCToastMsgPopup;

// ---- side bar, toasts and panels
class QIcon;
class TVCChatDialog;
class TVCSideBar;
class TVCUSBWiFiHelpView;

class TVCMainView : public TVCToplevelView<QFrame> {
    Q_OBJECT
    Q_PROPERTY(int captionHeight READ getCaptionHeight WRITE setCaptionHeight)
    Q_PROPERTY(int captionButtonSize READ getCaptionButtonSize WRITE setCaptionButtonSize)
    Q_PROPERTY(int captionButtonMargin READ getCaptionButtonMargin WRITE setCaptionButtonMargin)
    Q_PROPERTY(int logoMarginLeft READ getLogoMarginLeft WRITE setLogoMarginLeft)
    Q_PROPERTY(int menuButtonMarginLeft READ getMenuButtonMarginLeft WRITE setMenuButtonMarginLeft)
    Q_PROPERTY(QSize menuButtonSize READ getMenuButtonSize WRITE setMenuButtonSize)
    Q_PROPERTY(int closeButtonMarginRight READ getCloseButtonMarginRight WRITE setCloseButtonMarginRight)
    Q_PROPERTY(int rightAreaWidth READ getRightAreaWidth WRITE setRightAreaWidth)
    Q_PROPERTY(int bottomAreaHeight READ getBottomAreaHeight WRITE setBottomAreaHeight)
    Q_PROPERTY(int channelsAreaHeight READ getChannelsAreaHeight WRITE setChannelsAreaHeight)
    Q_PROPERTY(bool maxState READ getMaxState)
    Q_PROPERTY(bool fullScreenState READ getFullScreenState)

    using Base = TVCToplevelView<QFrame>;

public:
    explicit TVCMainView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCMainView() override;

    // The areas other parts fill: the main window goes into content(), the channel cards into
    // channelsArea(), the side bar into rightArea().
    QWidget *content() const { return m_content; }
    QFrame *channelsArea() const { return m_channelsArea; }
    QFrame *rightArea() const { return m_rightArea; }
    QPushButton *menuButton() const { return m_menuButton; }
    // The side bar's settings button.
    QPushButton *settingsButton() const;
    TVCBasicStatusBar *statusBar() const { return m_statusBar; }
    TVCLogo *logo() const { return m_logo; }

    // The function the frame calls from its close event; it may ignore the event.
    void setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback);
    // Closes the frame once: while the main-window-closing flag is set (a close step is running)
    // it returns true and does nothing; otherwise it sets the flag and closes the widget.
    bool close();
    // Whether the frame has been shown at least once.
    bool wasShown() const { return m_showCount > 0; }
    void showUpdateBadge(bool show);
    // The checked state of the side bar's studio-mode button (the studio-mode switch sets it).
    void setStudioModeChecked(bool checked);

    int getCaptionHeight() const { return m_captionHeight; }
    void setCaptionHeight(int height);
    int getCaptionButtonSize() const { return m_captionButtonSize; }
    void setCaptionButtonSize(int size);
    int getCaptionButtonMargin() const { return m_captionButtonMargin; }
    void setCaptionButtonMargin(int margin);
    int getLogoMarginLeft() const { return m_logoMarginLeft; }
    void setLogoMarginLeft(int margin) { m_logoMarginLeft = margin; }
    int getMenuButtonMarginLeft() const { return m_menuButtonMarginLeft; }
    void setMenuButtonMarginLeft(int margin);
    QSize getMenuButtonSize() const { return m_menuButtonSize; }
    void setMenuButtonSize(const QSize &size);
    int getCloseButtonMarginRight() const { return m_closeButtonMarginRight; }
    void setCloseButtonMarginRight(int margin);
    int getRightAreaWidth() const { return m_rightAreaWidth; }
    void setRightAreaWidth(int width);
    int getBottomAreaHeight() const { return m_bottomAreaHeight; }
    void setBottomAreaHeight(int height);
    int getChannelsAreaHeight() const { return m_channelsAreaHeight; }
    void setChannelsAreaHeight(int height);

    TVCLivingMsgView *livingMsgView() const { return m_livingMsgView; }
    TVCToastMsgPopup *toastPopup() const { return m_toastPopup; }

public slots:
    void on_menu_clicked();
    void updateAppView();
    // The logo (the update check) is enabled only while no output is active.
    void updateTipsEnableChanged();
    // The settings control and the logo are enabled only while no output of the main window is
    // active.
    void OnOutputStateChanged();

signals:
    void popupSettingView(const QString &tab, const QString &group);
    void studioModeChanged();
    void isshowSignal(bool isShow);
    void beginResizeSignal() override;
    void endResizeSignal() override;
    void maxFullScreenStateChanged(bool isMaxState, bool isFullScreenState);
    void BeautySourceDownloadFinished();
    void visibleSignal(bool visible) override;
    void virtualButtonClicked();
    void sideBarButtonClicked(int id);
    void scrollValueChanged(int value);
    void mainViewUIChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    QRect titleBarRect() const override;
    bool canMaximized() const override { return true; }
    bool canFullScreen() const override { return true; }
    void flushMaxFullScreenStateStyle() override;
    void onMaxFullScreenStateChanged() override;
    void onSaveNormalGeometry() override;

private:
    void buildTitleBar();
    void buildBody();
    void restoreOntoScreen();

    // The form.
    QVBoxLayout *m_frameLayout = nullptr;
    QFrame *m_titleBar = nullptr;
    QLayout *m_titleBarLayout = nullptr;
    QLayout *m_titleButtonLayout = nullptr;
    QPushButton *m_menuButton = nullptr;
    TVCLogo *m_logo = nullptr;
    QLabel *m_devLabel = nullptr;
    QToolButton *m_minButton = nullptr;
    QToolButton *m_maxResButton = nullptr;
    QToolButton *m_closeButton = nullptr;
    QFrame *m_body = nullptr;
    QFrame *m_channelsArea = nullptr;
    QFrame *m_content = nullptr;
    QFrame *m_rightArea = nullptr;
    TVCBasicStatusBar *m_statusBar = nullptr;

    int m_captionHeight = 0;
    int m_captionButtonSize = 0;
    int m_captionButtonMargin = 0;
    int m_logoMarginLeft = 8;
    int m_menuButtonMarginLeft = 16;
    QSize m_menuButtonSize = QSize(34, 26);
    int m_closeButtonMarginRight = 8;
    int m_rightAreaWidth = 30;
    int m_bottomAreaHeight = 30;
    int m_channelsAreaHeight = 70;

    std::function<void(QCloseEvent *)> m_closeCallback;
    int m_showCount = 0;
    QMetaObject::Connection m_livePrepareConnection;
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
    // A feature's "showMode" in the global configuration (read back at the next start); kept
    // as it is while the program ends.
    static void keepShowMode(int id, bool shown);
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
