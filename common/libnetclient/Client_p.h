#pragma once
// The process-wide client: its thread dispatches every request, chooses or makes the network
// access manager that carries it, and emits the abort signal.

#include "ExclusiveWorker_p.h"
#include "HttpTypes.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tvc::http {

class Proxy;

class Client : public ExclusiveWorker {
    Q_OBJECT

public:
    Client();
    ~Client() override;

    // Written on the client thread, read by request construction on any thread: guarded by
    // Library::mutex().
    DefaultHeadersFactory defaultRequestHeadersFactory;
    // The rest is touched on the client thread only.
    std::map<QString, int> shareCounts;
    Proxy *proxy;
    std::map<QThread *, std::weak_ptr<QNetworkAccessManager>> managers;

    void dispatch(const Request &request);
    void dispatch(const Requests &requests);
    // The clean-up step at exit: sweep, then abort now, later or never per the wait timeout.
    void cleanupStep(int waitTimeout);
    // At the clean-up's deadline, with the client thread stopped: stops the workers still held.
    void stopRemainingWorkers(int waitMs);

protected:
    void loopEnded() override;

private:
    std::shared_ptr<QNetworkAccessManager> chooseManager(QThread *explicitThread, bool newThread,
                                                         const std::optional<QString> &group);
    std::shared_ptr<QNetworkAccessManager> makeManager(QThread *thread);
    int shareCountOf(QThread *thread) const;
    void managerDestroyed(QThread *thread);
    void releaseThread(QThread *thread);
    void sweep();
};

} // namespace tvc::http
