// TALVOLauncher: starts the studio beside it and keeps the launcher link with it.
#include "LauncherApp.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    LauncherApp launcher(app.arguments());
    const int early = launcher.start();
    if (early >= 0)
        return early;
    return app.exec();
}
