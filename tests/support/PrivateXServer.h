#pragma once
// An X server of the test's own (Xvfb with RandR), for tests that change its monitors or move its
// pointer: ended with the object. xrandr runs against it.

#include "TestChildProcess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tvc::test {

class PrivateXServer {
public:
    // screen: "WxHxDepth".
    bool start(const QString &screen = QStringLiteral("1280x480x24"))
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-noreset"), QStringLiteral("+extension"), QStringLiteral("RANDR")});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        // Xvfb writes its display number once it accepts clients.
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_display = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    ~PrivateXServer() { m_server.killAndWait(); }

    QString display() const { return m_display; }

    // xrandr with the arguments on this display; true when it exits with 0.
    bool xrandr(const QStringList &arguments) const
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xrandr"), arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    TestChildProcess m_server;
    QString m_display;
};

} // namespace tvc::test
