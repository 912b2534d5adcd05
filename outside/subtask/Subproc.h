#pragma once
// The task end of a task link: a child program started by a parent through TaskProcess binds to
// it with init(), reads the attributes the parent gave, and reports progress and its result.

#include "subtask_global.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace tvc::task::subproc {

class TaskPrivate;

class SUBTASK_API Params {
public:
    Params();
    // The parent's socket; empty: taken from the environment (kTaskEnvironmentVariable).
    QString serverPath;
    // How long init waits for the connection and then for the parent's attributes.
    int connectTimeoutMs = 5000;
};

// A value handle: copies report for the same task. A task without a parent (started by hand)
// has no attributes and its reports go to the log only; exit still ends the program. When the
// parent's link closes, the event loop ends (kTaskParentLostExitCode).
class SUBTASK_API Task {
public:
    Task();
    Task(const Task &other);
    Task(Task &&other) noexcept;
    Task &operator=(const Task &other);
    Task &operator=(Task &&other) noexcept;
    ~Task();

    bool isBound() const;
    QHash<QString, QVariant> attrs() const;
    // One progress report; false when it could not be sent.
    bool progress(int value, const QString &text) const;
    // The final report, written before this returns. Then the event loop ends with `code`, also
    // when it has not started yet.
    void exit(int code, const QHash<QString, QVariant> &result, const QString &message) const;

    explicit Task(std::shared_ptr<TaskPrivate> impl);
    std::shared_ptr<TaskPrivate> d;
};

// Binds this process to the parent that started it; needs the application object.
SUBTASK_API Task init(const Params &params);

} // namespace tvc::task::subproc
