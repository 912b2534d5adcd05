#pragma once
// The process-wide receiver of the launcher link's events, handing each to the handlers that
// registered for its event number.

#include "Subproc.h"

#include <QHash>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QVariant>

#include <functional>

template<typename Link, typename LinkParams, typename Handler>
class TVCIPCHandlerT : public QObject {
public:
    static TVCIPCHandlerT *instance()
    {
        // Never destroyed: handlers may be called until the process ends.
        static TVCIPCHandlerT *handler = new TVCIPCHandlerT;
        return handler;
    }

    // Every handler of the event number, the most recently registered first. The link's events
    // come on the main thread; handlers may register from another (the channel store's).
    void dispatch(Link link, tvc::ipc::Event event, const QHash<QString, QVariant> &params)
    {
        const QList<Handler> list = registered(static_cast<int>(event));
        for (const Handler &handler : list) {
            if (handler)
                handler(link, event, params);
        }
    }

    void add(int event, Handler handler)
    {
        QMutexLocker locker(&handlersLock);
        handlers.insert(event, std::move(handler));
    }

    void remove(int event)
    {
        QMutexLocker locker(&handlersLock);
        handlers.remove(event);
    }

    QList<Handler> registered(int event) const
    {
        QMutexLocker locker(&handlersLock);
        return handlers.values(event);
    }

    // The link that run_program holds; null before it exists and after it is released.
    Link *subproc = nullptr;

private:
    TVCIPCHandlerT() = default;

    mutable QMutex handlersLock;
    QMultiHash<int, Handler> handlers;
};

namespace tvc::ipc::subproc {
using Handler = std::function<void(Subproc, Event, const QHash<QString, QVariant> &)>;
}

using TVCIPCHandler = TVCIPCHandlerT<tvc::ipc::subproc::Subproc, tvc::ipc::subproc::Params, tvc::ipc::subproc::Handler>;
