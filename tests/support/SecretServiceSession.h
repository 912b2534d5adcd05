#pragma once
// A private Secret Service for a test: a D-Bus session daemon on a socket in a temporary folder
// and gnome-keyring-daemon on it, unlocked with a test password. Programs that get
// environment() find the keyring there; both peers end when the session is destroyed (or the
// test process dies).

#include "TestChildProcess.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class SecretServiceSession {
public:
    SecretServiceSession() = default;
    ~SecretServiceSession() { stop(); }
    SecretServiceSession(const SecretServiceSession &) = delete;
    SecretServiceSession &operator=(const SecretServiceSession &) = delete;

    // False, with error() saying why, when the keyring does not answer on the bus in time.
    bool start(int timeoutMs = 60000);
    void stop();

    // The system environment with this session's bus and runtime folder.
    QProcessEnvironment environment() const;
    // Points this process at the session's bus, for code under test that asks the Secret Service
    // itself; children started later inherit it.
    void useInThisProcess() const;
    QString busAddress() const;
    qint64 busProcessId() const { return m_bus.processId(); }
    qint64 keyringProcessId() const { return m_keyring.processId(); }
    QString error() const { return m_error; }

private:
    bool keyringOnBus() const;

    QTemporaryDir m_dir;
    TestChildProcess m_bus;
    TestChildProcess m_keyring;
    QString m_error;
};

} // namespace tvc::test
