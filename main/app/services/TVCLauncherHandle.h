#pragma once
// The studio's side of its relation with TALVOLauncher: hand-over at start-up, raising it,
// closing it at exit and starting it again for a restart or an update.

#include "Subproc.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QWidget;

class TVCLauncherHandle {
public:
    // 0: go on starting (started by the launcher); -1: the launcher was raised or started.
    static int startUpToCheckLauncher(int argc, char *argv[]);
    static bool checkLuncherIsExist();
    static void signalLauncherEvent();
    static bool startLauncher(const QStringList &arguments);
    static void bringLauncherToFront(QWidget *widget);
    // Bringing to front sends the launcher its raise message through the channels and gives the
    // launch wizard its first show; both sit above the shell services, so the application
    // registers that step here. Without one, bringing to front only logs.
    using BringToFrontHandler = std::function<void(QWidget *widget, int raiseMessageType)>;
    static void setBringToFrontHandler(BringToFrontHandler handler);
    // True when the launcher confirmed its close over the link within 2000 ms.
    static bool closeLauncher();
    // Ends the launcher by process id (its log-process ids, the link's peer, the parent process),
    // only those still running TALVOLauncher. True when no such launcher process is left.
    static bool forceCloseLauncher();
    static void restartLauncherApp(bool isUpdate, const QStringList &extraArguments);

    // The log-process ids of "--log-process-ids=" and the launcher session the studio was
    // started with, as read by startUpToCheckLauncher.
    static QStringList logProcessIds();
    static QString startSession();
    // <program folder>/TALVOLauncher.
    static QString launcherProgramPath();
};
