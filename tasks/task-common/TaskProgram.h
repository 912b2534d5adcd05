#pragma once
// The skeleton the task programs share: command line, log session, crash handler, application
// object and the link to the parent; the program's own work runs between them.

#include "Subproc.h"

#include "tracelog.h"

#include <QObject>

#include <functional>
#include <memory>

#define TASK_LOG_NARGS_(_0, _1, _2, _3, _4, N, ...) N
#define TASK_LOG_NARGS(...) TASK_LOG_NARGS_(0 __VA_OPT__(, ) __VA_ARGS__, 4, 3, 2, 1, 0)
#define TASK_INFO(module, format, ...)                                                             \
    tvc_info(false, module, __FILE__, __LINE__, TASK_LOG_NARGS(__VA_ARGS__), format __VA_OPT__(, ) __VA_ARGS__)
#define TASK_ERROR(module, format, ...)                                                            \
    tvc_error(false, module, __FILE__, __LINE__, TASK_LOG_NARGS(__VA_ARGS__), format __VA_OPT__(, ) __VA_ARGS__)

namespace tvc::task {

struct TaskProgramSpec {
    const char *logModule; // module of every log line
    const char *logName;   // the tracelog file's name
};

// Starts the work on the bound task; what it returns (its timer and handlers) lives until the
// event loop has ended.
using TaskWork = std::function<std::unique_ptr<QObject>(const subproc::Task &task)>;

// -1 without "--talvo-session="; otherwise the event loop's exit code.
int runTaskProgram(int argc, char *argv[], const TaskProgramSpec &spec, const TaskWork &work);

} // namespace tvc::task
