/*
 * Starts one child at a time with posix_spawn and keeps track of it until it has been waited for.
 * m_running means that a child is not yet reaped: start refuses while it is set, and poll and kill
 * both finish through reaped, which stores the result and clears it. After that poll answers from
 * the stored fields, and start may be used again.
 */
#include "SpawnedProcess.h"

#include <cerrno>
#include <csignal>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

extern char **environ;

namespace tvc::platform {

namespace {

// As shells report it: the exit status, or 128 + the signal that ended the process.
int exitCodeOf(int status)
{
    // The waits here do not ask for stopped children, so a status that is no exit means death by
    // signal: SIGKILL, number 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

SpawnedProcess::~SpawnedProcess()
{
    kill();
}

int SpawnedProcess::start(const std::string &program, const std::vector<std::string> &argv, bool mayTraceUs)
{
    if (m_running)
        return EBUSY;
    // The pointers borrow argv's strings, which outlive the spawn call; the list has to end in a
    // null pointer.
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (error != 0)
        return error;
    m_pid = child;
    m_running = true;
    m_state = State::Running;
    // The child may try to attach before this call: it has to retry a refused attach for a moment.
    m_tracer = mayTraceUs && prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0) == 0;
    return 0;
}

SpawnedProcess::State SpawnedProcess::poll(int *exitCode)
{
    if (!m_running) {
        if (exitCode)
            *exitCode = m_exitCode;
        return m_state;
    }
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(m_pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0)
        return State::Running;
    if (ended < 0) {
        // reaped may call prctl, which can change errno before the caller reads it.
        const int error = errno;
        reaped(State::Lost, -1);
        errno = error;
    } else {
        reaped(State::Ended, exitCodeOf(status));
    }
    if (exitCode)
        *exitCode = m_exitCode;
    return m_state;
}

void SpawnedProcess::kill()
{
    if (!m_running)
        return;
    ::kill(m_pid, SIGKILL);
    // A child that had already ended keeps its own exit code, since SIGKILL has no effect on it.
    // This wait blocks until the child is gone.
    int status = 0;
    pid_t ended;
    do {
        ended = waitpid(m_pid, &status, 0);
    } while (ended < 0 && errno == EINTR);
    reaped(ended == m_pid ? State::Ended : State::Lost, ended == m_pid ? exitCodeOf(status) : -1);
}

void SpawnedProcess::reaped(State state, int exitCode)
{
    m_running = false;
    m_state = state;
    m_exitCode = exitCode;
    if (m_tracer) {
        prctl(PR_SET_PTRACER, 0, 0, 0, 0);
        m_tracer = false;
    }
}

} // namespace tvc::platform
