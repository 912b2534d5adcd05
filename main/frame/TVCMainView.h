#pragma once
// The studio's frameless main frame: its own title bar (menu button, logo, minimise, maximise and
// close), the channels area, the content area that holds the main window, the status bar and the
// side bar; it keeps the window's geometry and states and turns a close into the close callback.

#include "TVCToplevelView.h"

#include <QFrame>
#include <QMetaObject>
#include <QSize>

#include <functional>

class QCloseEvent;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TVCLivingMsgView;
class TVCLogo;
class TVCStatusBar;
class TVCToastButton;
class TVCToastMsgPopup;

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
    QPushButton *settingsButton() const { return m_settingsButton; }
    TVCStatusBar *statusBar() const { return m_statusBar; }
    TVCLogo *logo() const { return m_logo; }

    // The function the frame calls from its close event; it may ignore the event.
    void setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback);
    // Closes the frame once: while the main-window-closing flag is set (a close step is running)
    // it returns true and does nothing; otherwise it sets the flag and closes the widget.
    bool close();
    // Whether the frame has been shown at least once.
    bool wasShown() const { return m_showCount > 0; }
    void showUpdateBadge(bool show);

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

    // Messages: each one counts in the alert badge, shows in the toast and joins the history.
    // The text is plain; when url is given, the history shows it as a link named urlText and
    // the toast shows urlText in its place.
    void addToastMessage(int type, const QString &text, const QString &url = QString(),
                         const QString &urlText = QString());
    void clearToastMessages();
    int toastMessageCount() const { return m_toastCount; }
    TVCLivingMsgView *livingMsgView() const { return m_livingMsgView; }
    TVCToastButton *alertButton() const { return m_alertButton; }
    TVCToastMsgPopup *toastPopup() const { return m_toastPopup; }

    void setLivingMsgViewVisible(bool visible);
    void setSidebarButtonShowMode(int featureId, bool showMode);

public slots:
    void on_menu_clicked();
    void updateAppView();
    // The logo (the update check) is enabled only while no output is active.
    void updateTipsEnableChanged();
    void on_alert_clicked();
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
    // The side bar's buttons in rightArea().
    void buildSideBar();
    void placeToastPopup();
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
    QPushButton *m_settingsButton = nullptr;
    TVCStatusBar *m_statusBar = nullptr;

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
    TVCToastButton *m_alertButton = nullptr;
    TVCToastMsgPopup *m_toastPopup = nullptr;
    int m_toastCount = 0;
};
