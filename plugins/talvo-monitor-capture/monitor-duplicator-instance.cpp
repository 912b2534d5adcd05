/*
 * Runs the capture loop on a thread and keeps the texture for the graphics side. The constructor
 * starts the thread, which aims at one step every 10 ms while requests keep coming; the destructor
 * sets m_exit, wakes the thread and joins it. The thread never touches the texture, and
 * m_eventMutex guards the two flags its waits look at.
 */
#include "monitor-duplicator-instance.h"

#include "monitor-info.h"
#include "obs-ext.h"
#include "monitor-cursor-gdi.h"
#include "tvc-module-frame.h"

#include <util/platform.h>
#include <util/threading.h>

#include <chrono>

TVCDuplicatorInstance::TVCDuplicatorInstance(int copy_mode, int adapter, int output, int hardware_id)
    : m_hardwareId(hardware_id), m_core(copy_mode, adapter, output), m_lastRequest(tvc_tick_count())
{
    m_thread = std::thread(&TVCDuplicatorInstance::thread_func, this);
}

TVCDuplicatorInstance::~TVCDuplicatorInstance()
{
    if (m_texture) {
        TVCAutoLockRender render;
        gs_texture_destroy(m_texture);
        m_texture = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_exit = true;
    }
    m_event.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TVCDuplicatorInstance::record_request()
{
    m_lastRequest.exchange(tvc_tick_count());
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        m_requested = true;
    }
    m_event.notify_all();
}

gs_texture_t *TVCDuplicatorInstance::request_texture()
{
    record_request();
    obs_enter_graphics();
    gs_texture_t *texture = m_texture;
    obs_leave_graphics();
    return texture;
}

bool TVCDuplicatorInstance::update_texture()
{
    record_request();
    TVCAutoLockRender render;
    const bool ok = m_core.copy_mode() == TVC_COPY_SHARED ? m_core.update_shared_texture(m_texture, m_textureHandle)
                                                          : m_core.update_staging_texture(m_texture);
    // Without a usable copy the old texture goes too, so request_texture returns null rather than
    // a stale picture.
    if (!ok) {
        if (m_texture)
            gs_texture_destroy(m_texture);
        m_texture = nullptr;
        m_textureHandle = 0;
    }
    return ok;
}

bool TVCDuplicatorInstance::is_adapter_valid() const
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi))
        return true;
    // One X screen, one adapter: the worker is valid while libobs renders on that adapter.
    return int(ovi.adapter) == m_core.adapter();
}

bool TVCDuplicatorInstance::wait_request(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    m_event.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_requested || m_exit; });
    // Taking the request here lets it end one wait only. One left over from the active time ends
    // the first idle wait at once.
    m_requested = false;
    return m_exit;
}

bool TVCDuplicatorInstance::wait_exit(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_eventMutex);
    // Requests notify m_event too, but the predicate looks at m_exit alone, so they do not cut
    // this wait short.
    return m_event.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_exit; });
}

void TVCDuplicatorInstance::thread_func()
{
    const char *name = "TVCDuplicatorInstance::thread_func";
    os_set_thread_name(name);
    plog(LOG_INFO, "Thread is started. [%s : %u]", name, unsigned(__LINE__));
    // A failed init does not end the thread, as capture_frame tries again.
    if (!m_core.init())
        TVC_PLUGIN_LOG(TVC_LOG_ERROR, "Failed to init talvo duplicator. adp:%d output:%d", m_core.adapter(),
                       m_core.output());
    {
        std::lock_guard<std::mutex> lock(m_eventMutex);
        if (m_exit) {
            m_core.release();
            return;
        }
    }
    for (;;) {
        const uint64_t start = os_gettime_ns() / 1000000;
        const uint32_t now = tvc_tick_count();
        const uint32_t last = m_lastRequest.load();
        // last is read after now, so a request in between can make it the larger one; without the
        // first test the unsigned difference would wrap to about four billion and look idle.
        if (now > last && now - last > 2000 && wait_request(2000))
            break;
        ++m_steps;
        if (!m_core.capture_frame() && wait_exit(2000))
            break;
        const uint64_t end = os_gettime_ns() / 1000000;
        // A step of 3 ms waits 7 more; one of 6 ms would wait 4, which is under 5, and goes on at
        // once. The zero wait still checks for the exit.
        uint64_t wait = end >= start + 10 ? 0 : start + 10 - end;
        if (wait < 5)
            wait = 0;
        if (wait_exit(uint32_t(wait)))
            break;
    }
    m_core.release();
}
