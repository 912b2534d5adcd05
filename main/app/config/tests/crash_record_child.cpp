// A stand-in studio process for the crash record: records its session at start, then either
// exits cleanly (writing the clean-exit mark) or waits to be killed.
#include "crash-record.h"
#include "program-entry.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    startupState().logSession = argv[1];
    WriteCrashSessionRecord();
    if (QByteArray(argv[2]) == "clean") {
        const QString texts[5];
        WriteCrashActionEvent(false, texts);
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
