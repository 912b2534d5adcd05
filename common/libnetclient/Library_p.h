#pragma once
// The library's process-wide state: whether it runs, the client object, the clean-up wait, and
// the start and clean-up functions bound to the application object's life.

#include "HttpTypes.h"

#include <QMetaObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

class QNetworkReply;

namespace tvc::http {

class Client;

extern const QString kDefaultWorkerGroup; // "default-worker-group"

class Library {
public:
    enum State : int {
        Stopped = 0,
        Running = 1,
        Starting = 2,
        Stopping = 3,
    };

    static std::atomic<int> clientState;
    static std::atomic<Client *> client;
    static std::atomic<int> cleanupWaitTimeout;

    // Held while a caller's thread uses the client or its proxy, and while the clean-up lets the
    // client go, so that neither is used once deleted; also guards the default-headers factory.
    static std::mutex &mutex();

    // Queues fn to the client thread when the client and its proxy exist (and, with
    // requireRunning, the library runs); fn runs only if both still exist then.
    static bool postToClient(bool requireRunning, const std::function<void(Client *)> &fn);
    // A copy of the factory while the library runs; empty otherwise.
    static DefaultHeadersFactory defaultHeadersFactory();
    // Connects the client's abort signal to the handler, queued, with the Qt reply as context.
    static QMetaObject::Connection connectAbort(QNetworkReply *reply,
                             const std::function<void(bool, const QString &, qlonglong)> &handler);

    static void start();
    static void cleanup();
};

} // namespace tvc::http
