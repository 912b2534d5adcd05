#include "Monitors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <map>
#include <memory>
#include <vector>

namespace tvc::platform {

struct Monitor {
    QPointer<QScreen> screen; // a real monitor
    MonitorDesc desc;         // a test monitor
    bool test = false;
};

namespace {

constexpr int kCaptionHeight = 23;

struct MonitorRegistry {
    // Records are never freed, so an old handle never points at freed memory; it simply stops
    // being listed.
    std::vector<std::unique_ptr<Monitor>> all;
    std::map<const QScreen *, Monitor *> byScreen;
    QList<Monitor *> testMonitors;
    bool testing = false;
};

MonitorRegistry &registry()
{
    static MonitorRegistry r;
    return r;
}

Monitor *monitorOfScreen(QScreen *screen)
{
    MonitorRegistry &r = registry();
    auto it = r.byScreen.find(screen);
    // A record whose screen went away may share the address of a new screen.
    if (it != r.byScreen.end() && it->second->screen == screen)
        return it->second;
    auto record = std::make_unique<Monitor>();
    record->screen = screen;
    Monitor *monitor = record.get();
    r.all.push_back(std::move(record));
    r.byScreen[screen] = monitor;
    return monitor;
}

bool isListed(Monitor *monitor)
{
    return monitor && monitors().contains(monitor);
}

qint64 area(const QRect &rect)
{
    return rect.isValid() ? qint64(rect.width()) * rect.height() : 0;
}

// A top-level window's frame; a child widget's own rectangle on the desktop.
QRect frameRectOf(const QWidget *widget)
{
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Watches top-level windows for the messages of the window system.
class WindowWatcher : public QObject {
public:
    struct Watch {
        QPointer<QWidget> widget;
        WindowMessageSink sink;
        int dpi = 0;
        QPointer<QWindow> window;
        QMetaObject::Connection screenChanged;
        QRect appliedGeometry; // the rectangle the last DPI change placed the window on
        bool delivering = false;
    };

    static WindowWatcher &instance()
    {
        static WindowWatcher watcher;
        return watcher;
    }

    void watch(QWidget *widget, const WindowMessageSink &sink)
    {
        auto it = m_watches.find(widget);
        if (it != m_watches.end()) {
            it->second->sink = sink;
            return;
        }
        auto w = std::make_shared<Watch>();
        w->widget = widget;
        w->sink = sink;
        w->dpi = currentDpi(widget);
        m_watches[widget] = w;
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this, widget]() { m_watches.erase(widget); });
        attachWindow(*w);
        connectScreens();
    }

    void unwatch(QWidget *widget)
    {
        auto it = m_watches.find(widget);
        if (it == m_watches.end())
            return;
        QObject::disconnect(it->second->screenChanged);
        m_watches.erase(it);
        widget->removeEventFilter(this);
        disconnect(widget, &QObject::destroyed, this, nullptr);
    }

    int dpiOf(const QWidget *widget) const
    {
        auto it = m_watches.find(widget);
        return it == m_watches.end() ? 0 : it->second->dpi;
    }

    bool inject(QWidget *widget, int newDpi)
    {
        auto it = m_watches.find(widget);
        if (it == m_watches.end() || newDpi <= 0)
            return false;
        return deliverDpiChange(it->second, newDpi);
    }

    void recheckAll()
    {
        // Copied: a delivery may add or end watches.
        std::vector<std::shared_ptr<Watch>> watches;
        for (const auto &entry : m_watches)
            watches.push_back(entry.second);
        for (const auto &w : watches)
            recheck(w, false);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto it = m_watches.find(static_cast<QWidget *>(object));
        if (it == m_watches.end())
            return false;
        std::shared_ptr<Watch> w = it->second;
        QWidget *widget = w->widget.data();
        if (!widget)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window appears at the DPI of its monitor; only later changes are messages.
            if (!w->delivering)
                w->dpi = currentDpi(widget);
            attachWindow(*w);
            break;
        case QEvent::WinIdChange:
        case QEvent::PlatformSurface:
            attachWindow(*w);
            break;
        case QEvent::Move:
            if (widget->isWindow())
                recheck(w, true);
            break;
        case QEvent::Resize:
            if (widget->isWindow()) {
                const QSize size = static_cast<QResizeEvent *>(event)->size();
                WindowMessage message;
                message.kind = WindowMessage::Size;
                message.width = size.width();
                message.height = size.height();
                if (w->sink)
                    w->sink(widget, &message);
                recheck(w, true);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    WindowWatcher() = default;

    static int currentDpi(const QWidget *widget)
    {
        const int dpi = monitorDpi(monitorFromWindow(widget));
        return dpi > 0 ? dpi : 96;
    }

    void attachWindow(Watch &w)
    {
        QWidget *widget = w.widget.data();
        if (!widget)
            return;
        QWindow *window = widget->windowHandle();
        if (!window || window == w.window)
            return;
        QObject::disconnect(w.screenChanged);
        w.window = window;
        QPointer<QWidget> guard = widget;
        w.screenChanged = connect(window, &QWindow::screenChanged, this, [this, guard]() {
            if (!guard)
                return;
            auto it = m_watches.find(guard.data());
            if (it != m_watches.end())
                recheck(it->second, false);
        });
    }

    void connectScreens()
    {
        if (m_screensConnected || !qGuiApp)
            return;
        m_screensConnected = true;
        for (QScreen *screen : QGuiApplication::screens())
            connectScreen(screen);
        connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
            connectScreen(screen);
            recheckAll();
        });
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen *) { recheckAll(); },
                Qt::QueuedConnection);
    }

    void connectScreen(QScreen *screen)
    {
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this]() { recheckAll(); });
        connect(screen, &QScreen::geometryChanged, this, [this]() { recheckAll(); });
    }

    void recheck(const std::shared_ptr<Watch> &w, bool byGeometry)
    {
        QWidget *widget = w->widget.data();
        if (!widget || w->delivering || !widget->isWindow() || !widget->isVisible())
            return;
        // The window's own answer to a DPI change must not start another one.
        if (byGeometry && w->appliedGeometry.isValid() && frameRectOf(widget) == w->appliedGeometry)
            return;
        w->appliedGeometry = QRect();
        const int dpi = monitorDpi(monitorFromWindow(widget));
        if (dpi <= 0 || dpi == w->dpi)
            return;
        deliverDpiChange(w, dpi);
    }

    bool deliverDpiChange(const std::shared_ptr<Watch> &w, int newDpi)
    {
        QPointer<QWidget> widget = w->widget;
        if (!widget)
            return false;
        const int oldDpi = w->dpi > 0 ? w->dpi : 96;
        w->dpi = newDpi;
        // Scaled about the top-left corner, as the window system suggests it.
        const QRect frame = frameRectOf(widget);
        const int width = qRound(double(frame.width()) * newDpi / oldDpi);
        const int height = qRound(double(frame.height()) * newDpi / oldDpi);
        WindowMessage message;
        message.kind = WindowMessage::DpiChanged;
        message.dpiX = newDpi;
        message.dpiY = newDpi;
        message.rect = {frame.left(), frame.top(), frame.left() + width, frame.top() + height};

        w->delivering = true;
        const bool consumed = w->sink ? w->sink(widget.data(), &message) : false;
        w->delivering = false;
        if (consumed || !widget)
            return consumed;
        const QRect rect(message.rect.left, message.rect.top, message.rect.right - message.rect.left,
                         message.rect.bottom - message.rect.top);
        if (rect.isValid()) {
            w->appliedGeometry = rect;
            moveWindow(widget.data(), rect, true);
        }
        return false;
    }

    std::map<const QWidget *, std::shared_ptr<Watch>> m_watches;
    bool m_screensConnected = false;
};

} // namespace

QList<Monitor *> monitors()
{
    MonitorRegistry &r = registry();
    if (r.testing)
        return r.testMonitors;
    QList<Monitor *> list;
    if (!qGuiApp)
        return list;
    for (QScreen *screen : QGuiApplication::screens())
        list.append(monitorOfScreen(screen));
    return list;
}

Monitor *primaryMonitor()
{
    for (Monitor *monitor : monitors()) {
        if (isPrimaryMonitor(monitor))
            return monitor;
    }
    return nullptr;
}

Monitor *monitorFromPoint(const QPoint &point)
{
    for (Monitor *monitor : monitors()) {
        if (monitorRect(monitor).contains(point))
            return monitor;
    }
    return primaryMonitor();
}

Monitor *monitorFromRect(const QRect &rect)
{
    Monitor *best = nullptr;
    qint64 bestArea = 0;
    for (Monitor *monitor : monitors()) {
        const qint64 a = area(monitorRect(monitor).intersected(rect));
        if (a > bestArea) {
            best = monitor;
            bestArea = a;
        }
    }
    return best ? best : primaryMonitor();
}

Monitor *monitorFromWindow(const QWidget *window)
{
    if (!window)
        return primaryMonitor();
    return monitorFromRect(frameRectOf(window));
}

bool monitorInfo(Monitor *monitor, MonitorInfo *info)
{
    if (!info)
        return false;
    *info = MonitorInfo();
    if (!isListed(monitor))
        return false;
    if (monitor->test) {
        info->rect = monitor->desc.geometry;
        info->workArea = monitor->desc.availableGeometry;
        info->primary = monitor->desc.primary;
        return true;
    }
    QScreen *screen = monitor->screen.data();
    if (!screen)
        return false;
    info->rect = screen->geometry();
    info->workArea = screen->availableGeometry();
    info->primary = screen == QGuiApplication::primaryScreen();
    return true;
}

QRect monitorRect(Monitor *monitor)
{
    MonitorInfo info;
    monitorInfo(monitor, &info);
    return info.rect;
}

QRect monitorWorkArea(Monitor *monitor)
{
    MonitorInfo info;
    monitorInfo(monitor, &info);
    return info.workArea;
}

bool isPrimaryMonitor(Monitor *monitor)
{
    MonitorInfo info;
    monitorInfo(monitor, &info);
    return info.primary;
}

int monitorDpi(Monitor *monitor)
{
    if (!isListed(monitor))
        return 0;
    if (monitor->test)
        return monitor->desc.dpi;
    QScreen *screen = monitor->screen.data();
    return screen ? qRound(screen->logicalDotsPerInchX()) : 0;
}

QScreen *monitorScreen(Monitor *monitor)
{
    if (!isListed(monitor) || monitor->test)
        return nullptr;
    return monitor->screen.data();
}

int captionHeight()
{
    return kCaptionHeight;
}

void moveWindow(QWidget *window, const QRect &rect, bool repaint)
{
    if (!window)
        return;
    // A child window is placed in its parent's coordinates.
    if (!window->isWindow()) {
        window->setGeometry(rect);
        if (repaint)
            window->update();
        return;
    }
    QWidget *top = window;
    // The rectangle is the frame's; the widget's geometry is the part inside the frame.
    const QRect frame = top->frameGeometry();
    const QRect inner = top->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                           frame.right() - inner.right(), frame.bottom() - inner.bottom());
    top->setGeometry(rect.marginsRemoved(margins));
    if (repaint)
        top->update();
}

QByteArray windowMessageEventType()
{
    return QByteArrayLiteral("tvc_window_message");
}

void watchWindowMessages(QWidget *window, const WindowMessageSink &sink)
{
    if (window)
        WindowWatcher::instance().watch(window, sink);
}

void unwatchWindowMessages(QWidget *window)
{
    if (window)
        WindowWatcher::instance().unwatch(window);
}

int watchedWindowDpi(const QWidget *window)
{
    return WindowWatcher::instance().dpiOf(window);
}

void setTestMonitors(const QList<MonitorDesc> &descs)
{
    MonitorRegistry &r = registry();
    r.testMonitors.clear();
    r.testing = !descs.isEmpty();
    for (const MonitorDesc &desc : descs) {
        auto record = std::make_unique<Monitor>();
        record->test = true;
        record->desc = desc;
        if (!record->desc.availableGeometry.isValid())
            record->desc.availableGeometry = desc.geometry;
        r.testMonitors.append(record.get());
        r.all.push_back(std::move(record));
    }
    WindowWatcher::instance().recheckAll();
}

bool hasTestMonitors()
{
    return registry().testing;
}

bool injectDpiChange(QWidget *window, int newDpi)
{
    return window && WindowWatcher::instance().inject(window, newDpi);
}

} // namespace tvc::platform
