#pragma once
// The library's entry points: submitting requests and batches, aborting, tuning the workers,
// default headers, signed URLs and the content-type maps of downloads.

#include "HttpTypes.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tvc::http {

// The worker group of resource downloads; its workers carry at most 5 requests each.
LIBNETCLIENT_API extern const QString RS_DOWNLOAD_WORKER_GROUP;

// Queued to the client thread; dropped without any callback unless the library is running.
LIBNETCLIENT_API void request(const Request &request);
LIBNETCLIENT_API void requests(const Requests &requests);
// A request, or batch, whose exchange runs on the receiver's own thread, so that its answers come
// there: the receiver's guard is checked where it lives, and nothing the receiver owns is touched
// from a worker. That thread must run an event loop. No receiver: a plain request.
LIBNETCLIENT_API Request requestFor(const QObject *receiver, const ReceiverValidator &validator = nullptr);
LIBNETCLIENT_API Requests requestsFor(const QObject *receiver, const ReceiverValidator &validator = nullptr);
// Aborts every running request with "Manual termination"; with the check, only those that allow it.
LIBNETCLIENT_API void abortAll(bool allowAbortCheck);
// How long the clean-up at exit lets requests run before aborting them: 0 at once, negative never.
LIBNETCLIENT_API void setCleanupWaitTimeout(int ms);
LIBNETCLIENT_API void setWorkerGroupShareCount(const QString &group, int count);
// Called on whichever thread constructs a request; it must be callable from any thread.
LIBNETCLIENT_API void setDefaultRequestHeadersFactory(const DefaultHeadersFactory &factory);

// The URL with "msgpad" and "md" appended; unchanged for an empty URL or key.
LIBNETCLIENT_API QUrl buildHmacUrl(const QUrl &url, const QByteArray &key);

// ".png" for "image/png" and so on; empty when unknown. Compared in lower case.
LIBNETCLIENT_API QString contentType2Suffix(const QString &contentType);
LIBNETCLIENT_API QString suffix2ContentType(const QString &suffix);

} // namespace tvc::http
