/*
 * Carries a termination signal from the handler into the Qt event loop through a non-blocking
 * pipe. The constructor sets up pipe and notifier before the handlers; the handler writes one byte
 * for the first signal, and readPending turns it into terminationRequested. The handler has no
 * object to work with and uses the atomics below, so one object at a time may own them, claimed
 * through g_installed.
 */
#include "TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace tvc::platform {

namespace {

// The self-pipe: the handler writes the signal number, the notifier reads it on the owner's thread.
std::atomic<int> g_writeEnd{-1};
std::atomic<int> g_received{0};
std::atomic<bool> g_installed{false};

void onTerminationSignal(int signo)
{
    // The handler can interrupt code that is about to read errno.
    const int savedErrno = errno;
    if (g_received.fetch_add(1) > 0) {
        // A second request while the first is handled: end now, as the default action would.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(signo, &dfl, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signo);
        // A signal is blocked while its handler runs, so without this step raise would leave it
        // pending. _exit covers a raise that returns, with 143 for SIGTERM.
        sigprocmask(SIG_UNBLOCK, &set, nullptr);
        raise(signo);
        _exit(128 + signo);
    }
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

// The order pairs with m_previous: entry i there is the former handling of signal i here.
const std::vector<int> &TerminationSignals::handledSignals()
{
    static const std::vector<int> handled{SIGTERM, SIGINT, SIGHUP};
    return handled;
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    // A second object stops here without a notifier, which tells its destructor to leave the first
    // one's handlers alone.
    if (g_installed.exchange(true))
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_installed = false;
        return;
    }
    // Without the reset, a later object would take its first signal for a second one and end the
    // process.
    g_received = 0;
    g_writeEnd = fds[1];
    m_notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    // Blocking the others while one is handled keeps the count and the pipe write in order.
    sigemptyset(&action.sa_mask);
    for (int signo : handledSignals())
        sigaddset(&action.sa_mask, signo);
    action.sa_flags = SA_RESTART;
    m_previous.resize(handledSignals().size());
    m_valid = true;
    for (std::size_t i = 0; i < handledSignals().size(); ++i) {
        if (sigaction(handledSignals()[i], &action, &m_previous[i]) != 0)
            m_valid = false;
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    // The old handling returns before the pipe closes, so that later signals no longer use it.
    for (std::size_t i = 0; i < m_previous.size(); ++i)
        sigaction(handledSignals()[i], &m_previous[i], nullptr);
    // The notifier holds the descriptor's number but does not close it, so the number is fetched
    // before the delete.
    const int readEnd = static_cast<int>(m_notifier->socket());
    delete m_notifier;
    close(readEnd);
    close(g_writeEnd.exchange(-1));
    g_installed = false;
}

bool TerminationSignals::isValid() const
{
    return m_valid;
}

int TerminationSignals::receivedCount()
{
    return g_received.load();
}

void TerminationSignals::readPending()
{
    unsigned char byte = 0;
    bool any = false;
    int first = 0;
    // The non-blocking read end stops the loop once the pipe is empty; a blocking one would stall
    // the event loop.
    while (read(static_cast<int>(m_notifier->socket()), &byte, 1) == 1) {
        if (!any)
            first = byte;
        any = true;
    }
    if (any)
        emit terminationRequested(first);
}

} // namespace tvc::platform
