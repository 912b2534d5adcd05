#pragma once
// A QProcess for the peers a test starts (nginx, pulseaudio, ffmpeg …): the child gets SIGKILL
// when the test process dies, so a crashed or killed test leaves no server behind.
// The signal follows the thread that started the child: start it from the test's main thread.

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tvc::test {

class TestChildProcess : public QProcess {
public:
    explicit TestChildProcess(QObject *parent = nullptr) : QProcess(parent), m_parent(::getpid()) {}

protected:
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died between fork and prctl.
        if (::getppid() != m_parent)
            ::_exit(127);
    }

public:
    // Waits until the loopback port accepts connections while the child runs; false when the
    // child ends or the deadline passes first.
    bool waitListening(quint16 port, const QDeadlineTimer &deadline)
    {
        while (state() == QProcess::Running && !deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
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

private:
    pid_t m_parent;
};

// A loopback port nothing listens on now (0 when none can be had).
inline quint16 freeLoopbackPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace tvc::test
