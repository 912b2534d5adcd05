// Ends its application object while the process-wide manager's thread still has work queued,
// without running the event loop (as a test program does), and says what happened in which order.
#include "ConnectionsManager.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    {
        QCoreApplication app(argc, argv);
        QMetaObject::invokeMethod(ConnectionsManager::instance(), [] {
            QThread::msleep(200);
            std::fputs("queued work done\n", stdout);
            std::fflush(stdout);
        });
    }
    std::fputs("application object gone\n", stdout);
    return 0;
}
