#pragma once
// The user's Secret Service for a test: gnome-keyring-daemon, unlocked with a test password, in
// a private D-Bus session of its own (dbus-run-session), with a private runtime folder. start()
// points this process at that bus (DBUS_SESSION_BUS_ADDRESS), so call it before anything asks
// the Secret Service; stop() ends the daemon and the bus. Children started later inherit the bus.

#include "TestChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class SecretServiceSession {
public:
    SecretServiceSession() = default;
    ~SecretServiceSession() { stop(); }
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    bool start()
    {
        const QString session = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (session.isEmpty() || keyring.isEmpty()) {
            m_error = QStringLiteral("dbus-run-session and gnome-keyring-daemon are needed (scripts/setup.sh)");
            return false;
        }
        if (!m_runtime.isValid()) {
            m_error = QStringLiteral("no runtime folder");
            return false;
        }
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The daemon serves the bus until the test closes the script's input.
        const QString script = QStringLiteral(
            "printf test-password | \"$0\" --foreground --unlock --components=secrets >/dev/null 2>&1 & kpid=$!; "
            "i=0; until gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
            "--method org.freedesktop.DBus.GetNameOwner org.freedesktop.secrets >/dev/null 2>&1; do "
            "i=$((i+1)); [ $i -gt 600 ] && { kill $kpid; exit 3; }; sleep 0.05; done; "
            "echo \"BUS=$DBUS_SESSION_BUS_ADDRESS\"; read line; kill $kpid; wait $kpid; exit 0");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(session, {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, keyring});
        if (!m_process.waitForStarted()) {
            m_error = m_process.errorString();
            return false;
        }
        const QDeadlineTimer deadline(60000);
        QByteArray output;
        while (!output.contains('\n') && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
            m_process.waitForReadyRead(200);
            output += m_process.readAllStandardOutput();
        }
        const int at = output.indexOf("BUS=");
        if (at < 0) {
            m_error = QStringLiteral("the keyring daemon did not come up: ") + QString::fromLocal8Bit(output)
                      + QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
        m_address = QString::fromLocal8Bit(output.mid(at + 4).trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLocal8Bit());
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.killAndWait();
    }

    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    TestChildProcess m_process;
    QTemporaryDir m_runtime;
    QString m_address;
    QString m_error;
};

} // namespace tvc::test
