#pragma once
// Bounds one stage of the exit (the close step's clearing, the main window's destruction): a
// thread that waits for the stage to end and otherwise ends the process. Any process of the same
// user may release it early by setting the named event "TALVO_EXITING".

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tvc::platform {
class NamedEvent;
}

class ExitWatchdog {
public:
    static constexpr int kTimeoutMs = 5000;
    // The exit code of a process ended by a watchdog: that of a clean exit, which the launcher
    // relies on; the error line "TALVO exit timeout." tells the hang.
    static constexpr int kExitCode = 0;

    // Creates the event and starts the thread.
    explicit ExitWatchdog(int timeoutMs = kTimeoutMs);
    // Stops the watchdog (see stop).
    ~ExitWatchdog();
    ExitWatchdog(const ExitWatchdog &) = delete;
    ExitWatchdog &operator=(const ExitWatchdog &) = delete;

    // Sets the event, joins the thread and closes the event; the stage is over. Once only.
    void stop();

private:
    void run(int timeoutMs);

    std::unique_ptr<tvc::platform::NamedEvent> m_event;
    // Without a named event (no private runtime folder) the stopper releases the thread here.
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_released = false;
    std::thread m_thread;
    bool m_armed = false;
};
