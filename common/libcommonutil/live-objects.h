#pragma once
// The process-wide record of live QObjects, queued calls onto an object's thread, and the
// callbacks run right after the application object is made and right before it goes.

#include "libcommonutil_global.h"

#include <functional>

class QObject;

LIBCOMMONUTIL_API bool tvc_object_is_valid(const QObject *object);
LIBCOMMONUTIL_API bool tvc_object_is_valid(const QObject *object,
                                           const std::function<bool(const QObject *)> &predicate);
LIBCOMMONUTIL_API bool tvc_object_is_null_or_valid(const QObject *object,
                                                   const std::function<bool(const QObject *)> &predicate);

LIBCOMMONUTIL_API void tvc_async_invoke(QObject *receiver, const std::function<void()> &function);
LIBCOMMONUTIL_API void tvc_async_invoke(QObject *receiver, const char *member);
// Waits until the receiver's thread has run the function; runs it at once on that thread itself.
LIBCOMMONUTIL_API void tvc_sync_invoke(QObject *receiver, const std::function<void()> &function);

LIBCOMMONUTIL_API void tvc_qapp_construct_add_cb(const std::function<void()> &callback);
LIBCOMMONUTIL_API void tvc_qapp_deconstruct_add_cb(const std::function<void()> &callback);
LIBCOMMONUTIL_API void tvc_qapp_construct();
LIBCOMMONUTIL_API void tvc_qapp_deconstruct();
