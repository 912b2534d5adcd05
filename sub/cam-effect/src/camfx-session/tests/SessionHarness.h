#pragma once
// The camera source's side of a session, for tests: the pipe pair, the session started with the
// sixteen arguments, the parent's endpoint and its exit code.

#include "PipeIO.h"
#include "PipeRecorder.h"
#include "SessionArgs.h"
#include "SessionSpawn.h"
#include "TestPaths.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

struct SessionHarness {
    PipeServer pipes;
    PipeRecorder recorder;
    std::unique_ptr<PipeIO> io = std::make_unique<PipeIO>();
    pid_t pid = -1;
    int status = -1;

    // The arguments a camera source gives; overrides replace entries by position (1-based).
    std::vector<std::string> arguments(const std::string &guid, const std::string &statusFile, int childRead,
                                       int childWrite) const
    {
        return {guid, "1.0.0", "session-1", "user-1", "", statusFile, "0", "Camera 1",
                std::to_string(::getpid()), std::to_string(childRead), std::to_string(childWrite), "project",
                "token", "user-2", "0", "0"};
    }

    // Starts the session; edit may change the arguments (index 0 is argument 1).
    bool start(const std::string &guid, const std::string &statusFile,
               const std::function<void(std::vector<std::string> &)> &edit = {})
    {
        if (!pipes.Create())
            return false;
        int childWrite = -1, childRead = -1;
        pipes.GetChildHandles(childWrite, childRead);
        std::vector<std::string> args = arguments(guid, statusFile, childRead, childWrite);
        if (edit)
            edit(args);
        pid = SpawnSessionProcess(tvc::test::treePathUtf8(CAMFX_SESSION_PATH), args, {childRead, childWrite});
        pipes.CloseChildHandles();
        if (pid <= 0)
            return false;
        return io->OpenServer(pipes, &recorder);
    }

    // The session's exit code, or -1 when the session did not end before the deadline (it is then killed).
    int waitExit(int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                return WIFEXITED(status) ? SessionExitCodeFromStatus(WEXITSTATUS(status)) : 128 + WTERMSIG(status);
            }
            QThread::msleep(20);
        }
        kill();
        return -1;
    }
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
    }
    ~SessionHarness() { kill(); }
};
