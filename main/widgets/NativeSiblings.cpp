#include "NativeSiblings.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <QWindow>

namespace tvc::widgets {

namespace {

bool g_held = false;

// The parent's child widgets in their stacking order (the last on top), windows left out.
QVector<QPointer<QWidget>> childWidgets(QWidget *parent)
{
    QVector<QPointer<QWidget>> widgets;
    for (QObject *child : parent->children()) {
        QWidget *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isWindow())
            widgets.push_back(widget);
    }
    return widgets;
}

// What Qt does when a child of the parent is made native: every child made native, now and as
// it comes. A child not native yet sets that off; when all are native already, a plain child
// made for the purpose does.
void makeChildrenNative(QWidget *parent)
{
    for (const QPointer<QWidget> &child : childWidgets(parent)) {
        if (child && !child->testAttribute(Qt::WA_NativeWindow)) {
            child->setAttribute(Qt::WA_NativeWindow);
            return;
        }
    }
    QWidget probe(parent);
    probe.setAttribute(Qt::WA_NativeWindow);
}

// Windows made native after their siblings are stacked above them: raising each child in turn
// keeps the widget order and makes the native windows' order follow it.
void restack(QWidget *parent)
{
    for (const QPointer<QWidget> &child : childWidgets(parent)) {
        if (child && child->internalWinId())
            child->raise();
    }
}

// Releases once the window's first expose has been painted: Qt paints and flushes a widget
// window as it handles its expose, so a call queued from there runs after the picture is out.
class ReleaseAfterExpose : public QObject {
public:
    explicit ReleaseAfterExpose(QWindow *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, []() { releaseNativeSiblings(); });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void holdNativeSiblings()
{
    if (QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings))
        return;
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    g_held = true;
}

void releaseNativeSiblings()
{
    if (!g_held)
        return;
    g_held = false;
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, false);
    QVector<QPointer<QWidget>> parents;
    QSet<QWidget *> seen;
    for (QWidget *widget : QApplication::allWidgets()) {
        QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
        if (parent && widget->testAttribute(Qt::WA_NativeWindow) && !seen.contains(parent)) {
            seen.insert(parent);
            parents.push_back(parent);
        }
    }
    for (const QPointer<QWidget> &parent : parents) {
        if (parent) {
            makeChildrenNative(parent);
            restack(parent);
        }
    }
}

void releaseNativeSiblingsAfterPaint(QWidget *view)
{
    if (!g_held)
        return;
    QWindow *window = view ? view->windowHandle() : nullptr;
    // A minimized window is painted only when the user brings it up.
    if (!window || window->isExposed() || view->isMinimized())
        releaseNativeSiblings();
    else
        new ReleaseAfterExpose(window);
}

} // namespace tvc::widgets
