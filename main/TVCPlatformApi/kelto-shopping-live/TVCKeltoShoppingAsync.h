#pragma once
// Delivery of a result onto a context object's thread, only while the context and the receiver
// exist (and the receiver passes its check), tested when queued and again when run.

#include "live-objects.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>

using TVCReceiverCheck = std::function<bool(const QObject *)>;

namespace tvc_async_detail {

// The live-object record answers for any address, a stale one too; a null receiver binds nothing.
inline bool alive(const QObject *context, const QObject *receiver, const TVCReceiverCheck &check)
{
    if (!tvc_object_is_valid(context))
        return false;
    if (!receiver)
        return true;
    return check ? tvc_object_is_valid(receiver, check) : tvc_object_is_valid(receiver);
}

} // namespace tvc_async_detail

template<typename Closure>
void tvc_async_call(QObject *context, QObject *receiver, const TVCReceiverCheck &check, Closure closure)
{
    if (!tvc_async_detail::alive(context, receiver, check))
        return;
    tvc_async_invoke(context, [context, receiver, check, closure]() mutable {
        if (tvc_async_detail::alive(context, receiver, check))
            closure();
    });
}

template<typename Closure> void tvc_async_call(QObject *context, QObject *receiver, Closure closure)
{
    tvc_async_call(context, receiver, TVCReceiverCheck(), std::move(closure));
}

template<typename Closure> void tvc_async_call_mt(QObject *receiver, const TVCReceiverCheck &check, Closure closure)
{
    tvc_async_call(QCoreApplication::instance(), receiver, check, std::move(closure));
}

template<typename Closure> void tvc_async_call_mt(QObject *receiver, Closure closure)
{
    tvc_async_call(QCoreApplication::instance(), receiver, TVCReceiverCheck(), std::move(closure));
}
