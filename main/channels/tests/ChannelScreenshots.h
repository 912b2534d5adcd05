#pragma once
// Pictures of the channel dialogs in the program's theme, for a person to look at: written into
// TVC_SCREENSHOT_DIR (default the temporary folder).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <QtTest>
#include "TestPaths.h"
#include "TestWindowWait.h"

namespace channel_test {

inline bool saveScreenshot(QWidget *widget, const QString &name)
{
    QFile theme(tvc::test::treePath(TVC_APP_DATA "/themes/Dark.qss"));
    if (!theme.open(QIODevice::ReadOnly))
        return false;
    qApp->setStyleSheet(QString::fromUtf8(theme.readAll()));
    widget->show();
    const bool exposed = tvc::test::waitForWindowExposed(widget);
    const QString shot = QDir(qEnvironmentVariable("TVC_SCREENSHOT_DIR", QDir::tempPath())).filePath(name + ".png");
    const bool saved = exposed && widget->grab().save(shot);
    qInfo("screenshot: %s", qPrintable(shot));
    qApp->setStyleSheet(QString());
    return saved;
}

} // namespace channel_test
