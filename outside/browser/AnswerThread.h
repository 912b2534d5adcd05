#pragma once
// The plug-in's own thread on which cookie answers are handed to their callbacks, so that a caller
// never runs inside the engine's signal handlers and never inside the call that asked.

#include <QObject>
#include <QThread>

#include <functional>

class AnswerThread {
public:
    AnswerThread();
    // Answers still queued are dropped.
    ~AnswerThread();
    AnswerThread(const AnswerThread &) = delete;
    AnswerThread &operator=(const AnswerThread &) = delete;

    // Callable from any thread.
    void post(const std::function<void()> &answer);

private:
    QThread m_thread;
    QObject *m_context;
};
