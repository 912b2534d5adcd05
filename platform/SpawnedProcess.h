#pragma once
// A program run as a child of this process: started without a shell, optionally allowed to trace
// this process, polled for its end, and never left behind running or unreaped.

#include "tvcplatform_global.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace tvc::platform {

class TVCPLATFORM_API SpawnedProcess {
public:
    SpawnedProcess() = default;
    // A child that has not been reaped is killed and reaped.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess &) = delete;
    SpawnedProcess &operator=(const SpawnedProcess &) = delete;

    // Runs program with argv (argv[0] first) and this process's environment. The child starts
    // with no signal blocked, whatever the calling thread blocks. mayTraceUs names the child as
    // a tracer of this process (Yama lets only ancestors trace otherwise) until it is reaped.
    // 0, or the error number of the failed start.
    int start(const std::string &program, const std::vector<std::string> &argv, bool mayTraceUs = false);

    pid_t pid() const { return m_pid; }

    enum class State {
        NotStarted,
        Running,
        Ended, // exitCode holds its exit status, or 128 + the signal that ended it
        Lost,  // reaped elsewhere: errno tells why waiting failed, the exit status is unknown
    };
    // Reaps the child when it has ended, without waiting for it; once reaped, answers the same.
    State poll(int *exitCode = nullptr);

    // Kills the child and reaps it; does nothing once it is reaped.
    void kill();

private:
    void reaped(State state, int exitCode);

    pid_t m_pid = 0;
    State m_state = State::NotStarted;
    int m_exitCode = -1;
    bool m_running = false;
    bool m_tracer = false;
};

} // namespace tvc::platform
