/*
 * Keeps a widget and its descendants sized and styled for the DPI factor of their monitor, and
 * saves and restores window geometry. The first show, a native DPI message or a status check leads
 * to dpiChangedEvent, which filters repeats; dpiChangedEventImpl then applies the stored records,
 * runs their callbacks and asks the view for its rectangle. m_state orders this: 0 before the
 * first show, 1 and 2 while it is under way, 3 afterwards. init() must run first to connect the
 * monitor signals, and m_infos keeps parents ahead of their descendants.
 */
#include "TVCWidgetDpiAdapter.h"

#include "TVCThemeManager.h"
#include "dpi-screens.h"

#include "Monitors.h"
#include "app-state.h"
#include "live-objects.h"
#include "tracelog.h"

#include <QDataStream>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtWidgets/private/qwidget_p.h>
#include <qpa/qwindowsysteminterface.h>

namespace {

constexpr const char *kModule = "dpi-adapter";
constexpr quint32 kGeometryMagic = 0x1D9D0CB;
// restoreGeometry refuses data with a higher major version, so raise this when a field is added to
// the stream, and read the new field behind a version test there.
constexpr quint16 kGeometryMajorVersion = 3;
constexpr quint16 kGeometryMinorVersion = 0;
constexpr int kTitleBarHeight = 20;

const char *boolText(bool value)
{
    return value ? "true" : "false";
}

// Returns the bytes by value; callers must keep the result alive while a log call uses its
// constData().
QByteArray objectNameOf(const QWidget *widget)
{
    return widget->objectName().toUtf8();
}

// A docked dock is no window of its own, so its first show comes through dockWidgetFirstShow() and
// not through event(). A floating one is handled like a window.
bool isDockedDock(const QWidget *widget)
{
    const auto *dock = qobject_cast<const QDockWidget *>(widget);
    return dock && !dock->isFloating();
}

bool isSelfOrDescendant(const QWidget *widget, const QWidget *ancestor)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// WindowRect's right and bottom lie just past the area: left 100 and right 500 give a width of
// 400.
QRect toQRect(const tvc::platform::WindowRect &rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

tvc::platform::WindowRect toWindowRect(const QRect &rect)
{
    // Adds width and height instead of using QRect::right() and bottom(), which are one less. A
    // left of 100 and a width of 400 must give 500 again, not 499, or each round trip would shrink
    // the window.
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Window-system messages reach the view through its native-event hook, as they would from the
// window system itself.
bool deliverWindowMessage(QWidget *window, tvc::platform::WindowMessage *message)
{
    // Without a native window there is nothing to deliver to, and the caller is told so by false.
    QWindow *handle = window->windowHandle();
    if (!handle)
        return false;
    long result = 0;
    return QWindowSystemInterface::handleNativeEvent(handle, tvc::platform::windowMessageEventType(), message,
                                                     &result);
}

// Makes a rectangle reachable on the free area: some of it on the area, its top at least a
// title bar below the area's top.
void makeReachable(QRect &rect, const QRect &available)
{
    // On an area of 1920x1040 at the origin, a rectangle of 800x600 at (2500, 100) has its right
    // edge pulled from 3299 to 1919, so it ends up at x 1120. One that already touches the area
    // keeps its horizontal place.
    if (!rect.intersects(available)) {
        rect.moveBottom(qMin(rect.bottom(), available.bottom()));
        rect.moveLeft(qMax(rect.left(), available.left()));
        rect.moveRight(qMin(rect.right(), available.right()));
    }
    rect.moveTop(qMax(rect.top(), available.top() + kTitleBarHeight));
}

// Clears the flag on every way out of the scope, exceptions included. A flag left set would make
// dpiChangedEvent drop all later changes.
struct ChangingGuard {
    explicit ChangingGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ChangingGuard() { m_flag = false; }
    ChangingGuard(const ChangingGuard &) = delete;
    ChangingGuard &operator=(const ChangingGuard &) = delete;
    bool &m_flag;
};

} // namespace

// The connected function holds a plain widget pointer and the adapter, so it must not outlive the
// record.
TVCWidgetDpiAdapter::WidgetDpiAdapterInfo::~WidgetDpiAdapterInfo()
{
    QObject::disconnect(destroyedConnection);
}

// Dropping the last reference to an entry is enough to stop the notifications of its screen.
TVCWidgetDpiAdapter::ScreenConnection::~ScreenConnection()
{
    QObject::disconnect(connection);
}

TVCWidgetDpiAdapter::TVCWidgetDpiAdapter() = default;

TVCWidgetDpiAdapter::TVCWidgetDpiAdapter(const TVCWidgetDpiAdapter &other) = default;

TVCWidgetDpiAdapter &TVCWidgetDpiAdapter::operator=(const TVCWidgetDpiAdapter &other) = default;

TVCWidgetDpiAdapter::~TVCWidgetDpiAdapter()
{
    // This connection has the application as its context, so the end of the widget would not cut
    // it, and its function would be called on a dead adapter.
    QObject::disconnect(m_screenAddedConnection);
    QObject::disconnect(m_screenRemovedConnection);
    // The view's QObject outlives this base: its children's destroyed() must not reach us then.
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(m_infos))
        QObject::disconnect(info->destroyedConnection);
    for (const ScreenConnectionPtr &connection : qAsConst(m_screenConnections))
        QObject::disconnect(connection->connection);
}

void TVCWidgetDpiAdapter::closeNoButton() {}

// With true, nativeEvent passes the DPI message on to the base handler after rewriting its
// rectangle; with false it ends there.
bool TVCWidgetDpiAdapter::needQtProcessDpiChangedEvent() const
{
    return true;
}

bool TVCWidgetDpiAdapter::needProcessScreenChangedEvent() const
{
    return true;
}

void TVCWidgetDpiAdapter::onDpiChanged(double, double, bool) {}

// The rectangle returned here is written into the window system's message, so an override decides
// the new geometry with it.
QRect TVCWidgetDpiAdapter::onDpiChanged(double, double, const QRect &suggested, bool)
{
    return suggested;
}

void TVCWidgetDpiAdapter::onScreenAvailableGeometryChanged(const QRect &) {}

void TVCWidgetDpiAdapter::onScreenRemoved() {}

// The answer for DPI changes that are filtered out or come before the first show.
QRect TVCWidgetDpiAdapter::getSuggestedRect(const QRect &suggested) const
{
    return suggested;
}

// A factor and not dots per inch: 1.0 stands for 96 DPI, 1.5 for 144.
double TVCWidgetDpiAdapter::getDpi() const
{
    return m_dpi;
}

// --- monitors --------------------------------------------------------------------------------

void TVCWidgetDpiAdapter::init(QWidget *widget)
{
    // Screens present now are connected here, later ones through screenAdded.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(widget, screen);
    m_screenAddedConnection = QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp,
                                               [this, widget](QScreen *screen) { watchScreen(widget, screen); });
    m_screenRemovedConnection =
        QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, widget,
                         [this, widget](QScreen *screen) { onScreenRemovedFromApp(widget, screen); });
    tvc::platform::watchWindowMessages(widget, &deliverWindowMessage);
}

void TVCWidgetDpiAdapter::watchScreen(QWidget *widget, QScreen *screen) const
{
    // The entry for a screen is reused and its old connection cut first, so watching the same
    // screen twice does not bring two notifications.
    ScreenConnectionPtr entry = getScreenConnection(screen);
    QObject::disconnect(entry->connection);
    auto *self = const_cast<TVCWidgetDpiAdapter *>(this);
    entry->connection = QObject::connect(
        screen, &QScreen::availableGeometryChanged, widget,
        [self, widget, screen](const QRect &available) { self->onScreenGeometryChanged(widget, screen, available); },
        Qt::QueuedConnection);
}

// A dock is judged by the adapter found from its parent. Without such an adapter it counts as not
// minimized.
bool TVCWidgetDpiAdapter::isOwnWidgetMinimized() const
{
    QWidget *self = selfWidget();
    if (qobject_cast<QDockWidget *>(self)) {
        TVCWidgetDpiAdapter *holder = TVCDpiHelper::findAdapter(self->parentWidget());
        return holder && holder->selfWidget()->isMinimized();
    }
    return self->isMinimized();
}

void TVCWidgetDpiAdapter::onScreenGeometryChanged(QWidget *widget, QScreen *screen, const QRect &available)
{
    if (tvc_get_app_exiting() || !tvc_object_is_valid(widget))
        return;
    const auto *dock = qobject_cast<QDockWidget *>(widget);
    const bool topLevel = dock ? dock->isFloating() : widget->isWindow();
    // Only the view's own screen matters, and a docked dock follows its window. A minimized view
    // is skipped; nativeEvent catches up on the area for a factor that changed meanwhile.
    if (!topLevel || screen != getScreen(this) || isOwnWidgetMinimized())
        return;
    tvc_debug(false, kModule, __FILE__, __LINE__, 3,
              "screen available geometry change event, dpi = %lf, class name: %s, object name: %s", m_dpi,
              widget->metaObject()->className(), objectNameOf(widget).constData());
    // The call is posted and may run after the widget has gone. The guard is therefore tested
    // before anything is reached through this.
    const tvc::ObjectGuard guard = tvc_object_guard(widget);
    tvc_async_invoke(widget, [this, guard, available]() {
        if (tvc_object_is_valid(guard))
            screenAvailableGeometryChangedEvent(available);
    });
}

void TVCWidgetDpiAdapter::onScreenRemovedFromApp(QWidget *widget, QScreen *screen)
{
    if (tvc_get_app_exiting() || !tvc_object_is_valid(widget))
        return;
    // Runs backwards so that a removal does not shift the entries still to be looked at. The
    // connection ends with its entry.
    for (int i = m_screenConnections.size() - 1; i >= 0; --i) {
        if (m_screenConnections.at(i)->screen == screen)
            m_screenConnections.removeAt(i);
    }
    if (screen == getScreen(this))
        onScreenRemoved();
}

// Finds the entry of a screen or adds an empty one; the caller makes the connection.
TVCWidgetDpiAdapter::ScreenConnectionPtr TVCWidgetDpiAdapter::getScreenConnection(QScreen *screen) const
{
    for (const ScreenConnectionPtr &entry : qAsConst(m_screenConnections)) {
        if (entry->screen == screen)
            return entry;
    }
    auto entry = std::make_shared<ScreenConnection>();
    entry->screen = screen;
    m_screenConnections.append(entry);
    return entry;
}

void TVCWidgetDpiAdapter::screenAvailableGeometryChangedEvent(const QRect &available)
{
    onScreenAvailableGeometryChanged(available);
    // A callback may add or drop records, so the loop runs over a copy and checks each record
    // against the live list.
    const QList<WidgetDpiAdapterInfoPtr> infos = m_infos;
    for (const WidgetDpiAdapterInfoPtr &info : infos) {
        if (!m_infos.contains(info))
            continue; // its widget went meanwhile
        const auto callbacks = info->screenAvailableGeometryChangedCallbacks;
        for (const auto &callback : callbacks)
            callback(available);
    }
}

// --- records ---------------------------------------------------------------------------------

TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr TVCWidgetDpiAdapter::getWidgetDpiAdapterInfo(QWidget *widget) const
{
    bool created = false;
    return getWidgetDpiAdapterInfo(widget, created);
}

// Finds or creates the record of a widget; created tells the caller which of the two happened, so
// that it can set up a new one.
TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr TVCWidgetDpiAdapter::getWidgetDpiAdapterInfo(QWidget *widget,
                                                                                          bool &created) const
{
    removeInfosOf(nullptr); // the records of widgets that went unannounced
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(m_infos)) {
        if (info->widget == widget) {
            created = false;
            return info;
        }
    }
    created = true;
    auto info = std::make_shared<WidgetDpiAdapterInfo>();
    info->widget = widget;
    // A widget's record precedes the records of its descendants.
    int position = m_infos.size();
    // With records for A and its grandchild C, a new record for B between them goes in front of C,
    // giving A, B, C. Without a descendant in the list it goes to the end. dpiChangedEventImpl
    // relies on this order to treat parents first.
    for (int i = 0; i < m_infos.size(); ++i) {
        if (isSelfOrDescendant(m_infos.at(i)->widget, widget)) {
            position = i;
            break;
        }
    }
    m_infos.insert(position, info);
    QWidget *self = selfWidget();
    // The view's own record needs no such connection, since it goes with the adapter.
    if (widget != self) {
        info->destroyedConnection = QObject::connect(widget, &QObject::destroyed, self,
                                                     [this, widget]() { removeInfosOf(widget); });
    }
    return info;
}

// Passing null clears the records whose widget pointer now reads null. The loop runs backwards
// because it removes while it counts.
void TVCWidgetDpiAdapter::removeInfosOf(const QWidget *widget) const
{
    for (int i = m_infos.size() - 1; i >= 0; --i) {
        if (m_infos.at(i)->widget == widget)
            m_infos.removeAt(i);
    }
}

// --- events ----------------------------------------------------------------------------------

void TVCWidgetDpiAdapter::notifyFirstShow(const std::function<void()> &callback)
{
    m_firstShowCallbacks.append(callback);
}

void TVCWidgetDpiAdapter::notifyDpiChangedBefore(const std::function<void(bool)> &callback)
{
    m_dpiChangedBeforeCallbacks.append(callback);
}

void TVCWidgetDpiAdapter::firstShowEvent(const QWidget *) const
{
    // The copy lets a callback register another one without upsetting the loop; the new one is not
    // called in this round.
    const auto callbacks = m_firstShowCallbacks;
    for (const auto &callback : callbacks) {
        if (callback)
            callback();
    }
}

bool TVCWidgetDpiAdapter::event(QWidget *widget, QEvent *event, const std::function<bool(QEvent *)> &base)
{
    // State 0 makes this happen once: hiding and showing the view again goes straight to the base
    // handler.
    if (event->type() == QEvent::Show && m_state == 0 && !isDockedDock(widget)) {
        firstShowEvent(widget);
        m_state = 1;
        const double dpi = TVCDpiHelper::getDpi(widget);
        m_state = 2;
        // Runs before the base handler, so sizes and style sheets are in place when the widget
        // handles its Show. State 3 must wait until afterwards, because dpiChangedEvent filters a
        // first show in that state.
        dpiChangedEvent(widget, dpi, QRect(), true, false, true);
        m_state = 3;
    }
    return base(event);
}

// The first show of a docked dock, with the same steps as in event(). The passed factor is ignored
// and the current one read from the widget.
void TVCWidgetDpiAdapter::dockWidgetFirstShow(double)
{
    QWidget *self = selfWidget();
    if (m_state != 0 || !isDockedDock(self))
        return;
    firstShowEvent(self);
    m_state = 1;
    const double dpi = TVCDpiHelper::getDpi(self);
    m_state = 2;
    dpiChangedEvent(self, dpi, QRect(), true, false, true);
    m_state = 3;
}

// Decides whether a change is carried out and returns the rectangle the window should take. A
// filtered change returns getSuggestedRect and leaves m_dpi as it was.
QRect TVCWidgetDpiAdapter::dpiChangedEvent(const QWidget *widget, double dpi, const QRect &suggested,
                                           bool firstShow, bool dynamicUpdate, bool updateCss)
{
    const char *className = widget->metaObject()->className();
    const QByteArray objectName = objectNameOf(widget);
    if (firstShow && m_state == 3) {
        tvc_debug(false, kModule, __FILE__, __LINE__, 3,
                  "filter dpi change event, repeat process, dpi = %lf, class name: %s, object name: %s", dpi,
                  className, objectName.constData());
        return getSuggestedRect(suggested);
    }
    // Applying a factor resizes widgets and runs callbacks, which can report a change again. Such
    // a nested call is turned away, or the work would start over inside itself.
    if (m_inChanging) {
        tvc_debug(false, kModule, __FILE__, __LINE__, 5,
                  "dpi change event, dpi is in changing, dpi = %lf, first show: %s, dynamic update: %s, class name: "
                  "%s, object name: %s",
                  dpi, boolText(firstShow), boolText(dynamicUpdate), className, objectName.constData());
        return getSuggestedRect(suggested);
    }
    // Either flag forces the work even at an unchanged factor. Without them, a message for 1.5
    // while m_dpi is 1.5 is filtered.
    if (m_state != 0 && (firstShow || dynamicUpdate || dpi != m_dpi)) {
        tvc_debug(false, kModule, __FILE__, __LINE__, 5,
                  "dpi change event, dpi = %lf, first show: %s, dynamic update: %s, class name: %s, object name: %s",
                  dpi, boolText(firstShow), boolText(dynamicUpdate), className, objectName.constData());
        const double oldDpi = m_dpi;
        // Stored before the work starts, so getDpi() gives callbacks the new factor; the old one
        // travels on as a parameter for ratios.
        m_dpi = dpi;
        return dpiChangedEventImpl(widget, dpi, oldDpi, suggested, firstShow, updateCss);
    }
    tvc_debug(false, kModule, __FILE__, __LINE__, 5,
              "filter dpi change event, dpi = %lf, first show: %s, dynamic update: %s, class name: %s, object name: %s",
              dpi, boolText(firstShow), boolText(dynamicUpdate), className, objectName.constData());
    return getSuggestedRect(suggested);
}

QRect TVCWidgetDpiAdapter::dpiChangedEventImpl(const QWidget *widget, double dpi, double oldDpi,
                                               const QRect &suggested, bool firstShow, bool updateCss)
{
    ChangingGuard changing(m_inChanging);

    // Runs before a record is applied, so these callbacks still find the widgets in their old
    // sizes.
    const auto beforeCallbacks = m_dpiChangedBeforeCallbacks;
    for (const auto &callback : beforeCallbacks) {
        if (callback)
            callback(firstShow);
    }

    // The records of the widget and its descendants, parents first.
    QList<WidgetDpiAdapterInfoPtr> infos;
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(m_infos)) {
        if (isSelfOrDescendant(info->widget, widget))
            infos.append(info);
    }
    // A starting widget without a record gets its layout scaled here. One with a record is left to
    // applyInfo, where the record decides about the layout.
    if (infos.isEmpty() || infos.first()->widget != widget)
        TVCDpiHelper::updateLayout(widget, dpi);

    // A record leaves m_infos when its widget is destroyed; such records are skipped.
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(infos)) {
        if (m_infos.contains(info))
            applyInfo(*info, dpi, firstShow, updateCss);
    }
    // A second pass, so that a callback finds the whole tree already scaled and not just the
    // widgets ahead of its own.
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(infos)) {
        if (!m_infos.contains(info))
            continue;
        const auto callbacks = info->dpiChangedCallbacks;
        for (const auto &callback : callbacks) {
            if (callback)
                callback(dpi, oldDpi, firstShow);
        }
    }

    QRect result = suggested;
    // An update that starts at a child must not move the window, so the view's hooks are left out
    // and the suggestion is returned unchanged.
    if (widget == selfWidget()) {
        // The overload with a rectangle goes first: when the second hook runs, the view has
        // settled its geometry.
        result = onDpiChanged(dpi, oldDpi, suggested, firstShow);
        onDpiChanged(dpi, oldDpi, firstShow);
    }
    return result;
}

void TVCWidgetDpiAdapter::applyInfo(const WidgetDpiAdapterInfo &info, double dpi, bool firstShow, bool updateCss)
{
    QWidget *widget = info.widget;
    // The value counts when isSet is true; the same holds for the sizes and margins below, so an
    // unset field leaves the widget's property alone.
    if (info.updateLayout.isSet && info.updateLayout.value)
        TVCDpiHelper::updateLayout(widget, dpi);

    if (updateCss) {
        const QString text = info.dynamicStyleSheet ? info.dynamicStyleSheet(dpi, firstShow) : QString();
        // With no style source at all the widget keeps the sheet it has; applying an empty text
        // would wipe one set elsewhere.
        if (!info.cssNames.isEmpty() || !info.styleSheet.isEmpty() || !text.isEmpty())
            applyStyleSheet(widget, dpi, info.cssNames, info.styleSheet, text);
    }

    if (info.minimumWidth.isSet && info.minimumHeight.isSet)
        TVCDpiHelper::updateMinimumSize(widget, QSize(info.minimumWidth.value, info.minimumHeight.value), dpi);
    else if (info.minimumWidth.isSet)
        TVCDpiHelper::updateMinimumWidth(widget, info.minimumWidth.value, dpi);
    else if (info.minimumHeight.isSet)
        TVCDpiHelper::updateMinimumHeight(widget, info.minimumHeight.value, dpi);

    if (info.maximumWidth.isSet && info.maximumHeight.isSet)
        TVCDpiHelper::updateMaximumSize(widget, QSize(info.maximumWidth.value, info.maximumHeight.value), dpi);
    else if (info.maximumWidth.isSet)
        TVCDpiHelper::updateMaximumWidth(widget, info.maximumWidth.value, dpi);
    else if (info.maximumHeight.isSet)
        TVCDpiHelper::updateMaximumHeight(widget, info.maximumHeight.value, dpi);

    if (info.contentsMargins.isSet)
        TVCDpiHelper::updateContentMargins(widget, info.contentsMargins.value, dpi);

    // Comes after the limits, so the clamp uses those of the new factor. If the scaled size is
    // 600x450 and the maximum width 500, the widget starts at 500x450. Later changes skip this and
    // keep the size the window has by then.
    if (firstShow && info.initSize.isSet) {
        const QSize size = TVCDpiHelper::calculate(dpi, info.initSize.value)
                               .expandedTo(widget->minimumSize())
                               .boundedTo(widget->maximumSize());
        QRect rect(QPoint(0, 0), size);
        // normalGeometry may adjust the rectangle; its size is taken and its position dropped.
        normalGeometry(this, getScreenAvailableRect(this), rect);
        widget->resize(rect.size());
    }
}

void TVCWidgetDpiAdapter::applyStyleSheet(QWidget *widget, double dpi, const QList<QByteArray> &names,
                                          const QString &styleSheet, const QString &dynamicText)
{
    TVCThemeManager *theme = TVCThemeManager::instance();
    // The order matters: between rules of equal weight the later one wins, so the dynamic text
    // overrides the record's sheet, and that overrides the named ones.
    const QString css = theme->loadCss(dpi, names) + theme->preprocessCss(dpi, styleSheet)
                        + theme->preprocessCss(dpi, dynamicText);
    // Setting a style sheet makes Qt polish the widget and its children again, so an equal text is
    // not set twice.
    if (css != widget->styleSheet())
        widget->setStyleSheet(css);
}

// Applies the records again at the current factor, for example after one has changed. In state 0
// the call is filtered, as the first show will apply them.
void TVCWidgetDpiAdapter::dpiDynamicUpdate(const QWidget *widget, bool updateCss)
{
    dpiChangedEvent(widget, m_dpi, QRect(), false, true, updateCss);
}

void TVCWidgetDpiAdapter::dpiDynamicUpdateBeforeFirstShow(double dpi, const QWidget *widget)
{
    if (m_state != 0)
        return;
    // State 2 lets the call past the state test in dpiChangedEvent. Going back to 0 afterwards
    // keeps the real first show, with its callbacks and start sizes, still to come.
    m_state = 2;
    dpiChangedEvent(widget, dpi, QRect(), false, true, true);
    m_state = 0;
}

void TVCWidgetDpiAdapter::checkStatusChanged(TVCDpiHelper::Screen *screen)
{
    if (m_state != 3)
        return;
    QWidget *self = selfWidget();
    // A null screen means that the factor is read from the view itself.
    const double dpi = screen ? getMonitorDpi(screen) : TVCDpiHelper::getDpi(self);
    if (dpi == m_dpi)
        return;
    // Remembered for nativeEvent: the message that follows for a minimized view takes another path
    // there.
    m_minimizedDpiChanged = isOwnWidgetMinimized();
    tvc_debug(false, kModule, __FILE__, __LINE__, 4,
              "check dpi changed, dpi = %lf, minimized dpi changed: %s, class name: %s, object name: %s", dpi,
              boolText(m_minimizedDpiChanged), self->metaObject()->className(), objectNameOf(self).constData());
    dpiChangedEvent(self, dpi, QRect(), false, true, true);
}

bool TVCWidgetDpiAdapter::nativeEvent(const QWidget *widget, const QByteArray &eventType, void *message, long *result,
                                      const std::function<bool(const QByteArray &, void *, long *)> &base)
{
    using tvc::platform::WindowMessage;
    auto *windowMessage = static_cast<WindowMessage *>(message);
    // The kind is read after the type has matched, since another message type would not point to a
    // WindowMessage.
    if (!windowMessage || eventType != tvc::platform::windowMessageEventType()
        || windowMessage->kind != WindowMessage::DpiChanged)
        return base(eventType, message, result);

    // Before the first show no factor is applied; the message just gets the view's preferred
    // rectangle.
    if (m_state == 0) {
        windowMessage->rect = toWindowRect(getSuggestedRect(toQRect(windowMessage->rect)));
        return needQtProcessDpiChangedEvent() ? base(eventType, message, result) : true;
    }
    // The new vertical DPI, as the window system reports it.
    const double dpi = windowMessage->dpiY / 96.0;
    if (!m_minimizedDpiChanged) {
        const QRect rect = dpiChangedEvent(widget, dpi, toQRect(windowMessage->rect), false, false, true);
        // The view's rectangle goes back into the message, so that the base handler and the sender
        // see it instead of the suggestion.
        windowMessage->rect = toWindowRect(rect);
        return needQtProcessDpiChangedEvent() ? base(eventType, message, result) : true;
    }
    // The factor changed while minimized: take it now without style sheet work.
    dpiChangedEvent(widget, dpi, QRect(), false, true, false);
    // Changes of the free area were skipped while the view was minimized, so the present area is
    // reported now.
    if (QScreen *screen = getScreen(this))
        screenAvailableGeometryChangedEvent(screen->availableGeometry());
    m_minimizedDpiChanged = false;
    return true;
}

// --- geometry --------------------------------------------------------------------------------

QRect TVCWidgetDpiAdapter::showAsDefaultSize(const QRect &defaultGeometry, const QRect &available)
{
    // On an area 1920 wide this leaves 1918, one pixel free on each side. A default of 1000x1200
    // on a height of 1040 keeps its width and left edge, but takes the full height of the area.
    QRect r = available.adjusted(1, 0, -1, 0);
    if (defaultGeometry.width() < r.width()) {
        r.setLeft(defaultGeometry.left());
        r.setWidth(defaultGeometry.width());
    }
    if (defaultGeometry.height() < r.height()) {
        r.setTop(defaultGeometry.top());
        r.setHeight(defaultGeometry.height());
    }
    QWidget *self = selfWidget();
    for (const WidgetDpiAdapterInfoPtr &info : qAsConst(m_infos)) {
        if (info->widget != self)
            continue;
        // Before the first factor is applied, the one the view would get.
        const double dpi = m_dpi > 0.0 ? m_dpi : TVCDpiHelper::getDpi(self);
        // The minimum is applied before the maximum, so the maximum wins if the two contradict
        // each other.
        if (info->minimumWidth.isSet)
            r.setWidth(qMax(r.width(), TVCDpiHelper::calculate(dpi, info->minimumWidth.value)));
        if (info->minimumHeight.isSet)
            r.setHeight(qMax(r.height(), TVCDpiHelper::calculate(dpi, info->minimumHeight.value)));
        if (info->maximumWidth.isSet)
            r.setWidth(qMin(r.width(), TVCDpiHelper::calculate(dpi, info->maximumWidth.value)));
        if (info->maximumHeight.isSet)
            r.setHeight(qMin(r.height(), TVCDpiHelper::calculate(dpi, info->maximumHeight.value)));
        break;
    }
    // Right and bottom are corrected first, left and top last. A rectangle larger than the area
    // therefore keeps its top left corner in view and runs over at the other side.
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

QByteArray TVCWidgetDpiAdapter::saveGeometry(QWidget *widget) const
{
    return saveGeometry(widget, widget->geometry());
}

QByteArray TVCWidgetDpiAdapter::saveGeometry(QWidget *widget, const QRect &geometry) const
{
    const QList<tvc::platform::Monitor *> monitors = tvc::platform::monitors();
    const int index = getScreenIndex(widget);
    // An index outside the list, as for a view on no known monitor, falls back to the primary one.
    tvc::platform::Monitor *monitor = index >= 0 && index < monitors.size() ? monitors.at(index) : getPrimaryMonitor();
    const Qt::WindowStates state = widget->windowState();

    QByteArray array;
    QDataStream stream(&array, QIODevice::WriteOnly);
    // A fixed stream version keeps the byte layout of the rectangles the same under other Qt
    // versions; restoreGeometry must set the same one.
    stream.setVersion(QDataStream::Qt_4_0);
    // The order of the fields is the format, and restoreGeometry reads them in the same order. The
    // last one is the caller's rectangle, which can differ from the widget's present geometry.
    stream << kGeometryMagic << kGeometryMajorVersion << kGeometryMinorVersion << widget->frameGeometry()
           << widget->normalGeometry() << qint32(index) << quint8(state & Qt::WindowMaximized)
           << quint8(state & Qt::WindowFullScreen) << qint32(getMonitorRect(monitor).width()) << geometry;
    return array;
}

bool TVCWidgetDpiAdapter::restoreGeometry(QWidget *widget, const QByteArray &geometry) const
{
    // Fewer than four bytes cannot even hold the leading number.
    if (geometry.size() < 4)
        return false;
    QDataStream stream(geometry);
    stream.setVersion(QDataStream::Qt_4_0);

    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor;
    if (magic != kGeometryMagic || major > kGeometryMajorVersion)
        return false;

    QRect frame;
    QRect normal;
    qint32 screenIndex = -1;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    qint32 savedScreenWidth = 0;
    QRect savedGeometry;
    stream >> frame >> normal >> screenIndex >> maximized >> fullScreen;
    // Data of major version 1 ends before the screen width and data of version 2 before the last
    // rectangle; these then keep their start values.
    if (major > 1)
        stream >> savedScreenWidth;
    if (major > 2)
        stream >> savedGeometry;
    // Cut-off data would otherwise place the window on zero rectangles.
    if (stream.status() != QDataStream::Ok)
        return false;

    const QList<tvc::platform::Monitor *> monitors = tvc::platform::monitors();
    // The monitor may have gone since the data was saved, so the primary one takes its place.
    if (screenIndex < 0 || screenIndex >= monitors.size())
        screenIndex = getPrimaryScreenIndex();
    if (screenIndex < 0 || screenIndex >= monitors.size())
        return false; // no monitor to restore onto
    tvc::platform::Monitor *monitor = monitors.at(screenIndex);
    const int screenWidth = getMonitorRect(monitor).width();
    // The width is a divisor in the tests below.
    if (screenWidth <= 0)
        return false;

    // Data from a monitor of a very different width is refused: 1920 saved against 2560 now is
    // 0.75 and fails, against 1600 it is 1.2 and passes. Without a saved width the frame is
    // measured instead, so one of 3000 on 1920 fails at about 1.56.
    if (savedScreenWidth != 0) {
        const double ratio = double(savedScreenWidth) / screenWidth;
        if (ratio < 0.8 || ratio > 1.25)
            return false;
    } else if (!maximized && !fullScreen && double(frame.width()) / screenWidth > 1.5) {
        return false;
    }

    // The widget's preferred size stands in for a missing normal rectangle. sizeHint can itself be
    // invalid for a widget without a layout, which the next step covers.
    if (!normal.isValid())
        normal = QRect(QPoint(0, 20), widget->sizeHint());
    if (!normal.isValid())
        normal.setSize(normal.size().expandedTo(QWidgetPrivate::get(widget)->adjustedSize()));

    const QRect available = getMonitorAvailableRect(monitor);
    makeReachable(savedGeometry, available);
    makeReachable(normal, available);

    if (maximized || fullScreen) {
        Qt::WindowStates state = widget->windowState();
        // A window already in full screen is just moved to the target monitor; giving it the
        // normal rectangle would shrink it.
        if (state & Qt::WindowFullScreen) {
            widget->move(available.topLeft());
        } else if (state & Qt::WindowMaximized) {
            // Leaves the maximized state so that the window can move to another monitor. The local
            // state still holds the flag and brings it back below.
            widget->setWindowState(Qt::WindowNoState);
            if (screenIndex != getScreenIndex(widget))
                widget->setGeometry(normal);
        } else {
            widget->setGeometry(normal);
        }
        if (maximized)
            state |= Qt::WindowMaximized;
        if (fullScreen)
            state |= Qt::WindowFullScreen;
        widget->setWindowState(state);
        // What normalGeometry() reports while maximized or full screen.
        if (widget->isWindow())
            QWidgetPrivate::get(widget)->topData()->normalGeometry = normal;
    } else {
        // Clears just the two enlarged states and keeps others, such as minimized.
        widget->setWindowState(widget->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        // Data older than version 3 has no saved geometry, so the normal rectangle is used.
        widget->setGeometry(major < 3 ? normal : savedGeometry);
    }
    return true;
}
