#pragma once
// The process-wide receiver of the launcher link's events, handing each to the handlers that
// registered for its event number.

#include "Subproc.h"

#include <QHash>
#include <QMultiHash>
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

    // Every handler of the event number, the most recently registered first.
    void dispatch(Link link, tvc::ipc::Event event, const QHash<QString, QVariant> &params)
    {
        const QList<Handler> list = handlers.values(static_cast<int>(event));
        for (const Handler &handler : list) {
            if (handler)
                handler(link, event, params);
        }
    }

    QMultiHash<int, Handler> handlers;
    // The link that run_program holds; null before it exists and after it is released.
    Link *subproc = nullptr;

private:
    TVCIPCHandlerT() = default;
};

namespace tvc::ipc::subproc {
using Handler = std::function<void(Subproc, Event, const QHash<QString, QVariant> &)>;
}

using TVCIPCHandler = TVCIPCHandlerT<tvc::ipc::subproc::Subproc, tvc::ipc::subproc::Params, tvc::ipc::subproc::Handler>;
