#include "DeviceEvents.h"

#include "DShowLog.h"
#include "Text.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace DShow {

namespace {

// Never destroyed: device objects may unsubscribe from static destructors.
class Watch {
public:
    static Watch &Instance()
    {
        static Watch *watch = new Watch;
        return *watch;
    }

    uint64_t Subscribe(DeviceEventProc callback)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const uint64_t token = ++m_nextToken;
        m_subscribers.emplace(token, std::move(callback));
        StartLocked();
        return token;
    }

    void Unsubscribe(uint64_t token)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_subscribers.erase(token);
        // A callback of this token may be running now: wait it out, unless it is us.
        if (std::this_thread::get_id() != m_threadId)
            m_idle.wait(lock, [this, token] { return m_running != token; });
    }

    void Post(const DeviceEvent &event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
        ++m_posted;
        StartLocked();
        Wake();
    }

    void Flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (std::this_thread::get_id() == m_threadId)
            return;
        const uint64_t target = m_posted;
        m_idle.wait(lock, [this, target] { return m_handed >= target; });
    }

private:
    void StartLocked()
    {
        if (m_started)
            return;
        m_started = true;
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread([this] { Run(); }).detach();
    }

    void Wake()
    {
        const uint64_t one = 1;
        if (m_wake >= 0 && write(m_wake, &one, sizeof one) < 0) {
            // a full counter still wakes the thread
        }
    }

    void Run()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threadId = std::this_thread::get_id();
        }
        udev *context = udev_new();
        udev_monitor *monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
        if (monitor && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
                        udev_monitor_enable_receiving(monitor) < 0)) {
            udev_monitor_unref(monitor);
            monitor = nullptr;
        }
        if (!monitor)
            LogWarning("Device events: no udev monitor, camera nodes are not watched");
        for (;;) {
            pollfd fds[2] = {{m_wake, POLLIN, 0}, {monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0}};
            if (poll(fds, monitor ? 2 : 1, -1) < 0)
                continue;
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                if (read(m_wake, &count, sizeof count) < 0) {
                    // nothing to clear
                }
            }
            if (monitor && (fds[1].revents & POLLIN)) {
                if (udev_device *device = udev_monitor_receive_device(monitor)) {
                    HandleUdev(device);
                    udev_device_unref(device);
                }
            }
            DrainQueue();
        }
    }

    void HandleUdev(udev_device *device)
    {
        const char *action = udev_device_get_action(device);
        if (!action || (std::strcmp(action, "add") != 0 && std::strcmp(action, "remove") != 0))
            return;
        DeviceEvent event;
        event.kind = std::strcmp(action, "add") == 0 ? DeviceEvent::Kind::Inserted : DeviceEvent::Kind::Removed;
        event.video = true;
        std::string path;
        for (udev_list_entry *link = udev_device_get_devlinks_list_entry(device); link;
             link = udev_list_entry_get_next(link)) {
            const char *name = udev_list_entry_get_name(link);
            if (name && std::strncmp(name, "/dev/v4l/by-path/", 17) == 0) {
                path = name;
                break;
            }
        }
        if (path.empty() && udev_device_get_devnode(device))
            path = udev_device_get_devnode(device);
        const char *name = udev_device_get_sysattr_value(device, "name");
        if (!name)
            name = udev_device_get_property_value(device, "ID_V4L_PRODUCT");
        event.name = FromUtf8(name ? name : "");
        event.path = FromUtf8(path);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
        ++m_posted;
    }

    void DrainQueue()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_queue.empty()) {
            const DeviceEvent event = m_queue.front();
            m_queue.pop_front();
            // Each subscriber in turn, none held by the lock while it runs.
            uint64_t after = 0;
            for (;;) {
                auto it = m_subscribers.upper_bound(after);
                if (it == m_subscribers.end())
                    break;
                after = it->first;
                DeviceEventProc callback = it->second;
                m_running = it->first;
                lock.unlock();
                callback(event);
                lock.lock();
                m_running = 0;
                m_idle.notify_all();
            }
            ++m_handed;
            m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::map<uint64_t, DeviceEventProc> m_subscribers;
    std::deque<DeviceEvent> m_queue;
    uint64_t m_nextToken = 0;
    uint64_t m_running = 0;
    uint64_t m_posted = 0;
    uint64_t m_handed = 0;
    bool m_started = false;
    int m_wake = -1;
    std::thread::id m_threadId;
};

} // namespace

uint64_t DeviceEvents::Subscribe(DeviceEventProc callback)
{
    return Watch::Instance().Subscribe(std::move(callback));
}

void DeviceEvents::Unsubscribe(uint64_t token)
{
    Watch::Instance().Unsubscribe(token);
}

void DeviceEvents::Post(const DeviceEvent &event)
{
    Watch::Instance().Post(event);
}

void DeviceEvents::Flush()
{
    Watch::Instance().Flush();
}

} // namespace DShow
