#pragma once
// A QProcess for the peers a test starts (nginx, mosquitto, the services, PulseAudio, the
// keyring …): started through the exec helper tvc-peer-exec, the child gets SIGKILL when the test
// process dies, and whatever the child started itself is ended with it, so a crashed or killed
// test leaves no server behind. The child's process id is the peer's own. The signal follows
// the thread that started the child: start it from the test's main thread.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>
#include <unistd.h>

namespace tvc::test {

// The exec helper's path in the build.
QString peerExecProgram();

class TestChildProcess : public QProcess {
public:
    explicit TestChildProcess(QObject *parent = nullptr) : QProcess(parent) {}

    // QProcess::start of the program through the helper. A program that cannot be found fails
    // to start as QProcess reports it.
    void start(const QString &program, const QStringList &arguments, QIODevice::OpenMode mode = QIODevice::ReadWrite)
    {
        const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
        if (found.isEmpty()) {
            QProcess::start(program, arguments, mode);
            return;
        }
        QProcess::start(peerExecProgram(), QStringList{QString::number(::getpid()), found} + arguments,
                        mode);
    }
    // The program and arguments set before (setProgram, setArguments), through the helper.
    void start(QIODevice::OpenMode mode = QIODevice::ReadWrite) { start(program(), arguments(), mode); }
    // Waits until the port (of loopback, or of that address) accepts connections while the
    // child runs; false when the child ends or the deadline passes first.
    bool waitListening(quint16 port, const QDeadlineTimer &deadline,
                       const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        while (state() == QProcess::Running && !deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(address, port);
            if (socket.waitForConnected(200))
                return true;
            // Refused at once while the child is not yet listening.
            waitForFinished(50);
        }
        return false;
    }
    // SIGKILL (after SIGCONT, so that a stopped child dies too) and waits for the end.
    void killAndWait()
    {
        if (state() == QProcess::NotRunning)
            return;
        const pid_t pid = static_cast<pid_t>(processId());
        if (pid > 0) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
        }
        waitForFinished(30000);
    }
    // SIGSTOP and SIGCONT while the child runs.
    void pause()
    {
        if (state() == QProcess::Running)
            ::kill(static_cast<pid_t>(processId()), SIGSTOP);
    }
    void resume()
    {
        if (state() == QProcess::Running)
            ::kill(static_cast<pid_t>(processId()), SIGCONT);
    }
};

// While it lives, the threads this thread starts block SIGCHLD, and so do the threads they start:
// Qt reaps a child process in its SIGCHLD handler, on whichever thread takes the signal, and
// ThreadSanitizer sees no order between a child's start and that handler on another thread. Made
// around the start of a test's workers, it keeps the reaping on the thread that starts the
// children.
class ChildSignalBlockedInNewThreads {
public:
    ChildSignalBlockedInNewThreads()
    {
        sigset_t child;
        sigemptyset(&child);
        sigaddset(&child, SIGCHLD);
        pthread_sigmask(SIG_BLOCK, &child, &m_old);
    }
    ~ChildSignalBlockedInNewThreads() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    ChildSignalBlockedInNewThreads(const ChildSignalBlockedInNewThreads &) = delete;
    ChildSignalBlockedInNewThreads &operator=(const ChildSignalBlockedInNewThreads &) = delete;

private:
    sigset_t m_old;
};

// A loopback port nothing listens on now (0 when none can be had).
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace tvc::test
