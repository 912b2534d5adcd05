/*
 * Brings up a D-Bus session daemon and then a keyring daemon on it, both living in one temporary
 * folder. start() goes in that order because the keyring needs the bus socket, and it succeeds
 * only once the bus reports an owner for the Secret Service name. environment() carries the bus
 * address to child programs, while useInThisProcess() sets it for the test itself.
 */
#include "SecretServiceSession.h"

#include "TestWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvc::test {

QString SecretServiceSession::busAddress() const
{
    // One path serves three uses: the daemon listens on it, clients connect to it, and start()
    // waits for its file.
    return QStringLiteral("unix:path=") + QDir(m_dir.path()).filePath(QStringLiteral("bus"));
}

QProcessEnvironment SecretServiceSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    return env;
}

// The earlier address is not saved, and stop() does not bring it back.
void SecretServiceSession::useInThisProcess() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress().toLocal8Bit());
}

bool SecretServiceSession::keyringOnBus() const
{
    // The question goes to the bus itself, which answers with an error while nobody owns the name;
    // gdbus then exits with a non-zero code. Asking for the owner does not make the bus start a
    // service.
    QProcess call;
    call.setProcessEnvironment(environment());
    call.start(QStringLiteral("gdbus"),
               {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.GetNameOwner"),
                QStringLiteral("org.freedesktop.secrets")});
    return call.waitForFinished(10000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0;
}

bool SecretServiceSession::start(int timeoutMs)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Both waits draw on one deadline: if the bus takes 2 of 60 seconds, the keyring has 58 left.
    const QDeadlineTimer deadline(timeoutMs);
    const QString socket = QDir(m_dir.path()).filePath(QStringLiteral("bus"));
    m_bus.setProcessEnvironment(environment());
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--nopidfile"), QStringLiteral("--address=") + busAddress()});
    // The wait ends early when the daemon exits, so its state is checked once more afterwards.
    if (!m_bus.waitForStarted() || !waitFor([&] { return m_bus.state() != QProcess::Running || QFileInfo::exists(socket); },
                                            int(deadline.remainingTime()))
        || m_bus.state() != QProcess::Running) {
        m_error = QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        stop();
        return false;
    }
    // Unlocked with a test password on its standard input.
    QProcessEnvironment env = environment();
    // Only the keyring gets this HOME, which keeps what it stores there out of the user's own
    // home; programs given environment() keep the real one.
    env.insert(QStringLiteral("HOME"), QDir(m_dir.path()).filePath(QStringLiteral("home")));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    m_keyring.setProcessEnvironment(env);
    m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                             QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted()) {
        m_error = QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        stop();
        return false;
    }
    m_keyring.write("test-password");
    // Closing the channel gives the daemon the end of file that marks the password as complete.
    m_keyring.closeWriteChannel();
    // An expired deadline has 0 ms left; qMax() then still passes 1.
    if (!waitFor([this] { return m_keyring.state() != QProcess::Running || keyringOnBus(); },
                 int(qMax<qint64>(1, deadline.remainingTime())))
        || m_keyring.state() != QProcess::Running) {
        m_error = QStringLiteral("the keyring did not take its name on the bus");
        stop();
        return false;
    }
    return true;
}

void SecretServiceSession::stop()
{
    // The keyring is a client of the bus, so it ends first. A failed start() comes here too,
    // perhaps before the keyring was ever started.
    m_keyring.killAndWait();
    m_bus.killAndWait();
}

} // namespace tvc::test
