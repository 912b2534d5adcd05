#include "TVCMainView.h"

#include "KeyboardState.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBlockDump.h"
#include "LoginUserInfo.h"
#include "TVCLivingMsgView.h"
#include "TVCSideBar.h"
#include "TVCThemeManager.h"
#include "TVCLogo.h"
#include "TVCPlatformApi.h"
#include "TVCBasicStatusBar.h"
#include "TVCToastMsgPopup.h"
#include "app-state.h"
#include "frontkit.h"
#include "log-setup.h"
#include "startup-state.h"

#include <QCloseEvent>
#include <QPointer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qpa/qplatformnativeinterface.h>

#include <util/config-file.h>
#include <util/platform.h>

#include <chrono>
#include <string>

// After Qt: Xlib's macros would clash with Qt's names.
#include <X11/keysym.h>

namespace {

const char *kFrameModule = "main/main-frame";
const char *kCloseModule = "main/scene";

// The side-bar feature number of the alert button.
constexpr int kAlertFeature = 4;

config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// Whether Alt and F4 are held on the X server right now (the window system's close shortcut).
bool altF4HeldDown()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    void *display = native ? native->nativeResourceForIntegration("display") : nullptr;
    return tvc::platform::keysHeldDown(display, {{XK_Alt_L, XK_Alt_R}, {XK_F4}});
}

QToolButton *captionButton(QWidget *parent, const char *name, const QString &glyph)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::ArrowCursor);
    button->setText(glyph);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

TVCMainView::TVCMainView(QWidget *parent, TVCDpiHelper dpiHelper)
    : Base(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("TVCMainView"));
    setWindowTitle(QStringLiteral("Talvo Cast"));
    dpiHelper.setMinimumSize(this, QSize(870, 633));
    dpiHelper.setInitSize(this, QSize(1310, 817));
    // The menus' sheet, which every menu opened in the frame inherits (context menus, the mixer's,
    // the docks'): without it a hovered row is not marked across its width.
    dpiHelper.setCss(this, {TVCThemeManager::QMenu});

    m_frameLayout = new QVBoxLayout(this);
    m_frameLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->setSpacing(0);
    buildTitleBar();
    auto *hline = new QWidget(this);
    hline->setObjectName(QStringLiteral("hline"));
    m_frameLayout->addWidget(hline);
    buildBody();

    // The resize cursor and the border hit test need the moves over every area.
    setMouseTracking(true);
    for (QWidget *w : {static_cast<QWidget *>(m_titleBar), static_cast<QWidget *>(m_body),
                       static_cast<QWidget *>(m_content), static_cast<QWidget *>(m_rightArea),
                       static_cast<QWidget *>(m_statusBar), static_cast<QWidget *>(m_channelsArea),
                       static_cast<QWidget *>(m_devLabel)})
        w->setMouseTracking(true);
    m_channelsArea->installEventFilter(this);
    m_content->installEventFilter(this);
    installEventFilter(this);

    // The chrome's sizes follow the style until the theme's style sheet writes them.
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    setCaptionButtonSize(caption);
    setCaptionHeight(caption);
    setMenuButtonSize(m_menuButtonSize);
    setMenuButtonMarginLeft(m_menuButtonMarginLeft);
    setCloseButtonMarginRight(m_closeButtonMarginRight);
    setRightAreaWidth(m_rightAreaWidth);
    setBottomAreaHeight(m_bottomAreaHeight);
    setChannelsAreaHeight(m_channelsAreaHeight);

    m_closeCallback = [](QCloseEvent *event) { event->accept(); };

    m_toastPopup = new TVCToastMsgPopup(this);
    m_toastPopup->hide();
    m_livingMsgView = new TVCLivingMsgView(nullptr, dpiHelper);
    connect(m_livingMsgView, &TVCDialogView::visibleSignal, this,
            [this](bool visible) { setSidebarButtonShowMode(kAlertFeature, visible); });
    initSideBar(); // ---- side bar, toasts and panels

    connect(m_minButton, &QToolButton::clicked, this, [this]() {
        TVC_UI_STEP(kFrameModule, "Main Frame Title Bar's Minimized Button", "Click");
        showMinimized();
    });
    connect(m_maxResButton, &QToolButton::clicked, this, [this]() {
        TVC_UI_STEP(kFrameModule, "Main Frame Title Bar's Maximized Button", "Click");
        if (getMaxState() || getFullScreenState())
            showNormal();
        else
            showMaximized();
    });
    connect(m_closeButton, &QToolButton::clicked, this, [this]() {
        TVC_UI_STEP(kFrameModule, "Main Frame Title Bar's Close Button", "Click");
        close();
    });
    connect(m_menuButton, &QPushButton::clicked, this, &TVCMainView::on_menu_clicked);
    connect(m_logo, &QPushButton::clicked, this, &TVCMainView::updateAppView);
    m_livePrepareConnection =
        connect(TVCPlatformApi::instance(), &TVCPlatformApi::enterLivePrepareState, this, [this](bool entered) {
            if (!tvc_get_app_exiting())
                if (QPushButton *settings = settingsButton())
                    settings->setEnabled(!entered);
        });

    setAttribute(Qt::WA_AlwaysShowToolTips);
}

TVCMainView::~TVCMainView()
{
    TVC_INFO(kCloseModule, "TVCMainView::~TVCMainView");
    tvc_set_main_window_destroyed(true);
    // The window it holds goes first, while the frame is whole: its tear-down runs posted events,
    // the frame's queued button updates among them, which must not meet deleted buttons.
    if (m_content) {
        for (QPointer<QWidget> child : m_content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child.data();
    }
    delete m_livingMsgView;
    disconnect(m_livePrepareConnection);
}

void TVCMainView::buildTitleBar()
{
    m_titleBar = new QFrame(this);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setFrameShape(QFrame::StyledPanel);
    m_titleBar->setFrameShadow(QFrame::Raised);
    auto *layout = new QHBoxLayout(m_titleBar);
    layout->setObjectName(QStringLiteral("titleBarLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_titleBarLayout = layout;

    m_menuButton = new QPushButton(m_titleBar);
    m_menuButton->setObjectName(QStringLiteral("menu"));
    m_menuButton->setCursor(Qt::ArrowCursor);
    m_menuButton->setText(QStringLiteral("\u2630"));
    layout->addWidget(m_menuButton);
    layout->addSpacing(14);
    m_logo = new TVCLogo(m_titleBar);
    m_logo->setObjectName(QStringLiteral("logo_update"));
    // The update mark waits for the main window's first update check.
    m_logo->setUpdateTipVisible(false);
    layout->addWidget(m_logo);
    m_devLabel = new QLabel(tvc_is_dev_server() ? QStringLiteral("(Dev)") : QString(), m_titleBar);
    m_devLabel->setObjectName(QStringLiteral("devLabel"));
    layout->addWidget(m_devLabel);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("titleButtonLayout"));
    m_titleButtonLayout = buttons;
    m_minButton = captionButton(m_titleBar, "min", QStringLiteral("\u2013"));
    m_maxResButton = captionButton(m_titleBar, "maxres", QStringLiteral("\u25a1"));
    m_closeButton = captionButton(m_titleBar, "close", QStringLiteral("\u2715"));
    buttons->addWidget(m_minButton);
    buttons->addWidget(m_maxResButton);
    buttons->addWidget(m_closeButton);
    layout->addLayout(buttons);
    m_frameLayout->addWidget(m_titleBar);
}

void TVCMainView::buildBody()
{
    m_body = new QFrame(this);
    m_body->setObjectName(QStringLiteral("body"));
    m_body->setFrameShape(QFrame::NoFrame);
    auto *bodyLayout = new QHBoxLayout(m_body);
    bodyLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    auto *column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    column->setSpacing(0);
    m_channelsArea = new QFrame(m_body);
    m_channelsArea->setObjectName(QStringLiteral("channelsArea"));
    m_content = new QFrame(m_body);
    m_content->setObjectName(QStringLiteral("content"));
    column->addWidget(m_channelsArea);
    column->addWidget(m_content, 1);
    // The status bar is the body's bottom area.
    m_statusBar = new TVCBasicStatusBar(m_body);
    column->addWidget(m_statusBar);
    bodyLayout->addLayout(column, 1);

    m_rightArea = new QFrame(m_body);
    m_rightArea->setObjectName(QStringLiteral("rightArea"));
    m_rightArea->setFrameShape(QFrame::StyledPanel);
    m_rightArea->setFrameShadow(QFrame::Plain);
    bodyLayout->addWidget(m_rightArea);
    m_frameLayout->addWidget(m_body, 1);
}

// ---- the chrome's sizes (written by the theme's style sheet)

void TVCMainView::setCaptionHeight(int height)
{
    m_titleBar->setFixedHeight(height);
    m_captionHeight = height - TVCDpiHelper::calculate(this, 1);
}

void TVCMainView::setCaptionButtonSize(int size)
{
    m_captionButtonSize = size;
    for (QToolButton *button : {m_minButton, m_maxResButton, m_closeButton})
        button->setFixedSize(size, size);
}

void TVCMainView::setCaptionButtonMargin(int margin)
{
    m_captionButtonMargin = margin;
    m_titleButtonLayout->setSpacing(margin);
}

void TVCMainView::setMenuButtonMarginLeft(int margin)
{
    m_menuButtonMarginLeft = margin;
    QMargins margins = m_titleBarLayout->contentsMargins();
    margins.setLeft(margin);
    m_titleBarLayout->setContentsMargins(margins);
}

void TVCMainView::setMenuButtonSize(const QSize &size)
{
    m_menuButtonSize = size;
    m_menuButton->setFixedSize(size);
}

void TVCMainView::setCloseButtonMarginRight(int margin)
{
    m_closeButtonMarginRight = margin;
    QMargins margins = m_titleBarLayout->contentsMargins();
    margins.setRight(margin);
    m_titleBarLayout->setContentsMargins(margins);
}

void TVCMainView::setRightAreaWidth(int width)
{
    m_rightAreaWidth = width;
    m_rightArea->setFixedWidth(width);
}

void TVCMainView::setBottomAreaHeight(int height)
{
    m_bottomAreaHeight = height;
    m_statusBar->setFixedHeight(height);
}

void TVCMainView::setChannelsAreaHeight(int height)
{
    m_channelsAreaHeight = height;
    m_channelsArea->setFixedHeight(height);
}

// ---- toasts and the alert list

void TVCMainView::on_menu_clicked()
{
    TVC_UI_STEP(kFrameModule, "TVCMainView SideBar Menu Button", "Click");
}

void TVCMainView::updateAppView()
{
    TVC_UI_STEP("main/main-menu", "Left Corner Logo Check Update", "Click");
    // ---- the main window's check and its views
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->logoCheckUpdate();
}

void TVCMainView::updateTipsEnableChanged()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    m_logo->setEnabled(!main || !main->IsOutputActive());
}

void TVCMainView::OnOutputStateChanged()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (QPushButton *settings = settingsButton())
        settings->setEnabled(!main || !main->IsOutputActive());
    updateTipsEnableChanged();
}

void TVCMainView::setStudioModeChecked(bool checked)
{
    if (QPushButton *studioMode = m_sideBar ? m_sideBar->button("studioMode") : nullptr)
        studioMode->setChecked(checked);
}

QPushButton *TVCMainView::settingsButton() const
{
    return m_sideBar ? m_sideBar->button("settings") : nullptr;
}

void TVCMainView::showUpdateBadge(bool show)
{
    m_logo->setUpdateTipVisible(show);
}

// ---- close, show and hide

void TVCMainView::setCloseEventCallback(const std::function<void(QCloseEvent *)> &callback)
{
    // An empty callback keeps the plain close.
    if (callback)
        m_closeCallback = callback;
}

bool TVCMainView::close()
{
    if (tvc_is_main_window_closing())
        return true;
    tvc_set_main_window_closing(true);
    return QWidget::close();
}

void TVCMainView::closeEvent(QCloseEvent *event)
{
    if (altF4HeldDown())
        TVC_INFO(kCloseModule, "TVCMainView::closeEvent by ALT+F4");
    else
        TVC_INFO(kCloseModule, "TVCMainView::closeEvent");
    tvc_set_main_window_closing(true);
    m_closeCallback(event);
    // A close the callback declined or put off may be asked for again.
    if (!event->isAccepted())
        tvc_set_main_window_closing(false);
}

void TVCMainView::showEvent(QShowEvent *event)
{
    ++m_showCount;
    if (QPushButton *user = m_sideBar ? m_sideBar->button("user") : nullptr) {
        const LoginUserInfo *info = LoginUserInfo::instance();
        user->setToolTip(info->getAuthType() == QLatin1String("email") ? info->getEmail() : info->getNickname());
    }
    if (m_statusBar)
        m_statusBar->StartUploadTimer();
    emit isshowSignal(true);
    Base::showEvent(event);
    TVCBlockDump::Instance()->StartMonitor();
    if (m_showCount == 1) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - startupState().startTime);
        // The resident memory at this point goes with the line: the start-up benchmark reads both.
        const std::string resident = std::to_string(os_get_proc_resident_size() / 1024);
        tvc_logex(false, TVC_LOG_INFO, kFrameModule, __FILE__, __LINE__, {{"residentKiB", resident.c_str()}}, 1,
                  "main view first shown, %lld ms after start", static_cast<long long>(elapsed.count()));
    }
}

void TVCMainView::hideEvent(QHideEvent *event)
{
    emit isshowSignal(false);
    if (config_t *config = globalConfig()) {
        if (!getMaxState() && !getFullScreenState())
            config_set_string(config, "BasicWindow", "geometry", saveGeometry().toBase64().constData());
        config_save(config);
    }
    Base::hideEvent(event);
}

// ---- window state

void TVCMainView::flushMaxFullScreenStateStyle()
{
    tvc_flush_style(m_maxResButton);
}

void TVCMainView::onMaxFullScreenStateChanged()
{
    if (config_t *config = globalConfig()) {
        config_set_bool(config, "BasicWindow", "MaximizedState", getMaxState());
        config_set_bool(config, "BasicWindow", "FullScreenState", getFullScreenState());
        config_save_safe(config, "tmp", nullptr);
    }
    emit maxFullScreenStateChanged(getMaxState(), getFullScreenState());
}

void TVCMainView::onSaveNormalGeometry()
{
    if (config_t *config = globalConfig()) {
        config_set_string(config, "BasicWindow", "geometry", saveGeometry().toBase64().constData());
        config_save_safe(config, "tmp", nullptr);
    }
}

void TVCMainView::restoreOntoScreen()
{
    // The geometry bytes of the normal rectangle place it back on a screen that exists.
    if (!TVCApplication::IsRectOnAnyScreen(geometry()))
        restoreGeometry(saveGeometry());
}

bool TVCMainView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_channelsArea) {
        // The frame's resize cursors do not stay on the channel cards.
        if (event->type() == QEvent::ChildAdded) {
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->setCursor(Qt::ArrowCursor);
        }
    } else if (watched == m_content) {
        // The toast stays at the content's corner.
        if (event->type() == QEvent::Resize && m_toastPopup && m_toastPopup->isVisible()) {
            m_toastPopup->adjustSize();
            placeToastPopup();
        }
    } else if (watched == this) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            restoreOntoScreen();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::DragMove: {
            const bool result = Base::eventFilter(watched, event);
            emit mainViewUIChanged();
            return result;
        }
        default:
            break;
        }
    }
    return Base::eventFilter(watched, event);
}

void TVCMainView::mousePressEvent(QMouseEvent *event)
{
    mousePress(event);
    Base::mousePressEvent(event);
}

void TVCMainView::mouseMoveEvent(QMouseEvent *event)
{
    mouseMove(event);
    Base::mouseMoveEvent(event);
}

void TVCMainView::mouseReleaseEvent(QMouseEvent *event)
{
    mouseRelease(event);
    Base::mouseReleaseEvent(event);
}

void TVCMainView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mouseDbClick(event);
    Base::mouseDoubleClickEvent(event);
}

QRect TVCMainView::titleBarRect() const
{
    return m_titleBar->geometry();
}
