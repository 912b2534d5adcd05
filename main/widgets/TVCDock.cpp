/*
 * Builds a QDockWidget with its own title bar, content frame and floating behaviour. Panels sit
 * inside the content frame, and the title reports presses and releases through setMoving, which
 * restyles the dock. While docked, resize signals are relayed from the toplevel view; while
 * floating, TVCWidgetResizeHandler stands in front of Qt's handler and derives them from mouse
 * events. Both floating and mouse releases record floatingGeometry, from which DPI and screen
 * changes place the window again. Closing only hides the dock.
 */
#include "TVCDock.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCPopupMenu.h"
#include "TVCThemeManager.h"
#include "dpi-screens.h"
#include "frontkit.h"

#include <QAction>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QtWidgets/private/qwidgetresizehandler_p.h>

#include <util/config-file.h>

namespace {

// A drag that rests this long counts as finished; the next size change in the same drag then opens
// a new begin/end pair.
constexpr int kResizeEndMs = 200;
constexpr int kReleaseStateMs = 500;

// Sheets of the frontend library's index that style a dock's panels.
const QList<TVCThemeManager::CssIndex> kDockCss = {
    TVCThemeManager::Common,        TVCThemeManager::QGroupBox,    TVCThemeManager::QCheckBox,
    TVCThemeManager::QLineEdit,     TVCThemeManager::QMenu,        TVCThemeManager::QPlainTextEdit,
    TVCThemeManager::QPushButton,   TVCThemeManager::QRadioButton, TVCThemeManager::QScrollBar,
    TVCThemeManager::QSlider,       TVCThemeManager::QSpinBox,     TVCThemeManager::QTableView,
    TVCThemeManager::QTabWidget,    TVCThemeManager::QTextEdit,    TVCThemeManager::QToolButton,
    TVCThemeManager::QComboBox,
};

// Runs on a later turn than the close event, so the dock is already hidden when it opens.
void showDockCloseWarning()
{
    auto *app = TVCApplication::Get();
    if (!app)
        return;
    QWidget *parent = app->GetMainWindow();
    const TVCAlertView::Result result = TVCAlertView::information(
        parent, TVCApplication::LocaleText("DockCloseWarning.Title"), TVCApplication::LocaleText("DockCloseWarning.Text"),
        TVCApplication::LocaleText("DoNotShowAgain"), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
    config_t *config = app->GlobalConfig();
    if (result.isChecked && config) {
        // Stored only when the box is ticked; otherwise the next close of a dock warns again.
        config_set_bool(config, "General", "WarnedAboutClosingDocks", true);
        config_save_safe(config, "tmp", nullptr);
    }
}

// The SIGNAL() macro puts a one-character code in front of the signature, so the lookup skips it
// with signal + 1, while connect() needs the string with its code.
void connectByName(QObject *sender, const char *signal, QObject *receiver, const char *method)
{
    // A view without the signal leaves the dock without that relay; checked first so that the
    // missing signal is not reported as a fault on every dock.
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    if (sender->metaObject()->indexOfSignal(normalized.constData()) < 0)
        return;
    QObject::connect(sender, signal, receiver, method);
}

} // namespace

// What the "more" button opens; the holder does not own the menu.
class TVCDockTitlePopupMenu {
public:
    virtual ~TVCDockTitlePopupMenu() = default;
    virtual void exec(const QPoint &pos) = 0;
};

namespace {

// Over the program's popup menu, whose exec returns when the popup hides, or over a QMenu.
template<typename Menu>
class MenuHolder : public TVCDockTitlePopupMenu {
public:
    explicit MenuHolder(Menu *menu) : menu(menu) {}
    void exec(const QPoint &pos) override
    {
        if (menu)
            menu->exec(pos);
    }

private:
    QPointer<Menu> menu;
};

// The program's popup menu over a list of actions, made when it is first opened: most titles'
// menus are never opened, and each popup costs its making and styling at the start.
class ActionsMenuHolder : public TVCDockTitlePopupMenu {
public:
    ActionsMenuHolder(QWidget *parent, const QList<QAction *> &actions) : parent(parent)
    {
        for (QAction *action : actions)
            this->actions.append(action);
    }
    void exec(const QPoint &pos) override
    {
        // The menu takes the actions still alive at the first opening and is reused afterwards.
        // Should the menu be deleted, the next opening builds a new one, as long as the parent
        // exists.
        if (!menu && parent) {
            menu = new TVCPopupMenu(parent);
            for (const QPointer<QAction> &action : qAsConst(actions)) {
                if (action)
                    menu->addAction(action);
            }
        }
        if (menu)
            menu->exec(pos);
    }

private:
    QPointer<QWidget> parent;
    QList<QPointer<QAction>> actions;
    QPointer<TVCPopupMenu> menu;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// TVCDock

TVCDock::TVCDock(QWidget *parent, TVCDpiHelper dpiHelper) : Helper(parent)
{
    title = new TVCDockTitle(this);
    setTitleBarWidget(title);
    setContextMenuPolicy(Qt::PreventContextMenu);

    content = new QFrame(this);
    content->setObjectName(QStringLiteral("content"));
    // Unshaped, so that the panels' rule for shaped frames (a hairline) does not take it.
    content->setFrameShape(QFrame::NoFrame);
    contentLayout = new QHBoxLayout(content);
    contentLayout->setMargin(0);
    updateContentMargins();
    // Qualified, because TVCDock::setWidget hides the base method and would put the frame inside
    // itself.
    QDockWidget::setWidget(content);

    // The panels' sheets go on the content frame: on the dock they would reach the title bar and
    // the frame too, over the theme's rules for them. Set before anything is polished, at the
    // factor the first show is likely to take, so that the show has no restyle to make.
    dpiHelper.setCss(content, kDockCss);
    dpiHelper.updateCssWithParent(content);

    setCursor(Qt::ArrowCursor);

    // Floating can change which style rules match, hence the repolish. The geometry is read one
    // turn later, after the switch, as the base for DPI scaling.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool topLevel) {
        repolish();
        if (topLevel)
            QMetaObject::invokeMethod(this, [this]() { floatingGeometry = geometry(); },
                                      Qt::QueuedConnection);
    });

    if (QWidget *view = tvc_get_toplevel_view(this)) {
        connectByName(view, SIGNAL(beginResizeSignal()), this, SLOT(beginResizeSlot()));
        connectByName(view, SIGNAL(endResizeSignal()), this, SLOT(endResizeSlot()));
        connectByName(view, SIGNAL(visibleSignal(bool)), this, SIGNAL(visibleSignal(bool)));
    }

    // The queued connection defers the check until the child's constructor has finished, when
    // qobject_cast can see its real type. contains() compares addresses only, so a dead pointer is
    // not dereferenced.
    connect(
        this, &TVCDock::initResizeHandlerProxySignal, this,
        [this](QObject *child) {
            // The child may have gone again since it was added; only a live child is looked at.
            if (resizeHandler || !children().contains(child))
                return;
            if (qobject_cast<QWidgetResizeHandler *>(child))
                resizeHandler = new TVCWidgetResizeHandler(this, child);
        },
        Qt::QueuedConnection);
}

TVCDock::~TVCDock() = default;

// A null widget is ignored. The title is copied once, so later changes to the widget's own title
// do not reach the dock.
void TVCDock::setWidget(QWidget *widget)
{
    if (!widget)
        return;
    setWindowTitle(widget->windowTitle());
    hostedWidget = widget;
    widget->setParent(content);
    contentLayout->addWidget(widget, 0);
}

void TVCDock::setMoving(bool value)
{
    if (moving == value)
        return;
    moving = value;
    repolish();
}

// Qt does not re-evaluate property selectors in a style sheet when the property changes, so the
// dock, its title and its content are each flushed to pick up the new moving or floating state.
void TVCDock::repolish()
{
    tvc_flush_style(this);
    tvc_flush_style(title);
    tvc_flush_style(content);
}

void TVCDock::setContentMarginLeft(int value)
{
    contentMarginLeft = value;
    updateContentMargins();
}

void TVCDock::setContentMarginTop(int value)
{
    contentMarginTop = value;
    updateContentMargins();
}

void TVCDock::setContentMarginRight(int value)
{
    contentMarginRight = value;
    updateContentMargins();
}

void TVCDock::setContentMarginBottom(int value)
{
    contentMarginBottom = value;
    updateContentMargins();
}

void TVCDock::updateContentMargins()
{
    contentLayout->setContentsMargins(contentMarginLeft, contentMarginTop, contentMarginRight,
                                      contentMarginBottom);
}

// A floating dock gets its signals from TVCWidgetResizeHandler, so the view's resize is passed on
// only while docked; otherwise listeners would hear of resizes that do not concern this dock.
void TVCDock::beginResizeSlot()
{
    if (!isFloating())
        emit beginResizeSignal();
}

void TVCDock::endResizeSlot()
{
    if (!isFloating())
        emit endResizeSignal();
}

// Each call starts the wait afresh: calls at 0 ms and 300 ms let stateChanging fall at 800 ms, not
// at 500 ms.
void TVCDock::delayReleaseState()
{
    if (!releaseTimer) {
        // The timer has two owners, the shared_ptr and the parent. The member goes first when the
        // dock is destroyed and takes the timer off the child list, so it is deleted once.
        releaseTimer = std::make_shared<QTimer>(this);
        releaseTimer->setInterval(kReleaseStateMs);
        releaseTimer->setSingleShot(true);
        connect(releaseTimer.get(), &QTimer::timeout, this, [this]() { stateChanging = false; });
    }
    releaseTimer->start();
}

bool TVCDock::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        setMoving(false);
        break;
    case QEvent::Show:
        // A dock shown again gets its rules anew; one shown by the pass of its holder's first
        // show (or a DPI change) in this same turn has them already.
        if (!passedThisTurn)
            TVCDpiHelper::dpiDynamicUpdate(this, true);
        break;
    case QEvent::ChildAdded:
        // The child is still being constructed here: it is looked at one turn later.
        if (!resizeHandler)
            emit initResizeHandlerProxySignal(static_cast<QChildEvent *>(event)->child());
        break;
    default:
        break;
    }
    return Helper::event(event);
}

// The base painting is replaced: a docked dock at rest draws no frame of its own, while a floating
// or dragged one draws the style's dock frame.
void TVCDock::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (!isFloating() && !moving)
        return;
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameDockWidget, &option, &painter, this);
}

// Ignoring the event and hiding by hand keeps the dock and its panel alive, so it can be shown
// again. The warning is queued so that it opens after the hide.
void TVCDock::closeEvent(QCloseEvent *event)
{
    auto *app = TVCApplication::Get();
    config_t *config = app ? app->GlobalConfig() : nullptr;
    if (config && !config_get_bool(config, "General", "WarnedAboutClosingDocks"))
        QMetaObject::invokeMethod(app, "Exec", Qt::QueuedConnection,
                                  Q_ARG(VoidFunc, VoidFunc(showDockCloseWarning)));
    event->ignore();
    hide();
}

// Rescales the remembered floating size by dpi / oldDpi and keeps its position: from 1.0 to 1.5,
// 400 x 300 becomes 600 x 450. The flag set first tells a Show event in the same turn that the
// rules are already applied.
QRect TVCDock::onDpiChanged(double dpi, double oldDpi, const QRect &suggested, bool firstShow)
{
    if (!passedThisTurn) {
        passedThisTurn = true;
        QMetaObject::invokeMethod(this, [this]() { passedThisTurn = false; }, Qt::QueuedConnection);
    }
    // In these cases the suggested geometry stands and the drop of stateChanging is pushed back. A
    // mouse drag must not have the window resized under it, and an old DPI of zero would be a
    // division by zero.
    if (firstShow || stateChanging || !isFloating() || !resizeHandler ||
        resizeHandler->isResizing() || resizeHandler->isMoving() || oldDpi <= 0.0) {
        delayReleaseState();
        return suggested;
    }
    const QSize size(qRound(floatingGeometry.width() * dpi / oldDpi),
                     qRound(floatingGeometry.height() * dpi / oldDpi));
    floatingGeometry.setSize(size);
    normalShow(this, floatingGeometry);
    return floatingGeometry;
}

void TVCDock::onScreenAvailableGeometryChanged(const QRect &available)
{
    normalShow(this, available, floatingGeometry);
}

// ---------------------------------------------------------------------------------------------
// TVCDockTitle

TVCDockTitle::TVCDockTitle(QDockWidget *dock) : QFrame(dock), dock(dock)
{
    captionHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);

    titleLabel = new QLabel(dock->windowTitle(), this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    titleLabel->installEventFilter(this);

    m_advButton = new QToolButton(this);
    m_advButton->setObjectName(QStringLiteral("advButton"));
    m_advButton->hide();
    connect(m_advButton, &QToolButton::clicked, this, [this]() {
        if (advMenu)
            advMenu->exec(QCursor::pos());
        m_advButton->update();
    });

    mainLayout = new QHBoxLayout(this);
    mainLayout->setSpacing(contentSpacing);
    mainLayout->setContentsMargins(1, 1, 1, 1);
    buttonsLayout = new QHBoxLayout();
    buttonsLayout->setSpacing(contentSpacing);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(titleLabel, 1);
    mainLayout->addLayout(buttonsLayout);
    mainLayout->addWidget(m_advButton);

    connect(dock, &QWidget::windowTitleChanged, this,
            [this](const QString &text) { setElidedTitle(titleLabel->width(), text); });
}

// Defined here, where TVCDockTitlePopupMenu is a complete type; unique_ptr could not delete it
// from the header.
TVCDockTitle::~TVCDockTitle() = default;

void TVCDockTitle::setButtonActions(QList<QAction *> actions)
{
    m_buttonActions = actions;
    for (QAction *action : actions) {
        if (!action)
            continue;
        auto *button = new QToolButton(this);
        // The object name and dynamic properties let style sheet selectors match the button. These
        // and the tooltip are snapshots: later changes to the action do not reach the button.
        button->setObjectName(action->objectName());
        // Polished when first shown, with the action's properties already set.
        for (const QByteArray &name : action->dynamicPropertyNames())
            button->setProperty(name.constData(), action->property(name.constData()));
        button->setToolTip(action->toolTip());
        // The signal is emitted directly instead of through QAction::trigger(), so the action's
        // enabled state is not consulted and its checked state does not toggle.
        QPointer<QAction> guarded(action);
        connect(button, &QToolButton::clicked, action, [guarded](bool checked) {
            if (guarded)
                emit guarded->triggered(checked);
        });
        buttonsLayout->addWidget(button);
        buttons.append(button);
    }
}

void TVCDockTitle::replaceAdvMenu(std::unique_ptr<TVCDockTitlePopupMenu> menu)
{
    advMenu = std::move(menu);
    m_advButton->show();
}

void TVCDockTitle::setAdvButtonActions(QList<QAction *> actions)
{
    advMenu.reset();
    replaceAdvMenu(std::make_unique<ActionsMenuHolder>(this, actions));
}

void TVCDockTitle::setAdvButtonMenu(TVCPopupMenu *menu)
{
    advMenu.reset();
    if (menu)
        replaceAdvMenu(std::make_unique<MenuHolder<TVCPopupMenu>>(menu));
}

void TVCDockTitle::setAdvButtonMenu(QMenu *menu)
{
    advMenu.reset();
    if (menu)
        replaceAdvMenu(std::make_unique<MenuHolder<QMenu>>(menu));
}

void TVCDockTitle::setCaptionHeight(int value)
{
    captionHeight = value;
    updateGeometry();
    update();
}

void TVCDockTitle::setMarginLeft(int value)
{
    marginLeft = value;
    updateMargins();
}

void TVCDockTitle::setMarginRight(int value)
{
    marginRight = value;
    updateMargins();
}

void TVCDockTitle::updateMargins()
{
    setContentsMargins(marginLeft, 0, marginRight, 0);
    TVCDpiHelper::setDynamicContentsMargins(this, true);
    update();
}

void TVCDockTitle::setContentSpacing(int value)
{
    contentSpacing = value;
    mainLayout->setSpacing(value);
    update();
}

// With a caption height of 30 the hint is 20 x 30; a dock with a vertical title bar swaps it to 30
// x 20.
QSize TVCDockTitle::minimumSizeHint() const
{
    QSize size(20, captionHeight);
    if (dock && dock->features().testFlag(QDockWidget::DockWidgetVerticalTitleBar))
        size.transpose();
    return size;
}

QSize TVCDockTitle::sizeHint() const
{
    return minimumSizeHint();
}

bool TVCDockTitle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonDblClick) {
        if (auto *tvcDock = qobject_cast<TVCDock *>(dock))
            emit tvcDock->doubleClicked();
        return true;
    }
    // The empty string makes setElidedTitle start from the dock's full title again, so widening
    // the label brings back letters that were cut.
    if (watched == titleLabel && event->type() == QEvent::Resize)
        setElidedTitle(static_cast<QResizeEvent *>(event)->size().width(), QString());
    return QFrame::eventFilter(watched, event);
}

void TVCDockTitle::setElidedTitle(int width, const QString &text)
{
    const QString full = text.isEmpty() ? dock->windowTitle() : text;
    titleLabel->setText(QFontMetrics(titleLabel->font()).elidedText(full, Qt::ElideRight, width));
}

// A left press marks the dock as moving before it has moved at all. The base handler leaves the
// event ignored, so it travels on to the dock, which handles the drag.
void TVCDockTitle::mousePressEvent(QMouseEvent *event)
{
    if (auto *tvcDock = qobject_cast<TVCDock *>(dock))
        tvcDock->setMoving(event->button() == Qt::LeftButton);
    QWidget::mousePressEvent(event);
}

void TVCDockTitle::mouseReleaseEvent(QMouseEvent *event)
{
    if (auto *tvcDock = qobject_cast<TVCDock *>(dock))
        tvcDock->setMoving(false);
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------------------------
// TVCWidgetResizeHandler

TVCWidgetResizeHandler::TVCWidgetResizeHandler(QWidget *dock, QObject *qtHandler)
    : QObject(dock), widget(dock), qtHandler(qtHandler)
{
    // Qt's handler is taken off the dock and gets its events by hand from eventFilter; left
    // installed, it would handle each event twice.
    dock->removeEventFilter(qtHandler);
    dock->installEventFilter(this);
    endTimer.setSingleShot(true);
    endTimer.setInterval(kResizeEndMs);
    connect(&endTimer, &QTimer::timeout, this, &TVCWidgetResizeHandler::endResize);
}

// Called by both the timer and the mouse release. The first one sends the end signal and clears
// resizeSignalled, so the second sends nothing.
void TVCWidgetResizeHandler::endResize()
{
    if (!resizeSignalled)
        return;
    resizeSignalled = false;
    endTimer.stop();
    if (auto *dock = qobject_cast<TVCDock *>(widget))
        emit dock->endResizeSignal();
}

bool TVCWidgetResizeHandler::eventFilter(QObject *watched, QEvent *event)
{
    auto *handler = static_cast<QWidgetResizeHandler *>(qtHandler);
    auto *dock = qobject_cast<TVCDock *>(widget);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Forwarded first, as the handler's state is read right after. Being active means that the
        // action is allowed, not that an edge is held; pressSize lets the later moves tell whether
        // the size really changes.
        const bool result = qtHandler->eventFilter(watched, event);
        resizing = handler->isButtonDown() && handler->isActive(QWidgetResizeHandler::Resize);
        moving = handler->isButtonDown() && handler->isActive(QWidgetResizeHandler::Move);
        resizeSignalled = false;
        pressSize = widget->size();
        lastGlobalPos = static_cast<QMouseEvent *>(event)->globalPos();
        return result;
    }
    case QEvent::MouseMove: {
        // Forwarded first, so that widget->size() is already the new size. Pressed at 400 wide and
        // dragged to 410, the first such move sends the begin signal and starts the timer; later
        // moves to a new position only restart it.
        const bool result = qtHandler->eventFilter(watched, event);
        const QPoint globalPos = static_cast<QMouseEvent *>(event)->globalPos();
        if (resizing && widget->size() != pressSize && globalPos != lastGlobalPos) {
            lastGlobalPos = globalPos;
            if (!resizeSignalled) {
                resizeSignalled = true;
                endTimer.start();
                if (dock)
                    emit dock->beginResizeSignal();
            } else {
                endTimer.start();
            }
        }
        return result;
    }
    // The geometry left by a drag becomes the base for later DPI and screen changes. The end
    // signal goes out before Qt's handler sees the release, which it gets at the common return
    // below.
    case QEvent::MouseButtonRelease:
        if (dock)
            dock->floatingGeometry = widget->geometry();
        endResize();
        resizing = false;
        moving = false;
        break;
    default:
        break;
    }
    return qtHandler->eventFilter(watched, event);
}
