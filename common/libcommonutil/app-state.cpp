#include "app-state.h"

#include "ICloseWidget.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<bool> appExiting{false};
std::atomic<bool> mainWindowClosing{false};
std::atomic<bool> mainWindowDestroyed{false};

// Main thread only, hence no lock. Entries of destroyed views stay until the next close.
QList<QPointer<QDialog>> &modalDialogs()
{
    static QList<QPointer<QDialog>> dialogs;
    return dialogs;
}

QList<QPointer<QMenu>> &modalMenus()
{
    static QList<QPointer<QMenu>> menus;
    return menus;
}

template<typename T>
void removeEntries(QList<QPointer<T>> &list, const T *view)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [view](const QPointer<T> &entry) { return entry.data() == view; }),
               list.end());
}

} // namespace

void tvc_set_app_exiting(bool exiting)
{
    appExiting.exchange(exiting);
}

bool tvc_get_app_exiting()
{
    return appExiting.load();
}

void tvc_set_main_window_closing(bool closing)
{
    mainWindowClosing.exchange(closing);
}

bool tvc_is_main_window_closing()
{
    return mainWindowClosing.load();
}

void tvc_set_main_window_destroyed(bool destroyed)
{
    mainWindowDestroyed.exchange(destroyed);
}

bool tvc_is_main_window_destroyed()
{
    return mainWindowDestroyed.load();
}

bool tvc_is_main_thread(const QThread *thread)
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && thread && app->thread() == thread;
}

bool tvc_current_is_main_thread()
{
    return tvc_is_main_thread(QThread::currentThread());
}

std::recursive_mutex &tvc_global_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

void tvc_push_modal_view(QDialog *dialog)
{
    modalDialogs().append(QPointer<QDialog>(dialog));
}

void tvc_push_modal_view(QMenu *menu)
{
    modalMenus().append(QPointer<QMenu>(menu));
}

void tvc_pop_modal_view(QDialog *dialog)
{
    if (!tvc_object_is_valid(dialog))
        return;
    removeEntries(modalDialogs(), dialog);
}

void tvc_pop_modal_view(QMenu *menu)
{
    if (!tvc_object_is_valid(menu))
        return;
    removeEntries(modalMenus(), menu);
}

bool tvc_has_modal_view()
{
    return !modalDialogs().isEmpty();
}

void tvc_notify_close_modal_views()
{
    // Each entry leaves the list before its view is touched: closing may push or pop others.
    QList<QPointer<QDialog>> &dialogs = modalDialogs();
    while (!dialogs.isEmpty()) {
        const QPointer<QDialog> dialog = dialogs.takeLast();
        if (!dialog)
            continue;
        dialog->setParent(nullptr);
        if (!dialog)
            continue;
        if (auto closable = dynamic_cast<tvc::ICloseWidget *>(dialog.data()))
            closable->closeNoButton();
    }

    QList<QPointer<QMenu>> &menus = modalMenus();
    while (!menus.isEmpty()) {
        const QPointer<QMenu> menu = menus.takeLast();
        if (menu)
            menu->setParent(nullptr);
    }
}
