#pragma once
// Delivery of a result onto a context object's thread, only while the context and the receiver
// exist (and the receiver passes its check), tested when queued and again when run. The
// receiver comes as the guard taken when the work was asked for.

#include "live-objects.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>

using TVCReceiverCheck = std::function<bool(const QObject *)>;

namespace tvc_async_detail {

// A null receiver binds nothing.
inline bool alive(const tvc::ObjectGuard &context, const tvc::ObjectGuard &receiver, const TVCReceiverCheck &check)
{
    return tvc_object_is_valid(context) && tvc_object_is_null_or_valid(receiver, check);
}

} // namespace tvc_async_detail

template<typename Closure>
void tvc_async_call(QObject *context, const tvc::ObjectGuard &receiver, const TVCReceiverCheck &check,
                    Closure closure)
{
    const tvc::ObjectGuard contextGuard = tvc_object_guard(context);
    if (!tvc_async_detail::alive(contextGuard, receiver, check))
        return;
    tvc_async_invoke(context, [contextGuard, receiver, check, closure]() mutable {
        if (tvc_async_detail::alive(contextGuard, receiver, check))
            closure();
    });
}

template<typename Closure> void tvc_async_call(QObject *context, const tvc::ObjectGuard &receiver, Closure closure)
{
    tvc_async_call(context, receiver, TVCReceiverCheck(), std::move(closure));
}

template<typename Closure>
void tvc_async_call_mt(const tvc::ObjectGuard &receiver, const TVCReceiverCheck &check, Closure closure)
{
    tvc_async_call(QCoreApplication::instance(), receiver, check, std::move(closure));
}

template<typename Closure> void tvc_async_call_mt(const tvc::ObjectGuard &receiver, Closure closure)
{
    tvc_async_call(QCoreApplication::instance(), receiver, TVCReceiverCheck(), std::move(closure));
}
