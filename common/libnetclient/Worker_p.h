#pragma once
// A thread with an event loop on which network access managers live; its constructor returns
// once the loop runs.

#include <QThread>

#include <functional>

namespace tvc::http {

extern const char *const kStartWaitSemaphoreProperty; // "$libnetclient.startWaitSemaphore"
extern const char *const kWorkerGroupProperty;        // "$libnetclient.workerGroup"

class Worker : public QThread {
    Q_OBJECT

public:
    explicit Worker(bool shared);

    bool isShared() const { return shared; }
    QObject *callProxy() const { return m_callProxy; }
    // Runs fn on the worker thread, if the call proxy is still alive then.
    void asyncCall(const std::function<void()> &fn);
    // The same, waiting until fn has run.
    void syncCall(const std::function<void()> &fn);
    void quitAndWait();

protected:
    void run() override;
    // Runs on the worker thread once its event loop has ended. run() is dispatched while the base
    // constructor still runs (it waits for the loop to start), so derived classes hook in here.
    virtual void loopEnded() {}

private:
    const bool shared;
    QObject *m_callProxy;
};

} // namespace tvc::http
