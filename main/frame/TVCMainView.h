#pragma once
// The studio's frameless main frame: a title bar with the menu button, the content area that
// holds the main window, and the status bar.

#include "TVCToplevelView.h"

#include <functional>

class QCloseEvent;
class QPushButton;
class TVCStatusBar;

class TVCMainView : public TVCToplevelView<QWidget> {
    Q_OBJECT

public:
    explicit TVCMainView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCMainView() override;

    QWidget *content() const { return m_content; }
    QPushButton *menuButton() const { return m_menuButton; }
    TVCStatusBar *statusBar() const { return m_statusBar; }

    // The function the frame calls from its close event; it may ignore the event.
    void setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback);

    using QWidget::close;
    // Closes the view once: does nothing when the main-window-closing flag is already set.
    static void close(TVCMainView *view);

signals:
    void popupSettingView(const QString &tab, const QString &group);
    void sideBarButtonClicked(int id);
    void isshowSignal(bool isShow);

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

private:
    QWidget *m_titleBar = nullptr;
    QWidget *m_content = nullptr;
    QPushButton *m_menuButton = nullptr;
    TVCStatusBar *m_statusBar = nullptr;
    std::function<void(QCloseEvent *)> m_closeCallback;
    bool m_firstShown = false;
};
