#pragma once
// A local HTTP server for a sign-in's redirect: it listens on 127.0.0.1 at a free port and hands
// each GET of one path to the caller, on the main thread; every other request gets 404. A server
// waits a bounded time: without the awaited request it closes and says so.

#include "frontkit_global.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// address is "127.0.0.1:<port>"; query holds the request's parameters, decoded, as texts. The
// answer says whether the request was the awaited one: the browser then gets a page saying the
// sign-in is over and the server closes; otherwise it gets an error page and the server waits on.
using tvc_http_server_cb = std::function<bool(const QString &address, const QJsonObject &query)>;

// How long a server waits for the awaited request: a sign-in in the browser has this long.
constexpr int TVC_HTTP_SERVER_WAIT_MS = 5 * 60 * 1000;

// Starts a server for path ("/oauth2/callback/google") and writes its address into address;
// false (address untouched) when it cannot listen. Call it on the main thread. When waitMs pass
// without the awaited request, the server closes and expired runs, on the main thread.
FRONTKIT_API bool tvc_run_http_server(const char *path, QString &address, const tvc_http_server_cb &callback,
                                      const std::function<void()> &expired = {}, int waitMs = TVC_HTTP_SERVER_WAIT_MS);
// Closes the server of that address, if it still waits, without calling its callback or expired:
// the caller cancels its sign-in, or its code goes away (a plug-in being unloaded).
FRONTKIT_API void tvc_stop_http_server(const QString &address);
