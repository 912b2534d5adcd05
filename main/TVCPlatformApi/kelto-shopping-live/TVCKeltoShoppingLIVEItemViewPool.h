#pragma once
// Keeps the shopping-live item views (keyword buttons and the two product rows) alive for the
// whole run and lends them out again, first in first out, instead of making and deleting widgets
// whenever a list is refilled. Every view is its own allocation: the release at the application's
// end deletes the free ones, and views still lent are left to their parents.

#include "TVCKeltoShoppingLIVEDataManager.h"

#include <QApplication>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <utility>

class TVCKeltoShoppingLIVEItemViewBase {
public:
    virtual ~TVCKeltoShoppingLIVEItemViewBase() = default;
    // -1 while pooled; a new value each time the view is lent, so late results can tell.
    qint64 itemId = -1;
};

// A view type V provides: a constructor taking a parent, onTake(set-up data...) and onRecycle().
template<typename V> class TVCKeltoShoppingLIVEItemViewPool {
public:
    // One per view type for the whole program, made in the program's library (not per module).
    static TVCKeltoShoppingLIVEItemViewPool &instance();

    // Views made ahead, without parent; only on the application's thread.
    void preallocate(int count, bool subtractFree)
    {
        if (count <= 0 || !qApp || QThread::currentThread() != qApp->thread())
            return;
        cleanupAtExit();
        if (subtractFree)
            count -= freeCount();
        for (int i = 0; i < count; ++i) {
            V *view = new V(nullptr);
            view->hide();
            freeViews.append(view);
        }
    }

    template<typename... Args> V *take(QWidget *parent, Args &&...setUp)
    {
        cleanupAtExit();
        V *view = nullptr;
        while (!view && !freeViews.isEmpty())
            view = freeViews.takeFirst(); // one deleted behind the pool's back is skipped
        if (view)
            view->setParent(parent);
        else
            view = new V(parent);
        view->itemId = TVCKeltoShoppingLIVEDataManager::nextItemId();
        view->onTake(std::forward<Args>(setUp)...);
        return view;
    }

    void recycle(V *view)
    {
        if (!view)
            return;
        view->onRecycle();
        view->hide();
        view->setParent(nullptr);
        view->itemId = -1;
        if (!freeViews.contains(view))
            freeViews.append(view);
    }

    void recycleAll(QList<V *> &views, QLayout *layout)
    {
        while (!views.isEmpty()) {
            V *view = views.takeFirst();
            if (layout)
                layout->removeWidget(view);
            recycle(view);
        }
    }

    // Free views are deleted once the application is about to end (widgets must not outlive it),
    // or, for an application that never ran its loop, first thing in its destructor. The first
    // use hooks it.
    void cleanupAtExit()
    {
        if (connected || !qApp)
            return;
        connected = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [this]() { release(); }, Qt::DirectConnection);
        qAddPostRoutine(&releaseInstance);
    }
    static void releaseInstance() { instance().release(); }

    void release()
    {
        while (!freeViews.isEmpty()) {
            QPointer<V> view = freeViews.takeFirst();
            delete view.data();
        }
    }

    int freeCount() const
    {
        int count = 0;
        for (const QPointer<V> &view : freeViews)
            count += view ? 1 : 0;
        return count;
    }

private:
    TVCKeltoShoppingLIVEItemViewPool() = default;

    QList<QPointer<V>> freeViews;
    bool connected = false;
};

