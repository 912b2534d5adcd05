// TALVOLauncher: starts the studio beside it and keeps the launcher link with it.
#include "LauncherApp.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // No window, so no display either.
    QCoreApplication app(argc, argv);
    LauncherApp launcher(app.arguments());
    const int early = launcher.start();
    if (early >= 0)
        return early;
    return app.exec();
}
