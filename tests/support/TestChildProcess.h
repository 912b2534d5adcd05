#pragma once
// A QProcess for the peers a test starts (nginx, pulseaudio, ffmpeg …): the child gets SIGKILL
// when the test process dies, so a crashed or killed test leaves no server behind.
// The signal follows the thread that started the child: start it from the test's main thread.

#include <QProcess>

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

private:
    pid_t m_parent;
};

} // namespace tvc::test
