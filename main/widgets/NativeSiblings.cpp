#include "NativeSiblings.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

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

// Keeps a passing child's arrival and departure from the parent and its other event filters.
class HideChildEvents : public QObject {
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        return event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved
               || event->type() == QEvent::ChildPolished;
    }
};

// What Qt does when a child of the parent is made native: every child made native, now and as
// it comes. A child not native yet sets that off; when all are native already, a plain child
// made for the purpose and gone at once does, unseen by the parent.
void makeChildrenNative(QWidget *parent)
{
    for (const QPointer<QWidget> &child : childWidgets(parent)) {
        if (child && !child->testAttribute(Qt::WA_NativeWindow)) {
            child->setAttribute(Qt::WA_NativeWindow);
            return;
        }
    }
    HideChildEvents hidden;
    parent->installEventFilter(&hidden);
    {
        QWidget probe(parent);
        probe.setAttribute(Qt::WA_NativeWindow);
    }
    parent->removeEventFilter(&hidden);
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

} // namespace tvc::widgets
