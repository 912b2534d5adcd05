// A task program for the link's tests. Its first argument says what it does:
//   echo        reports progress 7 "half", then exits with code 3, its attributes as the result
//               and the message "done", all before the event loop starts
//   hash        reports progress 1 when attribute "nested" converts back with toHash(), else 0,
//               then exits 0
//   silent      ends with code 5 without binding
//   linger      reports progress 1 "linger" and waits in its event loop

#include "Subproc.h"

#include <QCoreApplication>
#include <QVariant>

#include <cstring>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "silent") == 0)
        return 5;
    QCoreApplication app(argc, argv);
    const tvc::task::subproc::Task task = tvc::task::subproc::init(tvc::task::subproc::Params());
    if (std::strcmp(argv[1], "linger") == 0) {
        task.progress(1, QStringLiteral("linger"));
    } else if (std::strcmp(argv[1], "echo") == 0) {
        task.progress(7, QStringLiteral("half"));
        task.exit(3, task.attrs(), QStringLiteral("done"));
    } else {
        const QHash<QString, QVariant> nested = task.attrs().value(QStringLiteral("nested")).toHash();
        task.progress(nested.value(QStringLiteral("list")).toList().size() == 2 ? 1 : 0, QStringLiteral("hash"));
        task.exit(0, {}, QString());
    }
    return QCoreApplication::exec();
}
