/*
 * Keeps the running dialogs and menus in two lists that grow at the end, next to the main view and
 * the closing flag, in one state object behind free functions. Entries are guarded pointers and
 * own nothing, so a destroyed window leaves a null entry until it is popped or the lists are
 * emptied. The style functions are apart from that state: they re-polish a widget or walk down its
 * children. No lock protects the state.
 */
#include "dpi-modal-views.h"

#include "ICloseWidget.h"

#include "Monitors.h"

#include <QList>
#include <QStyle>

namespace {

struct ModalState {
    QList<QPointer<QDialog>> dialogs;
    QList<QPointer<QMenu>> menus;
    QPointer<QWidget> mainView;
    bool appClosing = false;
};

ModalState &state()
{
    // Built on the first call, so that use during static initialization of another unit finds it
    // ready.
    static ModalState s;
    return s;
}

template<typename T>
void popFrom(QList<QPointer<T>> &stack, const QPointer<T> &entry)
{
    // A gone pointer reads as null and so matches the oldest gone entry.
    T *target = entry.data();
    // Searches from the bottom: popping A from [A, B, A] leaves [B, A]. Without a match the stack
    // stays as it is.
    for (int i = 0; i < stack.size(); ++i) {
        if (stack.at(i).data() == target) {
            stack.removeAt(i);
            return;
        }
    }
}

} // namespace

namespace tvc {

void pushModalView(const QPointer<QDialog> &dialog)
{
    state().dialogs.append(dialog);
}

void pushModalView(const QPointer<QMenu> &menu)
{
    state().menus.append(menu);
}

void popModalView(const QPointer<QDialog> &dialog)
{
    popFrom(state().dialogs, dialog);
}

void popModalView(const QPointer<QMenu> &menu)
{
    popFrom(state().menus, menu);
}

bool hasDialogModalView()
{
    // Null entries count too, so this can be true while getLastDialogModalView() returns a null
    // pointer.
    return !state().dialogs.isEmpty();
}

QPointer<QDialog> getLastDialogModalView()
{
    const QList<QPointer<QDialog>> &dialogs = state().dialogs;
    return dialogs.isEmpty() ? QPointer<QDialog>() : dialogs.last();
}

void notifyCloseModalViews()
{
    ModalState &s = state();
    while (!s.dialogs.isEmpty()) {
        // Taken off before it is touched, so that a pop made by its closing code no longer finds
        // this entry. Dialogs pushed meanwhile are handled by the same loop.
        QPointer<QDialog> dialog = s.dialogs.takeLast();
        if (!dialog)
            continue;
        // Unparented so that a modal loop still on the call stack does not lose its dialog
        // when the parent window goes.
        dialog->setParent(nullptr);
        // A dialog without this interface is unparented but gets no close call.
        if (auto *closeWidget = dynamic_cast<tvc::ICloseWidget *>(dialog.data()))
            closeWidget->closeNoButton();
    }
    while (!s.menus.isEmpty()) {
        QPointer<QMenu> menu = s.menus.takeLast();
        if (menu)
            menu->setParent(nullptr);
    }
}

void setMainView(const QPointer<QWidget> &view)
{
    state().mainView = view;
}

QPointer<QWidget> getMainView()
{
    return state().mainView;
}

QWidget *getToplevelView(QWidget *widget)
{
    // By class name, so that this works before and without the dialog view's own unit.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // Matches derived classes and the starting widget as well. The climb goes through parent
        // windows, and a null widget falls through to the main view.
        if (w->inherits("TVCDialogView"))
            return w;
    }
    return state().mainView.data();
}

void setAppClosing(bool closing)
{
    state().appClosing = closing;
}

bool isAppClosing()
{
    return state().appClosing;
}

bool isVisibleInSomeScreen(const QRect &rect)
{
    for (tvc::platform::Monitor *monitor : tvc::platform::monitors()) {
        // One shared pixel is enough: with a work area covering x 0 to 1919, a rectangle starting
        // at 1919 can meet it, one starting at 1920 cannot.
        if (tvc::platform::monitorWorkArea(monitor).intersects(rect))
            return true;
    }
    return false;
}

void flushStyle(QWidget *widget)
{
    if (!widget)
        return;
    QStyle *style = widget->style();
    // Unpolishing comes first; the other order would leave the widget without the style's setup.
    style->unpolish(widget);
    style->polish(widget);
}

void flushStyle(QWidget *widget, const char *property, const QVariant &value)
{
    if (!widget)
        return;
    widget->setProperty(property, value);
    flushStyle(widget);
}

void flushStyleRecursive(QWidget *widget, int depth)
{
    if (!widget)
        return;
    flushStyle(widget);
    // Guarded copies: polishing may run code that deletes children.
    QList<QPointer<QWidget>> childWidgets;
    for (QObject *child : widget->children()) {
        if (child->isWidgetType())
            childWidgets.append(static_cast<QWidget *>(child));
    }
    for (const QPointer<QWidget> &childWidget : qAsConst(childWidgets)) {
        if (!childWidget)
            continue;
        // Depth 1 passes 0 to the children, which then flush their own children, so grandchildren
        // are reached. A negative depth moves away from 0 and ends at widgets without children.
        if (depth != 0)
            flushStyleRecursive(childWidget, depth - 1);
        else
            flushStyle(childWidget);
    }
}

void flushStyleRecursive(QWidget *widget, const char *property, const QVariant &value, int depth)
{
    if (!widget)
        return;
    // The property goes on this widget alone; descendants are re-polished for selectors that
    // depend on an ancestor's property.
    widget->setProperty(property, value);
    flushStyleRecursive(widget, depth);
}

} // namespace tvc
