// The main window's registry of extra browser docks: written at close, never read back.

#include "TVCBasic.h"

#include "BrowserDock.h"
#include "TVCApplication.h"

#include <QAction>

#include <util/config-file.h>

void TVCBasic::SaveExtraBrowserDocks()
{
    QList<QPair<QString, QString>> docks;
    for (int i = 0; i < extraDockWidgets.size(); ++i)
        docks.append(qMakePair(extraDockActions.at(i)->text(), extraDockUrls.at(i)));
    auto *app = TVCApplication::Get();
    if (!app || !app->GlobalConfig())
        return;
    config_set_string(app->GlobalConfig(), "BasicWindow", "ExtraBrowserDocks",
                      ExtraBrowserDocksJson(docks).toUtf8().constData());
}

void TVCBasic::ClearExtraBrowserDocks()
{
    extraDockUrls.clear();
    extraDockActions.clear();
    extraDockWidgets.clear();
}
