// A parent for the link's tests: starts the given task program with the given argument and
// prints the task's process id once the task has reported, then waits until it is killed.

#include "TaskProcess.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    QCoreApplication app(argc, argv);
    tvc::task::mainproc::TaskProcess task;
    QObject::connect(&task, &tvc::task::mainproc::TaskProcess::progress, &app, [&task] {
        std::printf("%lld\n", static_cast<long long>(task.processId()));
        std::fflush(stdout);
    });
    if (!task.start(QString::fromLocal8Bit(argv[1]), {QString::fromLocal8Bit(argv[2])}, {}))
        return 3;
    return QCoreApplication::exec();
}
