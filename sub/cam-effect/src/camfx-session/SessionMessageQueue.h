#pragma once
// The session's hidden window in Linux form: a queue of window messages that the main thread
// runs until the quit message; any thread posts to it. An eventfd wakes the main thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

enum class SessionMessage { Destroy, Command, DeviceChange, Quit };

class SessionMessageQueue {
public:
    SessionMessageQueue();
    ~SessionMessageQueue();
    SessionMessageQueue(const SessionMessageQueue &) = delete;
    SessionMessageQueue &operator=(const SessionMessageQueue &) = delete;

    // False when the wake-up descriptor could not be made.
    bool isValid() const { return m_wake >= 0; }
    // The queue's "window handle" for the manager and the renderer.
    std::uint64_t handle() const { return reinterpret_cast<std::uintptr_t>(this); }

    void post(SessionMessage message, int parameter = 0);
    // Runs procedure for every message on the calling thread until a Quit is taken; returns its code.
    int run(const std::function<void(SessionMessage, int)> &procedure);

private:
    struct Item {
        SessionMessage message;
        int parameter;
    };
    int m_wake = -1;
    std::mutex m_mutex;
    std::deque<Item> m_items;
};
