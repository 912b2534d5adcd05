/*
 * Runs one detached thread that gathers device arrivals and losses from udev, the cameras' file
 * and Post() into one queue, then hands them to the subscribers in token order. Watch is the
 * single instance behind the static DeviceEvents calls; CamerasFileWatch lives on its thread and
 * turns inotify notices into the difference between two listings. Queue, subscribers and counters
 * share one mutex, which is released while a callback runs. Unsubscribe() and Flush() sleep on one
 * condition variable until the thread reports progress.
 */
#include "DeviceEvents.h"

#include "DShowLog.h"
#include "SyntheticCameras.h"
#include "Text.h"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace DShow {

namespace {

// The synthetic cameras' file, watched: a camera written into it (or taken out) while the
// process runs comes and goes as a device does. Watch thread only.
class CamerasFileWatch {
public:
    using Cameras = std::set<std::pair<std::u16string, std::u16string>>; // name, path

    CamerasFileWatch() = default;
    // The object owns the inotify descriptor; a copy would close the same number twice.
    CamerasFileWatch(const CamerasFileWatch &) = delete;
    CamerasFileWatch &operator=(const CamerasFileWatch &) = delete;
    ~CamerasFileWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }

    void Start()
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const std::string file = SyntheticCamerasFile();
        const size_t slash = file.rfind('/');
        // For a file /a/b/c the folder is /a/b, the file name c, the parent /a and the folder name
        // b. Notices carry only the last part of a path, so both levels are kept split for
        // comparing.
        m_folder = file.substr(0, slash);
        m_fileName = file.substr(slash + 1);
        const size_t parentSlash = m_folder.rfind('/');
        m_parent = parentSlash == std::string::npos ? std::string(".") : m_folder.substr(0, parentSlash);
        m_folderName = m_folder.substr(parentSlash + 1);
        if (m_fd < 0) {
            LogWarning("Device events: no inotify, the synthetic cameras' file is not watched");
            return;
        }
        // The watch comes before the listing: a change made between the two leaves a notice and is
        // found by the next Changes(). The listing is the baseline, so cameras already in the file
        // raise no event.
        WatchFolder();
        m_cameras = Listed();
    }

    int Fd() const { return m_fd; }

    // Reads the pending notices; the cameras that came and went since the last look.
    std::vector<DeviceEvent> Changes()
    {
        bool changed = false;
        alignas(inotify_event) char buffer[4096];
        // Reads until the non-blocking descriptor has nothing more, so a burst of notices costs
        // one listing. With m_fd at -1 the read fails at once and no change is reported.
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *notice = reinterpret_cast<const inotify_event *>(buffer + at);
                // len is the size of the padded name behind the record, and 0 for a notice about
                // the watched folder itself.
                const std::string name = notice->len ? notice->name : "";
                if (notice->wd == m_parentWatch && name == m_folderName)
                    changed = WatchFolder() || changed;
                else if (notice->wd == m_folderWatch && (name == m_fileName || (notice->mask & IN_IGNORED)))
                    changed = true;
                // The kernel sends IN_IGNORED when a watch has ended, for example because the
                // folder was deleted. The number is reset first because WatchFolder() does nothing
                // while it is not negative.
                if (notice->wd == m_folderWatch && (notice->mask & IN_IGNORED)) {
                    m_folderWatch = -1;
                    WatchFolder();
                }
                at += ssize_t(sizeof(inotify_event) + notice->len);
            }
        }
        std::vector<DeviceEvent> events;
        if (!changed)
            return events;
        // Cameras are compared as (name, path) pairs. One renamed from A to B on the same path
        // therefore gives Removed for A and then Inserted for B, losses always coming first.
        const Cameras now = Listed();
        for (const auto &camera : m_cameras)
            if (!now.count(camera))
                events.push_back({DeviceEvent::Kind::Removed, true, camera.first, camera.second});
        for (const auto &camera : now)
            if (!m_cameras.count(camera))
                events.push_back({DeviceEvent::Kind::Inserted, true, camera.first, camera.second});
        m_cameras = now;
        return events;
    }

private:
    // The folder when it exists, else its parent until the folder is made; true when the folder
    // is watched now and was not before.
    bool WatchFolder()
    {
        if (m_folderWatch >= 0)
            return false;
        // The folder is watched instead of the file, so a file that is created later or replaced
        // by a rename is noticed too.
        m_folderWatch = inotify_add_watch(m_fd, m_folder.c_str(),
                                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE);
        // The parent's watch is added once and kept, so a folder that is deleted and made again
        // can be picked up again.
        if (m_folderWatch < 0 && m_parentWatch < 0)
            m_parentWatch = inotify_add_watch(m_fd, m_parent.c_str(), IN_CREATE | IN_MOVED_TO);
        return m_folderWatch >= 0;
    }

    // The file's cameras, scripted losses aside (they raise their own events).
    static Cameras Listed()
    {
        Cameras cameras;
        for (const SyntheticCamera &camera : ReadSyntheticCameras())
            if (!camera.faults.absent)
                cameras.emplace(camera.name, camera.path);
        return cameras;
    }

    int m_fd = -1;
    int m_folderWatch = -1;
    int m_parentWatch = -1;
    std::string m_folder, m_fileName, m_parent, m_folderName;
    Cameras m_cameras;
};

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
        // Tokens start at 1, which leaves 0 to mean "no callback" in m_running and "before the
        // first" in DrainQueue().
        const uint64_t token = ++m_nextToken;
        m_subscribers.emplace(token, std::move(callback));
        StartLocked();
        return token;
    }

    void Unsubscribe(uint64_t token)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Erased before the wait, so that DrainQueue() cannot pick the token again and only a call
        // already under way is left to wait for.
        m_subscribers.erase(token);
        // A callback of this token may be running now: wait it out, unless it is us.
        if (std::this_thread::get_id() != m_threadId)
            m_idle.wait(lock, [this, token] { return m_running != token; });
    }

    void Post(const DeviceEvent &event)
    {
        // Starts the thread even when nobody has subscribed. Such an event is still taken from the
        // queue and counted as handed out, so Flush() does not hang on it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(event);
        ++m_posted;
        StartLocked();
        Wake();
    }

    // The watch looks at the cameras' file once more first, so a change written before the
    // call is handed out too.
    void Flush()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The watch thread does the handing out itself, so waiting here on that thread would never
        // end. Without a started thread nothing has been posted.
        if (std::this_thread::get_id() == m_threadId || !m_started)
            return;
        const uint64_t asked = ++m_flushAsked;
        Wake();
        // m_flushDone stands for the look at the file, the two counters for the queue. m_posted is
        // read afresh at each wake-up, so events posted during the wait are waited for as well.
        m_idle.wait(lock, [this, asked] { return m_flushDone >= asked && m_handed >= m_posted; });
    }

private:
    // The caller holds m_mutex, which makes the check and the start one step.
    void StartLocked()
    {
        if (m_started)
            return;
        m_started = true;
        m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        // The thread may be detached because the Watch is never destroyed and "this" stays valid.
        // It first takes m_mutex, still held by the caller, so it begins work only after the
        // caller has released it.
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
            // Set before the first callback can run, since Unsubscribe() and Flush() compare
            // against it to tell whether they were called from inside one.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threadId = std::this_thread::get_id();
        }
        udev *context = udev_new();
        // "udev" delivers events after the udev daemon has applied its rules, so links and
        // properties are filled in; "kernel" would deliver them earlier. The filter has to be set
        // before receiving is enabled.
        udev_monitor *monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
        if (monitor && (udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0 ||
                        udev_monitor_enable_receiving(monitor) < 0)) {
            udev_monitor_unref(monitor);
            monitor = nullptr;
        }
        if (!monitor)
            LogWarning("Device events: no udev monitor, camera nodes are not watched");
        CamerasFileWatch cameras;
        cameras.Start();
        for (;;) {
            // A negative descriptor is left out by poll.
            pollfd fds[3] = {{m_wake, POLLIN, 0},
                             {monitor ? udev_monitor_get_fd(monitor) : -1, POLLIN, 0},
                             {cameras.Fd(), POLLIN, 0}};
            if (poll(fds, 3, -1) < 0)
                continue;
            uint64_t flushAsked = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                flushAsked = m_flushAsked;
            }
            if (fds[0].revents & POLLIN) {
                uint64_t count = 0;
                if (read(m_wake, &count, sizeof count) < 0) {
                    // nothing to clear
                }
            }
            if (monitor && (fds[1].revents & POLLIN)) {
                // One device a round is enough: further ones leave the descriptor readable and the
                // next poll returns at once. The received device is a reference owned here, hence
                // the unref.
                if (udev_device *device = udev_monitor_receive_device(monitor)) {
                    HandleUdev(device);
                    udev_device_unref(device);
                }
            }
            // Read whether or not poll saw it: a flush counts on every change made before it.
            std::vector<DeviceEvent> changes = cameras.Changes();
            {
                // Each push raises m_posted under the same lock, here as in Post() and
                // HandleUdev(); Flush() relies on the two staying in step.
                std::lock_guard<std::mutex> lock(m_mutex);
                for (DeviceEvent &event : changes) {
                    m_queue.push_back(std::move(event));
                    ++m_posted;
                }
            }
            DrainQueue();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_flushDone = flushAsked;
            }
            m_idle.notify_all();
        }
    }

    // Queues the event without waking the thread, because Run() drains the queue later in the same
    // round.
    void HandleUdev(udev_device *device)
    {
        const char *action = udev_device_get_action(device);
        if (!action || (std::strcmp(action, "add") != 0 && std::strcmp(action, "remove") != 0))
            return;
        DeviceEvent event;
        event.kind = std::strcmp(action, "add") == 0 ? DeviceEvent::Kind::Inserted : DeviceEvent::Kind::Removed;
        event.video = true;
        std::string path;
        // The first by-path link wins; 17 is the length of that prefix. Without such a link the
        // node itself, such as /dev/video0, becomes the path.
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
        // When a device is removed its sysfs attribute may be gone already, so the property serves
        // as fallback. With neither, the name stays empty.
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
                // The position is found again by token because the map may change while the lock
                // is released. If callback 1 unsubscribes 2, upper_bound(1) gives 3; a subscriber
                // added meanwhile has a higher token and still gets this event.
                auto it = m_subscribers.upper_bound(after);
                if (it == m_subscribers.end())
                    break;
                after = it->first;
                // A copy, so that the function survives its map entry being erased while it runs.
                DeviceEventProc callback = it->second;
                m_running = it->first;
                lock.unlock();
                callback(event);
                lock.lock();
                m_running = 0;
                m_idle.notify_all();
            }
            // Counted only after the last subscriber has returned, so Flush() cannot end while a
            // callback for this event is running.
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
    uint64_t m_flushAsked = 0;
    uint64_t m_flushDone = 0;
    bool m_started = false;
    // Written before the thread starts and not changed afterwards, so Run() reads it without the
    // lock.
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
