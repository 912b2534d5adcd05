#include "monitor-duplicator-pool.h"

#include "monitor-info.h"
#include "tvc-module-frame.h"

#include <obs.h>

namespace {

// Clones (two ids on one output) share the worker: it is replaced only once the monitor it was
// made for has gone from that output.
bool still_shown(const TVCDuplicatorInstance &instance)
{
    for (const TVCMonitorInfo &m : TVCMonitorList::instance().get_all())
        if (m.hardware_id == instance.hardware_id() && m.adapter == instance.adapter()
            && m.output == instance.output())
            return true;
    return false;
}

} // namespace

TVCMonitorDuplicatorPool &TVCMonitorDuplicatorPool::instance()
{
    static TVCMonitorDuplicatorPool pool;
    return pool;
}

TVCMonitorDuplicatorPool::~TVCMonitorDuplicatorPool()
{
    clear();
}

std::shared_ptr<TVCDuplicatorInstance> TVCMonitorDuplicatorPool::get_duplicator(int adapter, int output,
                                                                                int hardware_id,
                                                                                bool allow_other_adapter)
{
    obs_video_info ovi = {};
    if (!obs_get_video_info(&ovi)) {
        TVC_PLUGIN_LOG(TVC_LOG_ERROR, "Failed to get obs video info for creating duplicator");
        return {};
    }
    // X11 has only the CPU path: every worker copies through its own grab (staging).
    const int mode = TVC_COPY_STAGING;
    if (int(ovi.adapter) != adapter && !allow_other_adapter)
        return {};
    if (adapter < 0 || output < 0)
        return {};
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto &instance : m_instances) {
        if (instance->adapter() != adapter || instance->output() != output)
            continue;
        if (hardware_id == 0 || hardware_id == instance->hardware_id() || still_shown(*instance))
            return instance;
        clear();
        break;
    }
    m_instances.push_back(std::make_shared<TVCDuplicatorInstance>(mode, adapter, output, hardware_id));
    return m_instances.back();
}

void TVCMonitorDuplicatorPool::clear()
{
    std::vector<std::shared_ptr<TVCDuplicatorInstance>> dropped;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (const auto &instance : m_instances)
            instance->mark_expired();
        dropped.swap(m_instances);
    }
    // The last references may stop threads: outside the pool's lock.
}

size_t TVCMonitorDuplicatorPool::size() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_instances.size();
}
