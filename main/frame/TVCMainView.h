#pragma once
// The studio's frameless main frame: a title bar with the menu button, the content area that
// holds the main window, and the status bar.

#include "TVCToplevelView.h"

#include <functional>

class QCloseEvent;
class QPushButton;
class TVCLivingMsgView;
class TVCBasicStatusBar;
class TVCToastButton;
class TVCToastMsgPopup;

class TVCMainView : public TVCToplevelView<QWidget> {
    Q_OBJECT

public:
    explicit TVCMainView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCMainView() override;

    QWidget *content() const { return m_content; }
    QPushButton *menuButton() const { return m_menuButton; }
    QPushButton *settingsButton() const { return m_settingsButton; }
    TVCBasicStatusBar *statusBar() const { return m_statusBar; }

    // The function the frame calls from its close event; it may ignore the event.
    void setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback);

    using QWidget::close;
    // Closes the view once: does nothing when the main-window-closing flag is already set.
    static void close(TVCMainView *view);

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
    void on_alert_clicked();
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
    TVCBasicStatusBar *m_statusBar = nullptr;
    std::function<void(QCloseEvent *)> m_closeCallback;
    bool m_firstShown = false;
    TVCLivingMsgView *m_livingMsgView = nullptr;
    TVCToastButton *m_alertButton = nullptr;
    TVCToastMsgPopup *m_toastPopup = nullptr;
    int m_toastCount = 0;
};
