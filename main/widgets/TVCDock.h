#pragma once
// The dock of every panel: a themed title bar with tool buttons and a "more" menu, a content
// frame with margins, hide on close, DPI-following floating geometry, and one begin/end pair of
// signals per interactive resize.

#include "TVCDpiHelper.h"
#include "TVCToplevelView.h"

#include <QDockWidget>
#include <QFrame>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <memory>

class QAction;
class QCloseEvent;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QToolButton;
class TVCDockTitlePopupMenu;
class TVCPopupMenu;
class TVCWidgetResizeHandler;

class TVCDock : public TVCWidgetDpiAdapterHelper<QDockWidget> {
    Q_OBJECT
    Q_PROPERTY(bool moving READ isMoving WRITE setMoving)
    Q_PROPERTY(bool movingAndFloating READ isMovingAndFloating)
    Q_PROPERTY(int contentMarginLeft READ getContentMarginLeft WRITE setContentMarginLeft)
    Q_PROPERTY(int contentMarginTop READ getContentMarginTop WRITE setContentMarginTop)
    Q_PROPERTY(int contentMarginRight READ getContentMarginRight WRITE setContentMarginRight)
    Q_PROPERTY(int contentMarginBottom READ getContentMarginBottom WRITE setContentMarginBottom)

    using Helper = TVCWidgetDpiAdapterHelper<QDockWidget>;

public:
    explicit TVCDock(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCDock() override;

    class TVCDockTitle *titleWidget() const { return title; }
    // The panel goes into the content frame; the base class keeps holding the frame.
    void setWidget(QWidget *widget);
    QWidget *getHostedWidget() const { return hostedWidget; }
    QFrame *getContent() const { return content; }

    bool isMoving() const { return moving; }
    void setMoving(bool value);
    bool isMovingAndFloating() const { return moving && isFloating(); }

    int getContentMarginLeft() const { return contentMarginLeft; }
    int getContentMarginTop() const { return contentMarginTop; }
    int getContentMarginRight() const { return contentMarginRight; }
    int getContentMarginBottom() const { return contentMarginBottom; }
    void setContentMarginLeft(int value);
    void setContentMarginTop(int value);
    void setContentMarginRight(int value);
    void setContentMarginBottom(int value);

    // Set by the owner right before it docks or floats the dock: the DPI notifications the move
    // causes then keep the suggested geometry; the flag drops 500 ms after the last one.
    void setStateChanging(bool value) { stateChanging = value; }
    bool isStateChanging() const { return stateChanging; }

signals:
    void beginResizeSignal();
    void endResizeSignal();
    void initResizeHandlerProxySignal(QObject *child);
    void visibleSignal(bool visible) override;
    void doubleClicked();

public slots:
    void beginResizeSlot();
    void endResizeSlot();
    void delayReleaseState();

protected:
    using TVCWidgetDpiAdapter::onDpiChanged;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    QRect onDpiChanged(double dpi, double oldDpi, const QRect &suggested, bool firstShow) override;
    void onScreenAvailableGeometryChanged(const QRect &available) override;

private:
    friend class TVCWidgetResizeHandler;

    void updateContentMargins();
    void repolish();

    class TVCDockTitle *title = nullptr;
    bool moving = false;
    int contentMarginLeft = 0;
    int contentMarginTop = 0;
    int contentMarginRight = 0;
    int contentMarginBottom = 0;
    QFrame *content = nullptr;
    QHBoxLayout *contentLayout = nullptr;
    QWidget *hostedWidget = nullptr;
    TVCWidgetResizeHandler *resizeHandler = nullptr;
    QRect floatingGeometry;
    std::shared_ptr<QTimer> releaseTimer;
    bool stateChanging = false;
    // A DPI pass ran in this turn of the event loop: a show right after it needs no other.
    bool passedThisTurn = false;
};

class TVCDockTitle : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int captionHeight READ getCaptionHeight WRITE setCaptionHeight)
    Q_PROPERTY(int marginLeft READ getMarginLeft WRITE setMarginLeft)
    Q_PROPERTY(int marginRight READ getMarginRight WRITE setMarginRight)
    Q_PROPERTY(int contentSpacing READ getContentSpacing WRITE setContentSpacing)

public:
    explicit TVCDockTitle(QDockWidget *dock);
    ~TVCDockTitle() override;

    // One tool button per action, appended after the buttons of earlier calls.
    void setButtonActions(QList<QAction *> actions);
    QList<QAction *> buttonActions() const { return m_buttonActions; }
    void setAdvButtonActions(QList<QAction *> actions);
    // The title does not own the menu; a null menu leaves the "more" button as it is.
    void setAdvButtonMenu(TVCPopupMenu *menu);
    void setAdvButtonMenu(QMenu *menu);
    QToolButton *advButton() const { return m_advButton; }
    QLabel *getTitleLabel() const { return titleLabel; }

    int getCaptionHeight() const { return captionHeight; }
    void setCaptionHeight(int value);
    int getMarginLeft() const { return marginLeft; }
    void setMarginLeft(int value);
    int getMarginRight() const { return marginRight; }
    void setMarginRight(int value);
    int getContentSpacing() const { return contentSpacing; }
    void setContentSpacing(int value);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setElidedTitle(int width, const QString &text);
    void updateMargins();
    void replaceAdvMenu(std::unique_ptr<TVCDockTitlePopupMenu> menu);

    QDockWidget *dock = nullptr;
    int captionHeight = 0;
    int marginLeft = 0;
    int marginRight = 0;
    int contentSpacing = 10;
    QLabel *titleLabel = nullptr;
    QList<QToolButton *> buttons;
    QList<QAction *> m_buttonActions;
    QToolButton *m_advButton = nullptr;
    std::unique_ptr<TVCDockTitlePopupMenu> advMenu;
    QHBoxLayout *buttonsLayout = nullptr;
    QHBoxLayout *mainLayout = nullptr;
};

// Wraps the framework's resize handler of a floating dock: every event still goes to it, and an
// edge drag that changes the dock's size becomes one begin and one end signal of the dock.
class TVCWidgetResizeHandler : public QObject {
    Q_OBJECT

public:
    TVCWidgetResizeHandler(QWidget *dock, QObject *qtHandler);

    bool isResizing() const { return resizing; }
    bool isMoving() const { return moving; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endResize();

    QWidget *widget = nullptr;
    QObject *qtHandler = nullptr;
    bool resizing = false;
    bool moving = false;
    bool resizeSignalled = false;
    QSize pressSize;
    QPoint lastGlobalPos;
    QTimer endTimer;
};
