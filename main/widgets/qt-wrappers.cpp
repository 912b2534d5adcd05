/*
 * Runs callables on worker threads while a nested event loop keeps the caller's events moving, and
 * offers helpers for key events, layouts and streams. ExecuteBlocking waits in a plain event loop
 * or in a message window, and the worker ends that wait with a queued call. Its waits and
 * BlockingCallScope share one atomic count. The stream operators carry scenes and scene items as
 * names and look them up again on reading.
 */
#include "qt-wrappers.h"

#include "TVCAlertView.h"

#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLayout>
#include <QMetaObject>
#include <QWidget>

#include <atomic>

namespace {

bool g_blockingMessageEnabled = false;
std::atomic<int> g_blockingCount{0};

} // namespace

QThread *CreateQuickThread(std::function<void()> func)
{
    return new QuickThread(std::move(func));
}

void ExecuteBlocking(std::function<void()> func, const QString &title, const QString &text)
{
    if (!g_blockingMessageEnabled) {
        QEventLoop loop;
        // The count goes up before any event is processed and comes down after the thread has
        // ended, so code run by the loop sees a value above 0.
        ++g_blockingCount;
        // The quit is queued, so a callable that ends before exec() still ends the wait.
        std::unique_ptr<QThread> thread(CreateQuickThread([&] {
            func();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        }));
        thread->start();
        loop.exec();
        // The quit is posted while the worker is still inside run(). Destroying a running QThread
        // is fatal, and the lambda refers to locals of this function, so the thread must end
        // first.
        thread->wait();
        --g_blockingCount;
        return;
    }

    TVCAlertView view(nullptr, TVCAlertView::NoIcon, title, text, QString(),
                      TVCAlertView::Buttons(), QDialogButtonBox::NoButton, QSize(),
                      TVCDpiHelper());
    view.setHasCloseButton(false);
    ++g_blockingCount;
    std::unique_ptr<QThread> thread(CreateQuickThread([&] {
        func();
        QMetaObject::invokeMethod(&view, "accept", Qt::QueuedConnection);
    }));
    thread->start();
    view.exec();
    // Even if the window closes before func is done, this holds the function back until the worker
    // has finished.
    thread->wait();
    --g_blockingCount;
}

void SetBlockingMessageEnabled(bool enable)
{
    g_blockingMessageEnabled = enable;
}

int GetBlockingCallCount()
{
    return g_blockingCount.load();
}

BlockingCallScope::BlockingCallScope()
{
    // Scopes and waiting calls add up, so the count returns to 0 only when the last of them has
    // ended.
    ++g_blockingCount;
}

BlockingCallScope::~BlockingCallScope()
{
    --g_blockingCount;
}

bool IsEscapeKeyPress(QEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    return static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
}

bool IsEditingFinishedEvent(QEvent *event)
{
    if (!event)
        return false;
    if (event->type() == QEvent::FocusOut)
        return true;
    if (event->type() != QEvent::KeyRelease)
        return false;
    // These are the keys that leave or confirm a field; the release of another key means that
    // editing goes on.
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

void DeleteLayout(QLayout *layout)
{
    if (!layout)
        return;
    // takeAt removes the item from the layout, so index 0 is the next one each time, and null ends
    // the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            // A nested layout is its own item; deleting it deletes the item.
            DeleteLayout(inner);
            continue;
        }
        // A spacer has no widget, and deleting null does nothing. Widgets die at once rather than
        // through deleteLater, so a signal handler of one of them must not call this.
        delete item->widget();
        delete item;
    }
    delete layout;
}

namespace {

OBSScene sceneByName(const QString &name)
{
    // The lookup returns a counted reference, which is released on return; the OBSScene holds its
    // own. An unknown name, or a source that is not a scene, gives a null scene.
    OBSSourceAutoRelease source = obs_get_source_by_name(name.toUtf8().constData());
    return OBSScene(obs_scene_from_source(source));
}

} // namespace

QDataStream &operator<<(QDataStream &out, const OBSScene &scene)
{
    return out << QString::fromUtf8(obs_source_get_name(obs_scene_get_source(scene)));
}

QDataStream &operator>>(QDataStream &in, OBSScene &scene)
{
    QString name;
    in >> name;
    scene = sceneByName(name);
    return in;
}

QDataStream &operator<<(QDataStream &out, const OBSSceneItem &item)
{
    obs_scene_t *scene = obs_sceneitem_get_scene(item);
    return out << QString::fromUtf8(obs_source_get_name(obs_scene_get_source(scene)))
               << QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
}

QDataStream &operator>>(QDataStream &in, OBSSceneItem &item)
{
    QString sceneName;
    QString itemName;
    in >> sceneName >> itemName;
    // The names are read in the order in which they were written, scene first. The local scene
    // keeps its reference during the item lookup, and a null scene gives a null item.
    const OBSScene scene = sceneByName(sceneName);
    item = OBSSceneItem(scene ? obs_scene_find_source(scene, itemName.toUtf8().constData())
                              : nullptr);
    return in;
}
