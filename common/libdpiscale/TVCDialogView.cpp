/*
 * Builds a frameless dialog from a caption bar, a line and a content frame, and feeds mouse events
 * on these parts to the handlers that move and resize the window. Closing has two entrances,
 * closeEvent with an event and done with a result; both ask closeEventCallback, which may refuse.
 * The caption buttons, Escape and closeNoButton all end in one of them. The property setters write
 * into the layouts, and sizeToContent and setCaptionHeight calculate with the flags they store.
 * While exec runs, the dialog is on the stack of modal views, where a nested dialog finds it as
 * its parent.
 */
#include "TVCDialogView.h"

#include "TVCThemeManager.h"
#include "dpi-modal-views.h"

#include "Monitors.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr const char *kSourceUnit = "dialog-view";
} // namespace

// The caption bar and content widgets; their object names are the style sheets' selectors.
struct TVCDialogView::Form {
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *titleBar = nullptr;
    QHBoxLayout *titleBarLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QHBoxLayout *titleButtonLayout = nullptr;
    QToolButton *min = nullptr;
    QToolButton *maxres = nullptr;
    QToolButton *close = nullptr;
    QWidget *hline = nullptr;
    QFrame *contentBorder = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QFrame *content = nullptr;

    // Creation order matters: makeCaptionButton parents to titleBar and appends to
    // titleButtonLayout, so both must exist before the first button, and the buttons stand in the
    // order of the calls, from min to close.
    void setupUi(TVCDialogView *view)
    {
        if (view->objectName().isEmpty())
            view->setObjectName(QStringLiteral("TVCDialogView"));
        view->resize(604, 442);

        verticalLayout = new QVBoxLayout(view);
        verticalLayout->setSpacing(0);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        // The layout sets no minimum size on the window, so resizing is not held to what the
        // contents ask for.
        verticalLayout->setSizeConstraint(QLayout::SetNoConstraint);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        titleBar = new QFrame(view);
        titleBar->setObjectName(QStringLiteral("titleBar"));
        titleBar->setFrameShape(QFrame::NoFrame);
        titleBar->setFrameShadow(QFrame::Raised);
        titleBarLayout = new QHBoxLayout(titleBar);
        titleBarLayout->setSpacing(15);
        titleBarLayout->setObjectName(QStringLiteral("titleBarLayout"));
        titleBarLayout->setContentsMargins(0, 0, 0, 0);

        titleLabel = new QLabel(titleBar);
        titleLabel->setObjectName(QStringLiteral("titleLabel"));
        QSizePolicy labelPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        labelPolicy.setHeightForWidth(titleLabel->sizePolicy().hasHeightForWidth());
        titleLabel->setSizePolicy(labelPolicy);
        titleBarLayout->addWidget(titleLabel, 0, Qt::AlignVCenter);

        titleButtonLayout = new QHBoxLayout();
        titleButtonLayout->setSpacing(0);
        titleButtonLayout->setObjectName(QStringLiteral("titleButtonLayout"));
        min = makeCaptionButton(QStringLiteral("min"));
        maxres = makeCaptionButton(QStringLiteral("maxres"));
        close = makeCaptionButton(QStringLiteral("close"));
        titleBarLayout->addLayout(titleButtonLayout);
        // Item 0 is the title label: it takes the spare width and pushes the buttons to the far
        // end of the bar.
        titleBarLayout->setStretch(0, 1);
        verticalLayout->addWidget(titleBar);

        hline = new QWidget(view);
        hline->setObjectName(QStringLiteral("hline"));
        hline->setMinimumSize(QSize(0, 1));
        // Minimum and maximum height are both 1, which pins the line's thickness and leaves its
        // width free.
        hline->setMaximumSize(QSize(16777215, 1));
        verticalLayout->addWidget(hline);

        contentBorder = new QFrame(view);
        contentBorder->setObjectName(QStringLiteral("contentBorder"));
        contentBorder->setFrameShape(QFrame::NoFrame);
        contentBorder->setFrameShadow(QFrame::Raised);
        horizontalLayout = new QHBoxLayout(contentBorder);
        horizontalLayout->setSpacing(0);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);
        content = new QFrame(contentBorder);
        content->setObjectName(QStringLiteral("content"));
        content->setFrameShape(QFrame::NoFrame);
        content->setFrameShadow(QFrame::Raised);
        horizontalLayout->addWidget(content);
        verticalLayout->addWidget(contentBorder);
        // Item 2 is contentBorder, after the title bar and the line, so extra height goes to the
        // content alone.
        verticalLayout->setStretch(2, 1);

        view->setWindowTitle(QCoreApplication::translate("TVCDialogView", "Dialog"));
        titleLabel->setText(QCoreApplication::translate("TVCDialogView", "DialogView"));
        min->setText(QString());
        maxres->setText(QString());
        close->setText(QString());
    }

private:
    QToolButton *makeCaptionButton(const QString &name)
    {
        auto *button = new QToolButton(titleBar);
        button->setObjectName(name);
        button->setCursor(QCursor(Qt::ArrowCursor));
        titleButtonLayout->addWidget(button);
        return button;
    }
};

// Caption height and button size start from the platform's caption height and keep that value
// until their setters run.
TVCDialogView::TVCDialogView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCToplevelView<QDialog>(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui(new Form),
      captionHeight(tvc::platform::captionHeight()),
      captionButtonSize(tvc::platform::captionHeight())
{
    // done and closeEvent call this without a check, and calling an empty std::function throws, so
    // it is filled before anything else happens.
    closeEventCallback = defaultCloseEventCallback();

    using Css = TVCThemeManager;
    dpiHelper.setCss(this, QList<TVCThemeManager::CssIndex>{
                               Css::Common, Css::QCheckBox, Css::QLineEdit, Css::QMenu,
                               Css::QPlainTextEdit, Css::QPushButton, Css::QRadioButton,
                               Css::QScrollBar, Css::QSlider, Css::QSpinBox, Css::QTableView,
                               Css::QTabWidget, Css::QTextEdit, Css::QToolButton, Css::QToolTip,
                               Css::QComboBox, Css::TVCDialogView});

    ui->setupUi(this);

    // Without tracking, move events arrive only while a button is held, and the cursor could not
    // change as the pointer passes over the border.
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(ui->titleBar),
                       static_cast<QWidget *>(ui->contentBorder),
                       static_cast<QWidget *>(ui->content), static_cast<QWidget *>(ui->titleLabel)})
        w->setMouseTracking(true);
    // The dialog filters itself as well; that is how eventFilter sees its WindowActivate.
    for (QObject *o : {static_cast<QObject *>(ui->titleBar), static_cast<QObject *>(ui->contentBorder),
                       static_cast<QObject *>(ui->content), static_cast<QObject *>(ui->titleLabel),
                       static_cast<QObject *>(this), static_cast<QObject *>(ui->min),
                       static_cast<QObject *>(ui->maxres), static_cast<QObject *>(ui->close)})
        o->installEventFilter(this);

    isMoveInContent = false;
    ui->min->setVisible(hasMinButton);
    ui->maxres->setVisible(hasMaxResButton);

    connect(ui->close, &QToolButton::clicked, ui->close, [this]() { onCloseClicked(); });
    connect(ui->maxres, &QToolButton::clicked, ui->maxres, [this]() { onMaxResClicked(); });
    connect(ui->min, &QToolButton::clicked, ui->min, [this]() { onMinClicked(); });
    // A title set on the content frame travels to the view through the next connection and from
    // there to the label through this one.
    connect(this, &QWidget::windowTitleChanged, ui->titleLabel, &QLabel::setText);
    connect(ui->content, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    // A form set up on the content names its top widget; that name goes to the view.
    ui->content->setObjectName(QString());
    // Code generated by uic names its top widget only while that name is empty, hence the clearing
    // above. It happens before this connection, so it does not reach the handler.
    connect(ui->content, &QObject::objectNameChanged, this,
            [this](const QString &name) { onContentNameChanged(name); });
    // Queued, because shown is emitted from inside showEvent: the centring waits for the event
    // loop and works with the size the dialog has once it is shown.
    connect(this, &TVCDialogView::shown, this, [this]() { onShownCenter(); }, Qt::QueuedConnection);
}

TVCDialogView::~TVCDialogView()
{
    // Frees only the struct of pointers; the widgets belong to the dialog's object tree and go
    // with the base class.
    delete ui;
}

QWidget *TVCDialogView::content() const
{
    return ui->content;
}

QWidget *TVCDialogView::widget() const
{
    return m_widget;
}

// The widget must not be null, and the content frame becomes its owner. Its present title is
// copied once and later changes are followed through the connection.
void TVCDialogView::setWidget(QWidget *widget)
{
    m_widget = widget;
    // Reparenting sends ChildAdded to the content frame, and eventFilter answers by giving the
    // widget an arrow cursor.
    widget->setParent(ui->content);
    connect(widget, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    setWindowTitle(widget->windowTitle());
    // A second widget joins the layout made for the first.
    auto *layout = qobject_cast<QBoxLayout *>(ui->content->layout());
    if (!layout) {
        layout = new QHBoxLayout(ui->content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(widget);
}

int TVCDialogView::getCaptionHeight() const
{
    return captionHeight;
}

// With a border and a scaled line of 1, a height of 30 is stored as 29, and getCaptionHeight then
// returns 29. hasBorder is read at the time of the call, so it has to be set first.
void TVCDialogView::setCaptionHeight(int height)
{
    // The border's top line is part of the caption height the theme gives.
    captionHeight = hasBorder ? height - TVCDpiHelper::calculate(this, 1) : height;
    ui->titleBar->setFixedHeight(captionHeight);
}

int TVCDialogView::getCaptionButtonSize() const
{
    return captionButtonSize;
}

void TVCDialogView::setCaptionButtonSize(int size)
{
    captionButtonSize = size;
    for (QToolButton *button : {ui->min, ui->maxres, ui->close})
        button->setFixedSize(size, size);
}

int TVCDialogView::getCaptionButtonMargin() const
{
    return captionButtonMargin;
}

// The margin is the gap between neighbouring caption buttons; the space around the group is left
// as it is.
void TVCDialogView::setCaptionButtonMargin(int margin)
{
    captionButtonMargin = margin;
    ui->titleButtonLayout->setSpacing(margin);
}

int TVCDialogView::getCaptionButtonTopMargin() const
{
    return ui->titleButtonLayout->contentsMargins().top();
}

// No member mirrors this value: the button layout's own top margin is the store, and the getter
// reads it back from there.
void TVCDialogView::setCaptionButtonTopMargin(int margin)
{
    QMargins margins = ui->titleButtonLayout->contentsMargins();
    margins.setTop(margin);
    ui->titleButtonLayout->setContentsMargins(margins);
}

int TVCDialogView::getTextMarginLeft() const
{
    return textMarginLeft;
}

// Shares one set of margins with setCloseButtonMarginRight. Each reads the current margins and
// replaces only its own side, so the two can be called in either order.
void TVCDialogView::setTextMarginLeft(int margin)
{
    textMarginLeft = margin;
    QMargins margins = ui->titleBarLayout->contentsMargins();
    margins.setLeft(margin);
    ui->titleBarLayout->setContentsMargins(margins);
    // The theme gives these margins already scaled.
    TVCDpiHelper::setDynamicContentsMargins(ui->titleBarLayout, true);
}

int TVCDialogView::getCloseButtonMarginRight() const
{
    return closeButtonMarginRight;
}

void TVCDialogView::setCloseButtonMarginRight(int margin)
{
    closeButtonMarginRight = margin;
    QMargins margins = ui->titleBarLayout->contentsMargins();
    margins.setRight(margin);
    ui->titleBarLayout->setContentsMargins(margins);
    TVCDpiHelper::setDynamicContentsMargins(ui->titleBarLayout, true);
}

bool TVCDialogView::getHasCaption() const
{
    return hasCaption;
}

// Hiding the bar hides the buttons inside it too. The flag also empties titleBarRect and makes
// canMaximized false, so a dialog without a caption cannot be maximized through them.
void TVCDialogView::setHasCaption(bool has)
{
    hasCaption = has;
    ui->close->setVisible(has);
    ui->min->setVisible(has && hasMinButton);
    ui->titleBar->setVisible(has);
}

bool TVCDialogView::getHasHLine() const
{
    return hasHLine;
}

void TVCDialogView::setHasHLine(bool has)
{
    hasHLine = has;
    ui->hline->setVisible(has);
}

bool TVCDialogView::getHasBorder() const
{
    return hasBorder;
}

// Only a repaint is requested here; window size and caption height take the border into account
// when sizeToContent and setCaptionHeight are next called.
void TVCDialogView::setHasBorder(bool has)
{
    hasBorder = has;
    update();
}

bool TVCDialogView::getHasMinButton() const
{
    return hasMinButton;
}

void TVCDialogView::setHasMinButton(bool has)
{
    hasMinButton = has;
    ui->min->setVisible(has);
}

bool TVCDialogView::getHasMaxResButton() const
{
    return hasMaxResButton;
}

void TVCDialogView::setHasMaxResButton(bool has)
{
    hasMaxResButton = has;
    ui->maxres->setVisible(has);
}

bool TVCDialogView::getHasCloseButton() const
{
    return hasCloseButton;
}

void TVCDialogView::setHasCloseButton(bool has)
{
    hasCloseButton = has;
    ui->close->setVisible(has);
}

// Three surfaces lie on top of each other, and a single opaque one would hide the transparency of
// those below, so they are switched together.
void TVCDialogView::setHasBackgroundTransparent(bool transparent)
{
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    ui->content->setAttribute(Qt::WA_TranslucentBackground, transparent);
    ui->contentBorder->setAttribute(Qt::WA_TranslucentBackground, transparent);
}

bool TVCDialogView::getEscapeCloseEnabled() const
{
    return escapeCloseEnabled;
}

void TVCDialogView::setEscapeCloseEnabled(bool enabled)
{
    escapeCloseEnabled = enabled;
}

void TVCDialogView::setCloseEventCallback(const CloseEventCallback &callback)
{
    // Every close path calls the callback, so the view always keeps a callable one.
    closeEventCallback = callback ? callback : defaultCloseEventCallback();
}

// A null event comes from done, where there is nothing to accept or ignore. With an event, QDialog
// rejects a visible dialog, which leads into done and so calls the callback a second time, then
// with null.
void TVCDialogView::callBaseCloseEvent(QCloseEvent *event)
{
    if (event)
        QDialog::closeEvent(event);
}

void TVCDialogView::setisUseOriginalParent(bool useOriginalParent)
{
    isUseOriginalParent = useOriginalParent;
}

// The height is worked out for minimumWidth, so the caller has to set the fixed or minimum width
// beforehand.
void TVCDialogView::setHeightForFixedWidth()
{
    QLayout *layout = this->layout();
    if (!layout)
        return;
    int height = layout->minimumHeightForWidth(minimumWidth());
    // A layout without height-for-width items answers -1: its plain minimum height holds then.
    if (height < 0)
        height = layout->minimumSize().height();
    setFixedHeight(height);
}

// The size given is a lower bound in each dimension for the content, not for the window. For a
// content minimum of 400 x 300, a caption of 29, a line and a border of 1, the height becomes 300
// + 29 + 1 = 330, and the border on both sides makes the window 402 x 332.
void TVCDialogView::sizeToContent(const QSize &size)
{
    QSize s = ui->content->layout() ? ui->content->layout()->minimumSize() : QSize(0, 0);
    if (size.isValid())
        s = s.expandedTo(size);
    if (hasCaption || hasBorder) {
        const int b = TVCDpiHelper::calculate(this, 1);
        if (hasCaption)
            s.rheight() += captionHeight + ((hasHLine && hasBorder) ? b : 0);
        if (hasBorder)
            s += QSize(2 * b, 2 * b);
    }
    resize(s);
}

void TVCDialogView::moveToCenter()
{
    QWidget *toplevel = tvc::getToplevelView(parentWidget());
    if (!toplevel)
        return;
    // A 400 x 300 dialog over a 1000 x 800 view at (100, 100) gets half = (300, 250) and lands at
    // (400, 350). A dialog larger than the view gives negative halves and overlaps it evenly on
    // both sides.
    const QSize half = (toplevel->size() - size()) * 0.5;
    setPos(toplevel->mapToGlobal(QPoint(0, 0)) + QPoint(half.width(), half.height()));
}

QRect TVCDialogView::titleBarRect() const
{
    return hasCaption ? ui->titleBar->geometry() : QRect();
}

bool TVCDialogView::canMaximized() const
{
    return hasCaption && hasMaxResButton;
}

bool TVCDialogView::canFullScreen() const
{
    return false;
}

void TVCDialogView::onMaxFullScreenStateChanged() {}

void TVCDialogView::onSaveNormalGeometry() {}

const char *TVCDialogView::getModuleName() const
{
    return "libdpiscale";
}

// metaObject is virtual, so a subclass with Q_OBJECT reports its own class name; one without it
// reports that of its nearest base that has the macro.
std::string TVCDialogView::getViewName() const
{
    return metaObject()->className();
}

void TVCDialogView::closeNoButton()
{
    tvc_ui_step(false, "TVCDialogView", "auto close dialog without button clicked", "",
                kSourceUnit, __LINE__);
    // 0 is the value of QDialog::Rejected. The call goes through the override below, so the
    // callback can refuse this closing as well.
    done(0);
}

// QDialog's accept and reject both arrive here. There is no close event on this path, so the
// callback gets null and must be able to take it; when it returns false the dialog stays open and
// a running exec goes on.
void TVCDialogView::done(int result)
{
    if (closeEventCallback(nullptr))
        QDialog::done(result);
}

// The parent is chosen in rising priority: the parent given at construction, the main view if
// there was none, then the topmost open modal dialog, which overrides both. With dialog A open
// over the main view, a dialog B created on the main view is moved onto A.
int TVCDialogView::exec()
{
    // The dialog may be deleted while its event loop runs. After QDialog::exec only local
    // variables are used, and this pointer has then become null.
    QPointer<QDialog> self(this);
    QPointer<QWidget> given(parentWidget());

    QWidget *candidate = given.data();
    if (!candidate)
        candidate = tvc::getMainView().data();
    if (tvc::hasDialogModalView()) {
        QDialog *last = tvc::getLastDialogModalView().data();
        if (last != candidate)
            candidate = last;
    }
    // A view is never parented to itself or to one of its own widgets (a dialog view that is
    // also the main view, for example).
    if (candidate && (candidate == this || isAncestorOf(candidate)))
        candidate = nullptr;

    // With no candidate, or one that already is the parent, the dialog keeps its parent and window
    // state untouched.
    if (!isUseOriginalParent && candidate && candidate != given.data()) {
        QPointer<QWidget> target(candidate);
        // Queued, so the activation runs from the event loop; the guarded pointer covers a target
        // destroyed before then.
        QMetaObject::invokeMethod(candidate, [target]() {
            if (target)
                target->activateWindow();
        }, Qt::QueuedConnection);
        // The overload with flags is needed: setParent with a parent alone drops the window flag
        // and would embed the dialog as a child widget. Reparenting hides the dialog, and
        // QDialog::exec shows it again.
        setParent(candidate, windowFlags());
    }

    // Pushed before the loop starts, so that a dialog opened from inside it finds this one as the
    // last modal view, and popped once the loop has ended.
    tvc::pushModalView(self);
    const int result = QDialog::exec();
    tvc::popModalView(self);
    return result;
}

// Mostly an observer: events are looked at and handed on, and the only ones swallowed are key
// events on the caption buttons. The title label is watched for its Resize alone.
bool TVCDialogView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->content && event->type() == QEvent::ChildAdded) {
        // The border cursors must not leak into the content.
        auto *childEvent = static_cast<QChildEvent *>(event);
        if (childEvent->child()->isWidgetType())
            static_cast<QWidget *>(childEvent->child())->setCursor(Qt::ArrowCursor);
    }

    if (watched == this || watched == ui->titleBar || watched == ui->content
        || watched == ui->contentBorder) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePress(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonRelease:
            mouseRelease(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseButtonDblClick:
            mouseDbClick(static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseMove:
            mouseMove(static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
    }

    if (watched == this && event->type() == QEvent::WindowActivate
        && !tvc::isVisibleInSomeScreen(geometry())) {
        // Off every monitor: the saved normal geometry brings the view back onto one.
        TVCWidgetDpiAdapter::restoreGeometry(
            this, TVCWidgetDpiAdapter::saveGeometry(this, geometryOfNormal()));
    }

    if (watched == ui->titleLabel && event->type() == QEvent::Resize) {
        const int width = static_cast<QResizeEvent *>(event)->size().width();
        // Elides from windowTitle and not from the label's own text, which may already be cut; a
        // wider label therefore shows more of the title again.
        ui->titleLabel->setText(
            ui->titleLabel->fontMetrics().elidedText(windowTitle(), Qt::ElideRight, width));
    }

    // Keeps a caption button that holds the focus from being pressed with the keyboard, for
    // example with Space.
    if ((watched == ui->min || watched == ui->maxres || watched == ui->close)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return true;

    return QDialog::eventFilter(watched, event);
}

void TVCDialogView::mousePressEvent(QMouseEvent *event)
{
    mousePress(event);
}

void TVCDialogView::mouseReleaseEvent(QMouseEvent *event)
{
    mouseRelease(event);
}

void TVCDialogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mouseDbClick(event);
}

void TVCDialogView::mouseMoveEvent(QMouseEvent *event)
{
    mouseMove(event);
}

void TVCDialogView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape) {
        // QDialog's own handling stays in place for the other keys, such as Return pressing the
        // default button.
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape never rejects by itself: it closes only when allowed, else it goes to the parent.
    if (escapeCloseEnabled) {
        event->accept();
        // close and not reject, so that the callback is asked with a real close event.
        close();
    } else {
        event->ignore();
    }
}

void TVCDialogView::keyReleaseEvent(QKeyEvent *event)
{
    // The release goes to the parent whether or not Escape may close the dialog.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        QWidget::keyReleaseEvent(event);
}

// QDialog::closeEvent is not called from here. A callback that wants the usual closing has to call
// callBaseCloseEvent itself, as the default one does.
void TVCDialogView::closeEvent(QCloseEvent *event)
{
    // A callback that vetoes keeps the window open even when it left the event accepted.
    if (!closeEventCallback(event))
        event->ignore();
}

void TVCDialogView::showEvent(QShowEvent *event)
{
    emit shown();
    QDialog::showEvent(event);
}

bool TVCDialogView::closeButtonHook()
{
    return true;
}

void TVCDialogView::flushMaxFullScreenStateStyle()
{
    tvc::flushStyle(ui->maxres);
}

// Two checks stand in the way of the click: closeButtonHook first, then the callback, which reject
// reaches through done.
void TVCDialogView::onCloseClicked()
{
    tvc_ui_step(false, getModuleName(), (getViewName() + "'s Close Button").c_str(), "Click",
                kSourceUnit, __LINE__);
    if (closeButtonHook())
        reject();
}

void TVCDialogView::onMaxResClicked()
{
    tvc_ui_step(false, getModuleName(), (getViewName() + "'s Maximized Button").c_str(), "Click",
                kSourceUnit, __LINE__);
    // From full screen the button leads back to the normal size too, not to the maximized one.
    if (getMaxState() || getFullScreenState())
        showNormal();
    else
        showMaximized();
}

void TVCDialogView::onMinClicked()
{
    tvc_ui_step(false, getModuleName(), (getViewName() + "'s Minimized Button").c_str(), "Click",
                kSourceUnit, __LINE__);
    showMinimized();
}

// If a form names the content LoginForm, the view takes that name and the content gets "content"
// back for the style sheets. Setting it back fires the signal again, and the test above all else
// ends that second round.
void TVCDialogView::onContentNameChanged(const QString &name)
{
    if (name == QLatin1String("content"))
        return;
    setObjectName(name);
    ui->content->setObjectName(QStringLiteral("content"));
}

void TVCDialogView::onShownCenter()
{
    // QDialog::exec makes the dialog modal, so dialogs run that way are centred, while non-modal
    // ones stay where they were placed.
    if (windowModality() != Qt::NonModal
        && !objectName().contains(QLatin1String("TVCLoginView"), Qt::CaseSensitive))
        moveToCenter();
}

// The lambda holds the view's address, so a copy of it must not outlive the view. It returns true
// in every case and never refuses.
TVCDialogView::CloseEventCallback TVCDialogView::defaultCloseEventCallback()
{
    return [this](QCloseEvent *event) {
        callBaseCloseEvent(event);
        return true;
    };
}

// ---- initial geometry

void TVCDialogView::InitGeometry(bool beside, QWidget *anchor)
{
    // The anchor may be any widget: its top-level window supplies the frame for placing, while the
    // anchor itself counts only for the fallback to the left.
    QWidget *window = anchor ? anchor->window() : nullptr;
    if (!window)
        return;
    const QRect frame = window->frameGeometry();
    // The layout's minimum size applied first: the window may not be smaller than its contents.
    if (layout())
        layout()->activate();
    const QSize own = frameGeometry().size();
    if (!beside) {
        // A window frame of 1000 x 800 at (100, 50) and a dialog of 400 x 300 give half = (300,
        // 250) and the position (400, 300).
        const QSize half = (frame.size() - own) / 2;
        setPos(frame.topLeft() + QPoint(half.width(), half.height()));
        return;
    }
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // QRect's right edge is its last column inside, so one more is the first free column.
    QPoint pos(frame.right() + 1, frame.top());
    if (area.isValid()) {
        // Beside the window, else left of the anchor; where neither fits (a window that fills
        // its screen) against the screen's right edge. Always whole on the screen.
        if (pos.x() + own.width() - 1 > area.right()) {
            // On a screen ending at x 1919, a dialog 300 wide placed at 1800 would reach 2099.
            // With the anchor at x 1500 it moves to 1200 and ends just before the anchor.
            pos.setX(anchor->mapToGlobal(QPoint(0, 0)).x() - own.width());
            if (pos.x() < area.left())
                pos.setX(area.right() + 1 - own.width());
        }
        // For a dialog wider than the screen the left edge wins, so that its beginning stays
        // visible.
        pos.setX(std::max(pos.x(), area.left()));
        // std::clamp needs an upper bound not below the lower one, which the inner max ensures. On
        // a screen from 0 to 1079 a dialog 1200 high gives 1080 - 1200 = -120, raised to 0, and is
        // placed at the top.
        pos.setY(std::clamp(pos.y(), area.top(), std::max(area.top(), area.bottom() + 1 - own.height())));
    }
    setPos(pos);
}
