#pragma once
// The main window's alert queue shows its alerts as top-level warning views named "queuedAlert".

#include "TVCAlertView.h"

#include <QApplication>
#include <QList>

namespace tvc::test {

// The queued alerts on screen.
inline QList<TVCAlertView *> queuedAlerts()
{
    QList<TVCAlertView *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<TVCAlertView *>(widget);
            alert && alert->isVisible() && alert->objectName() == QLatin1String("queuedAlert"))
            found.append(alert);
    return found;
}

} // namespace tvc::test
