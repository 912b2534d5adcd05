#pragma once
// Clicks of the X server's pointer (xdotool), and floating or docking a dock as a user does: real
// double clicks on its title bar, made again when a window that has just changed state was missed.

#include "TestWait.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

namespace tvc::test {

inline bool hasXdotool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// One click of the button (1 left, 3 right) of the X server's pointer at a point of the root window.
inline bool clickAt(const QPoint &global, int button)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                              QString::number(global.y()), QStringLiteral("click"),
                                              QString::number(button)});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

inline bool doubleClickAt(const QPoint &global)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                   QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                   QStringLiteral("80"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// titlePoint gives the global point of the title bar to click, asked anew for each attempt.
inline bool toggleDockFloating(QDockWidget *dock, const std::function<QPoint()> &titlePoint, bool floating)
{
    for (int attempt = 0; attempt < 3 && dock->isFloating() != floating; ++attempt) {
        dock->window()->raise();
        QCoreApplication::processEvents();
        if (!doubleClickAt(titlePoint()))
            return false;
        waitFor([&] { return dock->isFloating() == floating; }, 3000);
    }
    return dock->isFloating() == floating;
}

} // namespace tvc::test
