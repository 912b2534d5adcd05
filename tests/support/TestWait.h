#pragma once
// Waiting in tests while the calling thread's events keep flowing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace tvc::test {

// A wait with no time of its own: it ends when its condition holds, or at Qt Test's limit for
// the test function (and ctest's time-out), so a loaded machine cannot outrun it.
constexpr int kNoTimeLimit = -1;

// Processes this thread's events until the condition holds; false after timeoutMs (never with a
// negative time).
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timeoutMs >= 0 && timer.elapsed() > timeoutMs) {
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
