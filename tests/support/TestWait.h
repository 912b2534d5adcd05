#pragma once
// Waiting in tests while the calling thread's events keep flowing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace tvc::test {

// Processes this thread's events until the condition holds; false after timeoutMs.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Keeps processing events for ms milliseconds.
inline void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

} // namespace tvc::test
