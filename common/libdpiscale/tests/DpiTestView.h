/*
 * Joins a QDialog with the DPI adapter so that tests can send it messages and inspect what the
 * adapter did. Events and native messages go to the adapter together with QDialog's own handler as
 * a callback. The adapter's calls back into the view are stored in lists, and optional functions
 * let a test step in or change the answer.
 */
#pragma once
// A minimal DPI-aware top-level view for the tests: a QDialog joined with the adapter, its events
// forwarded as a real view forwards them, and its hooks recorded.

#include "TVCWidgetDpiAdapter.h"

#include "Monitors.h"

#include <QDialog>
#include <QEvent>
#include <QList>
#include <QRect>

#include <functional>

class DpiTestView : public QDialog, public TVCWidgetDpiAdapter {
public:
    struct DpiCall {
        double dpi;
        double oldDpi;
        QRect suggested;
        bool firstShow;
    };

    // Frameless, as the library's views are: the window rectangle is the widget's geometry.
    explicit DpiTestView(QWidget *parent = nullptr) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        init(this);
    }

    // The adapter interface asks for a mutable widget from a const method, hence the cast.
    QWidget *selfWidget() const override { return const_cast<DpiTestView *>(this); }
    QByteArray saveGeometry() const override { return TVCWidgetDpiAdapter::saveGeometry(selfWidget()); }
    bool restoreGeometry(const QByteArray &geometry) override
    {
        return TVCWidgetDpiAdapter::restoreGeometry(selfWidget(), geometry);
    }
    QByteArray saveGeometryOf(const QRect &geometry) const
    {
        return TVCWidgetDpiAdapter::saveGeometry(selfWidget(), geometry);
    }

    using TVCWidgetDpiAdapter::notifyDpiChangedBefore;
    using TVCWidgetDpiAdapter::notifyFirstShow;

    QList<DpiCall> dpiCalls;
    QList<QRect> availableCalls;
    // The rectangle of every DpiChanged message after the adapter answered it.
    QList<QRect> writtenBack;
    // While this is empty, onDpiChanged accepts the suggested rectangle unchanged.
    std::function<QRect(const QRect &)> suggestedHook;
    std::function<void()> onDpiChangedHook;
    bool qtProcessesDpiChange = true;

protected:
    bool event(QEvent *e) override
    {
        // QDialog::event is only handed over as a callback; calling it here as well would process
        // an event twice.
        return TVCWidgetDpiAdapter::event(this, e, [this](QEvent *ev) { return QDialog::event(ev); });
    }

    bool nativeEvent(const QByteArray &eventType, void *message, long *result) override
    {
        const bool handled = TVCWidgetDpiAdapter::nativeEvent(
            this, eventType, message, result,
            [this](const QByteArray &t, void *m, long *r) { return QDialog::nativeEvent(t, m, r); });
        auto *windowMessage = static_cast<tvc::platform::WindowMessage *>(message);
        if (eventType == tvc::platform::windowMessageEventType()
            && windowMessage->kind == tvc::platform::WindowMessage::DpiChanged) {
            // Read after the adapter has returned, so it shows the adapter's changes. The
            // message's right and bottom are exclusive and QRect's are inclusive: 0 to 800 becomes
            // 0 to 799, 800 wide.
            const tvc::platform::WindowRect &r = windowMessage->rect;
            writtenBack.append(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
        }
        return handled;
    }

    bool needQtProcessDpiChangedEvent() const override { return qtProcessesDpiChange; }

    QRect onDpiChanged(double dpi, double oldDpi, const QRect &suggested, bool firstShow) override
    {
        // Recorded before the hook runs, so the hook already finds its own call in the list.
        dpiCalls.append({dpi, oldDpi, suggested, firstShow});
        if (onDpiChangedHook)
            onDpiChangedHook();
        return suggestedHook ? suggestedHook(suggested) : suggested;
    }

    void onScreenAvailableGeometryChanged(const QRect &available) override { availableCalls.append(available); }
};
