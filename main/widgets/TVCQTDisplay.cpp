/*
 * Hosts a libobs display in a native Qt widget and keeps the two in step. Show, paint, resize,
 * expose, window-id and screen events all lead to CreateDisplay, which returns at once when a
 * display exists or a condition is not met yet, so a failed attempt is simply repeated by a later
 * event. The display is destroyed before its native window goes and recreated on the next one. Two
 * labels take the picture's place: one carries the capture error of the shown source, the other
 * covers the widget during a live resize. The resize and visibility slots are wired to the
 * surrounding dock or top-level view once the event loop runs.
 */
#include "TVCQTDisplay.h"

#include "GraphicsDisplay.h"
#include "SourceErrorTips.h"
#include "TVCDock.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext-capture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlatformSurfaceEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <graphics/graphics.h>
#include <obs-nix-platform.h>

#include <cmath>

namespace {

const char *kModule = "QTDisplay";

// The side of a thumbnail display in design pixels.
constexpr int kThumbnailSide = 112;

// Halves go away from zero, so 2.5 gives 3.
int roundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Depends on the pixel ratio alone, not on the widget's size: a ratio of 1.25 gives 112 * 1.25 =
// 140, and 1.3 gives 145.6, rounded to 146.
QSize TVCQTDisplay::thumbnailPixelSize() const
{
    // The screen's scale is the device pixel ratio here: the side in device pixels.
    const int side = roundHalfAway(kThumbnailSide * devicePixelRatioF());
    return QSize(side, side);
}

TVCQTDisplay::TVCQTDisplay(QWidget *parent, Qt::WindowFlags flags, TVCDpiHelper dpiHelper)
    : QWidget(parent, flags)
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, "AppInit", "[%p] display is created", static_cast<void *>(this));

    // Together with the null paintEngine() these keep Qt from painting or erasing what libobs
    // draws. The widget gets a native window of its own, while WA_DontCreateNativeAncestors keeps
    // its parents from being turned into native windows too.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_StaticContents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);

    dpiHelper.notifyDpiChanged(this, [this](double dpi, double oldDpi) {
        if (dpi != oldDpi)
            ResizeDisplay();
    });

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("displaySourceInvalid"));
    m_messageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->hide();
    m_resizeScreen = new QLabel(this);
    m_resizeScreen->setObjectName(QStringLiteral("displayResizeScreen"));
    m_resizeScreen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_resizeScreen->hide();
    // A child of the resize screen but in no layout, so its position comes only from
    // placeResizeCenter.
    m_resizeCenter = new QLabel(m_resizeScreen);
    m_resizeCenter->setObjectName(QStringLiteral("displayResizeCenter"));
    m_resizeCenter->setGeometry(0, 0, 0, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_resizeScreen);
    // The filter sees the screen's Show and Resize events, which is when the centre has to be
    // placed again.
    m_resizeScreen->installEventFilter(this);

    // The dock or top-level view that holds the widget is known once it has been placed.
    QTimer::singleShot(0, this, &TVCQTDisplay::connectResizeSource);
}

// The source reference and the display are given up here, while the native window still exists;
// the base class destructor takes that window down afterwards. The filter is removed so that the
// window's last events no longer reach this object.
TVCQTDisplay::~TVCQTDisplay()
{
    TVC_INFO(kModule, "[%p] display is deleted", static_cast<void *>(this));
    SetShownSource(nullptr);
    destroyDisplay();
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
}

QSize TVCQTDisplay::GetPixelSize(QWidget *widget)
{
    // A null widget gives an invalid size (-1 x -1); the callers that make or resize a display
    // raise each side to at least 1.
    if (!widget)
        return QSize();
    const qreal ratio = widget->devicePixelRatioF();
    return QSize(roundHalfAway(widget->width() * ratio), roundHalfAway(widget->height() * ratio));
}

void TVCQTDisplay::CreateDisplay()
{
    if (display)
        return;
    // A display needs an X11 window and the graphics that a video reset brings.
    obs_video_info ovi;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !obs_initialized() || !obs_get_video_info(&ovi))
        return;
    // An ordinary display waits until its window is exposed. Thumbnail mode skips this, as it has
    // to work on an unmapped widget.
    if (!thumbnailMode && !(windowHandle() && windowHandle()->isExposed()))
        return;
    // No display is made while sources are loading; the next event that calls this method tries
    // again.
    if (obs_get_source_is_loading())
        return;
    // winId() makes the native window when there is none yet (an unmapped thumbnail); the
    // events that sends may have made the display already.
    const WId window = winId();
    // winId() can send WinIdChange, whose handler in event() calls this method again. Without the
    // second check, the display made by that inner call would be overwritten and leaked.
    if (display)
        return;

    const QSize size = thumbnailMode ? thumbnailPixelSize() : GetPixelSize(this);
    gs_init_data info = {};
    // A widget without any area still asks for a 1 x 1 display, never for a zero side.
    info.cx = uint32_t(qMax(size.width(), 1));
    info.cy = uint32_t(qMax(size.height(), 1));
    info.format = GS_BGRA;
    info.zsformat = GS_ZS_NONE;
    info.num_backbuffers = 0;
    info.adapter = 0;
    info.window.id = uint32_t(window);
    info.window.display = obs_get_nix_platform_display();
    // libobs's connection is not Qt's: the window Qt has just made must exist on the server.
    tvc::platform::syncApplicationDisplay();
    // Watching starts before the display exists, so that the loss of the window is noticed from
    // the display's first moment.
    watchNativeWindow();
    display = obs_display_create(&info, backgroundColor);
    if (display)
        emit DisplayCreated(this);
}

void TVCQTDisplay::ResizeDisplay()
{
    if (!display)
        return;
    // A thumbnail keeps its fixed size here too, whatever size the layout gives the widget.
    const QSize size = thumbnailMode ? thumbnailPixelSize() : GetPixelSize(this);
    obs_display_resize(display, uint32_t(qMax(size.width(), 1)), uint32_t(qMax(size.height(), 1)));
}

void TVCQTDisplay::destroyDisplay()
{
    // The display's draw callbacks go with it, on the graphics thread's lock.
    if (display) {
        obs_display_destroy(display);
        // Cleared so that CreateDisplay can make a new display for the next native window.
        display = nullptr;
    }
}

void TVCQTDisplay::watchNativeWindow()
{
    QWindow *native = windowHandle();
    // Returning early for a known window keeps the connections below from being made twice, since
    // this runs on each show and window-id change.
    if (!native || native == watchedWindow)
        return;
    watchedWindow = native;
    native->installEventFilter(this);
    connect(native, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            return;
        if (display)
            ResizeDisplay();
        else
            CreateDisplay();
    }, Qt::DirectConnection);
    // Another screen may have another pixel ratio, so the size in device pixels can change while
    // the widget's own size stays the same.
    connect(native, &QWindow::screenChanged, this, [this]() {
        CreateDisplay();
        ResizeDisplay();
    }, Qt::DirectConnection);
}

// Only observes: the event is passed on to the base class in each case, so nothing is swallowed.
bool TVCQTDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_resizeScreen) {
        if ((event->type() == QEvent::Resize && m_resizeScreen->isVisible()) || event->type() == QEvent::Show)
            placeResizeCenter();
    } else if (watched == watchedWindow) {
        if (event->type() == QEvent::Expose) {
            CreateDisplay();
        } else if (event->type() == QEvent::PlatformSurface
                   && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()
                          == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            // Qt replaces the native window (a dock floats or docks): the display goes before
            // the X window does, and is made again on the next one.
            destroyDisplay();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TVCQTDisplay::event(QEvent *event)
{
    // A new native window (0 while the old one goes) gets watched and its display.
    if (event->type() == QEvent::WinIdChange && internalWinId()) {
        watchNativeWindow();
        CreateDisplay();
    }
    return QWidget::event(event);
}

// The native window may exist only from the first show on, so watching is tried here again; for a
// window already watched it does nothing.
void TVCQTDisplay::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchNativeWindow();
    CreateDisplay();
}

// Paints nothing itself. A paint request is one more chance to make a display that an earlier
// event could not.
void TVCQTDisplay::paintEvent(QPaintEvent *event)
{
    CreateDisplay();
    QWidget::paintEvent(event);
}

void TVCQTDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    CreateDisplay();
    if (isVisible() && display)
        ResizeDisplay();
    // Sent even when there is no display, so listeners cannot take it as a sign that one exists.
    emit DisplayResized();
}

// Unpacks with red in the lowest byte and alpha in the highest. The default 0xFF4C4C4C gives red,
// green and blue 76 with alpha 255.
QColor TVCQTDisplay::GetDisplayBackgroundColor() const
{
    return QColor(backgroundColor & 0xFF, (backgroundColor >> 8) & 0xFF, (backgroundColor >> 16) & 0xFF,
                  (backgroundColor >> 24) & 0xFF);
}

void TVCQTDisplay::SetDisplayBackgroundColor(const QColor &color)
{
    // The reverse of GetDisplayBackgroundColor: red 255, green 128, blue 0, alpha 255 pack to
    // 0xFF0080FF. The value is kept without a display as well and is used when one is created.
    const uint32_t packed = uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16
                            | uint32_t(color.alpha()) << 24;
    if (packed == backgroundColor)
        return;
    backgroundColor = packed;
    if (display)
        obs_display_set_background_color(display, backgroundColor);
}

// Takes the new reference before dropping the old one. Setting the same source again changes
// nothing, so no second reference piles up. A source that is already being destroyed yields no
// reference, which leaves the widget without a shown source.
void TVCQTDisplay::SetShownSource(obs_source_t *source)
{
    if (source == shownSource)
        return;
    obs_source_t *old = shownSource;
    shownSource = obs_source_get_ref(source);
    obs_source_release(old);
}

void TVCQTDisplay::SourceCaptureState(void *data, calldata_t *)
{
    // The capture signal may arrive on a thread other than the widget's; the call is then queued
    // to the widget's thread, where labels may be touched. On the widget's own thread it runs at
    // once.
    QMetaObject::invokeMethod(static_cast<TVCQTDisplay *>(data), "OnSourceStateChanged", Qt::AutoConnection);
}

void TVCQTDisplay::OnSourceStateChanged()
{
    // Uses the source shown now rather than the one that sent the signal, as it may have been
    // replaced or cleared while the call was queued.
    if (shownSource)
        UpdateSourceState(shownSource);
}

// A null source, an empty id and a valid capture all hide the message. Otherwise the error code
// from the validity check selects the text.
void TVCQTDisplay::UpdateSourceState(const obs_source_t *source)
{
    const char *id = source ? obs_source_get_id(source) : nullptr;
    int code = 0;
    if (!id || !*id || obs_source_get_capture_valid(source, &code)) {
        SetMessageLabelVisible(false);
        return;
    }
    if (messageForced)
        return;
    m_messageLabel->setText(GetSourceErrorTip(id, code));
    // During a resize only the text is updated; endResizeSlot shows the label afterwards if the
    // capture is still invalid.
    if (!resizing)
        m_messageLabel->show();
}

void TVCQTDisplay::SetMessageLabelVisible(bool visible)
{
    if (!messageForced)
        m_messageLabel->setVisible(visible);
}

// Nothing in this class resets messageForced, so from here on SetMessageLabelVisible and
// UpdateSourceState leave the label alone.
void TVCQTDisplay::ShowMessageLabel(const QString &text)
{
    messageForced = true;
    m_messageLabel->setText(text);
    m_messageLabel->show();
}

void TVCQTDisplay::beginResizeSlot()
{
    if (resizing) {
        TVC_ERROR(kModule, "[%p] repeated start resize", static_cast<void *>(this));
        return;
    }
    resizing = true;
    // Remembered so that endResizeSlot restores the earlier state and does not enable a display
    // that was already paused.
    enabledBeforeResize = display && obs_display_enabled(display);
    if (display)
        obs_display_set_enabled(display, false);
    if (shownSource && obs_source_get_capture_valid(shownSource, nullptr))
        SetMessageLabelVisible(false);
    // An error message that is on view stays; the resize screen appears only when there is none,
    // so the two do not share the layout.
    if (!m_messageLabel->isVisible())
        m_resizeScreen->show();
}

void TVCQTDisplay::endResizeSlot()
{
    if (!resizing) {
        TVC_ERROR(kModule, "[%p] unknown end resize", static_cast<void *>(this));
        return;
    }
    resizing = false;
    if (display)
        obs_display_set_enabled(display, enabledBeforeResize);
    m_resizeScreen->hide();
    if (shownSource && !obs_source_get_capture_valid(shownSource, nullptr))
        m_messageLabel->show();
}

void TVCQTDisplay::visibleSlot(bool visible)
{
    // The holder's show brings back only what its hide took away: a display its owner hid (the
    // disabled preview) stays hidden, as does one marked "forceHidden".
    if (!visible) {
        // isHidden() tells whether this widget itself was hidden, which stays false when only a
        // parent is. The OR keeps the flag through a second hide signal, when the widget is
        // already hidden by the first.
        hiddenByHolder = hiddenByHolder || !isHidden();
        hide();
    } else if (property("forceHidden").toBool()) {
        hide();
    } else if (hiddenByHolder) {
        hiddenByHolder = false;
        show();
    }
}

// The nearest enclosing dock wins; without one the top-level view is used. The signals are looked
// up by name in the meta object, so a holder that lacks them is simply not connected.
void TVCQTDisplay::connectResizeSource()
{
    QWidget *holder = nullptr;
    for (QWidget *w = parentWidget(); w && !holder; w = w->parentWidget())
        if (qobject_cast<TVCDock *>(w))
            holder = w;
    if (!holder)
        holder = tvc_get_toplevel_view(this);
    if (!holder)
        return;
    // Any view with the pair of resize signals (the main frame, a dock, a projector).
    const QMetaObject *meta = holder->metaObject();
    if (meta->indexOfSignal("beginResizeSignal()") >= 0 && meta->indexOfSignal("endResizeSignal()") >= 0) {
        connect(holder, SIGNAL(beginResizeSignal()), this, SLOT(beginResizeSlot()));
        connect(holder, SIGNAL(endResizeSignal()), this, SLOT(endResizeSlot()));
    }
    if (meta->indexOfSignal("visibleSignal(bool)") >= 0)
        connect(holder, SIGNAL(visibleSignal(bool)), this, SLOT(visibleSlot(bool)), Qt::QueuedConnection);
}

void TVCQTDisplay::placeResizeCenter()
{
    bool handled = false;
    // The answer comes back through a reference, so a receiver has to be connected directly for
    // handled to be set in time.
    emit AdjustResizeView(m_resizeScreen, m_resizeCenter, handled);
    if (handled)
        return;
    const QSize s = GetPixelSize(m_resizeScreen);
    if (!shownSource) {
        m_resizeCenter->setGeometry(0, 0, s.width(), s.height());
        return;
    }
    // A source without a size yet reports 0; raising it to 1 keeps the divisions below defined.
    const int sourceWidth = qMax<int>(1, int(obs_source_get_width(shownSource)));
    const int sourceHeight = qMax<int>(1, int(obs_source_get_height(shownSource)));
    const double sourceRatio = double(sourceWidth) / double(sourceHeight);
    const double screenRatio = s.height() > 0 ? double(s.width()) / double(s.height()) : 0.0;
    int fittedWidth = 0;
    int fittedHeight = 0;
    double scale = 0.0;
    // Fits the source into the screen with its aspect ratio kept. A 1600 x 800 source (ratio 2) in
    // 1000 x 300 (ratio 3.33) takes the full height: scale 0.375, size 600 x 300, x = 500 - 300 =
    // 200. In 800 x 600 (ratio 1.33) it takes the full width: scale 0.5, size 800 x 400, y = 300 -
    // 200 = 100.
    if (screenRatio > sourceRatio) {
        fittedHeight = s.height();
        fittedWidth = int(s.height() * sourceRatio);
        scale = double(s.height()) / double(sourceHeight);
    } else {
        fittedWidth = s.width();
        fittedHeight = int(s.width() / sourceRatio);
        scale = double(s.width()) / double(sourceWidth);
    }
    m_resizeCenter->setGeometry(s.width() / 2 - fittedWidth / 2, s.height() / 2 - fittedHeight / 2,
                                int(sourceWidth * scale), int(sourceHeight * scale));
}
