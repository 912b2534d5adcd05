#pragma once
// The installer's window driven as a user would, with xdotool on the test's X server.

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QtTest>

#include <functional>

#include <signal.h>

// xdotool on the test's X server; the output, or empty when it failed or took too long.
inline QString xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()).trimmed() : QString();
}

// The visible windows of the process.
inline QStringList windowsOf(qint64 pid)
{
    QStringList windows;
    // The search also names windows that carry no process id at all.
    for (const QString &window : xdotool({"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""})
                                     .split('\n', Qt::SkipEmptyParts)) {
        if (xdotool({"getwindowpid", window}) == QString::number(pid))
            windows << window;
    }
    return windows;
}

// The one visible window of the process other than `besides`, waited for while the process lives
// (a program under a sanitizer on a loaded machine may take long to show it). Titles are not
// searched: xdotool's match of non-Latin titles is unreliable, and Qt appends the application's
// display name to every title after an em dash.
inline QString windowOf(qint64 pid, const QString &besides = QString())
{
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && ::kill(static_cast<pid_t>(pid), 0) == 0) {
        QStringList windows = windowsOf(pid);
        windows.removeAll(besides);
        if (windows.size() == 1)
            return windows.first();
        QTest::qWait(100);
    }
    return {};
}

inline QSize sizeOf(const QString &window)
{
    const QString shell = xdotool({"getwindowgeometry", "--shell", window});
    const auto value = [&shell](const char *key) {
        return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(key)).match(shell).captured(1).toInt();
    };
    return {value("WIDTH"), value("HEIGHT")};
}

// xdotool's --sync waits for the pointer to move: a move to where the pointer already is (the
// click before at the same place) would wait for ever, so the pointer steps beside the target
// first. A click on a window that goes away meanwhile is given up after a few seconds.
inline bool click(const QString &window, int x, int y)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"),
            {"mousemove", "--sync", "--window", window, QString::number(x + 1), QString::number(y + 1),
             "mousemove", "--sync", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitCode() == 0;
}

// Acts until its effect has been seen: a window just mapped may not take input yet, and one that
// closes on the action may be gone before the next (its action fails, its effect comes).
inline bool actUntil(const std::function<void()> &act, const std::function<bool()> &seen)
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (seen())
            return true;
        act();
        QDeadlineTimer settle(1000);
        while (!settle.hasExpired()) {
            if (seen())
                return true;
            QTest::qWait(50);
        }
    }
    return false;
}

inline bool clickUntil(const QString &window, const QPoint &at, const std::function<bool()> &seen)
{
    return actUntil([&] { click(window, at.x(), at.y()); }, seen);
}

inline bool keyUntil(const QString &window, const QString &key, const std::function<bool()> &seen)
{
    return actUntil([&] { xdotool({"windowfocus", "--sync", window, "key", key}); }, seen);
}

// The buttons of a question box stand centred in its last row, 128 + padding wide, 10 apart.
inline bool answer(qint64 pid, const QString &window, bool yes)
{
    const QString box = windowOf(pid, window);
    if (box.isEmpty())
        return false;
    const QSize size = sizeOf(box);
    return clickUntil(box, QPoint(size.width() / 2 + (yes ? -88 : 88), size.height() - 47),
                      [pid, box] { return !windowsOf(pid).contains(box); });
}

// Positions in the 710 x 401 window.
const QPoint kInstallButton(355, 268);
const QPoint kStartButton(355, 346);
const QPoint kUninstallButton(266, 337);
const QPoint kFinishButton(355, 337);
const QPoint kCloseButton(688, 22);
