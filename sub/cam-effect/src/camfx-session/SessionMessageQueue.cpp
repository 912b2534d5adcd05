/*
 * Lets any thread hand messages to the one thread that runs the loop. post adds an item under the
 * mutex and then signals an eventfd; run takes items in order and sleeps on that eventfd only when
 * the queue is empty.
 */
#include "SessionMessageQueue.h"

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

SessionMessageQueue::SessionMessageQueue()
    : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

SessionMessageQueue::~SessionMessageQueue()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

void SessionMessageQueue::post(SessionMessage message, int parameter)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back({message, parameter});
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
}

int SessionMessageQueue::run(const std::function<void(SessionMessage, int)> &procedure)
{
    for (;;) {
        Item item{};
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_items.empty()) {
                item = m_items.front();
                m_items.pop_front();
                have = true;
            }
        }
        // After draining, the queue is looked at again, so a post that lands between the empty
        // check and the poll is not lost.
        if (!have) {
            pollfd p{m_wake, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                return -1;
            std::uint64_t drained = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wake, &drained, sizeof drained);
            continue;
        }
        if (item.message == SessionMessage::Quit)
            return item.parameter;
        // Runs without the lock, so procedure may itself post.
        procedure(item.message, item.parameter);
    }
}
