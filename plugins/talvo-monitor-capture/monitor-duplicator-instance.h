#pragma once
// A worker that owns one duplicator core, steps it on a thread of its own and hands the last
// frame to the libobs graphics thread as a texture. A worker nobody asked for in the last two
// seconds sleeps until the next request, at most two seconds, then steps once.

#include "monitor-duplicator-core.h"

#include <obs.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TVCDuplicatorInstance {
public:
    TVCDuplicatorInstance(int copy_mode, int adapter, int output, int hardware_id);
    virtual ~TVCDuplicatorInstance();
    TVCDuplicatorInstance(const TVCDuplicatorInstance &) = delete;
    TVCDuplicatorInstance &operator=(const TVCDuplicatorInstance &) = delete;

    int adapter() const { return m_core.adapter(); }
    int output() const { return m_core.output(); }
    int hardware_id() const { return m_hardwareId; }

    // Records a request and returns the current texture (may be null).
    gs_texture_t *request_texture();
    // Graphics thread: records a request and refreshes the texture from the core.
    bool update_texture();
    bool is_adapter_valid() const;
    bool is_expired() const { return m_expired; }
    void mark_expired() { m_expired = true; }

    // Steps of the thread so far (tests and benchmarks).
    uint64_t steps() const { return m_steps; }
    const TVCDuplicatorCore &core() const { return m_core; }

private:
    void thread_func();
    void record_request();
    // Waits for the request or the exit, at most ms; true when the exit came.
    bool wait_request(uint32_t ms);
    bool wait_exit(uint32_t ms);

    std::atomic<bool> m_expired{false};
    const int m_hardwareId;
    TVCDuplicatorCore m_core;
    gs_texture_t *m_texture = nullptr;
    uint64_t m_textureHandle = 0;
    std::atomic<uint32_t> m_lastRequest;
    std::atomic<uint64_t> m_steps{0};

    std::mutex m_eventMutex;
    std::condition_variable m_event;
    bool m_requested = false; // auto-reset
    bool m_exit = false;      // manual reset
    std::thread m_thread;
};
