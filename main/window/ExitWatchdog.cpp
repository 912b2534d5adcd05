#include "ExitWatchdog.h"

#include "NamedEvent.h"
#include "obs-ext.h"
#include "tracelog.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kEventName = QStringLiteral("TALVO_EXITING");

} // namespace

ExitWatchdog::ExitWatchdog(int timeoutMs)
{
    bool alreadyExists = false;
    m_event = tvc::platform::NamedEvent::create(kEventName, &alreadyExists,
                                                tvc::platform::NamedEvent::ResetMode::Auto);
    if (!m_event)
        tvc_warn(false, "main/main-frame", __FILE__, __LINE__, 1, "exit event not created%s",
                 alreadyExists ? ": it exists already" : "");
    m_thread = std::thread([this, timeoutMs] { run(timeoutMs); });
    m_armed = true;
}

ExitWatchdog::~ExitWatchdog()
{
    stop();
}

void ExitWatchdog::stop()
{
    if (!m_armed)
        return;
    m_armed = false;
    if (m_event)
        m_event->set();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
    }
    m_stopped.notify_all();
    m_thread.join();
    m_event.reset();
}

void ExitWatchdog::run(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool released = false;
    if (m_event) {
        released = m_event->wait(timeoutMs) == tvc::platform::NamedEvent::WaitResult::Signalled;
    }
    if (!released) {
        // Also the way out when the event failed: the stopper's flag, for the time that is left.
        std::unique_lock<std::mutex> lock(m_mutex);
        released = m_stopped.wait_until(lock, deadline, [this] { return m_released; });
    }
    obs_send_encoder_state_list();
    if (released)
        return;
    tvc_error(false, "main/main-frame", __FILE__, __LINE__, 1, "TALVO exit timeout. (%d)", static_cast<int>(::getpid()));
    // The exit code is a clean one's: whoever reads the output (a terminal, a test runner) sees it.
    std::fprintf(stderr, "TALVO exit timeout. (%d)\n", static_cast<int>(::getpid()));
    tvc_log_cleanup();
    // Nothing else may run: the stage that hangs holds what a normal exit would release.
    ::_exit(kExitCode);
}
