#pragma once
// The process-wide pool that gives every source the same worker for the same output, so that one
// grab and one thread serve all sources that show it.

#include "monitor-duplicator-instance.h"

#include <memory>
#include <mutex>
#include <vector>

class TVCMonitorDuplicatorPool {
public:
    static TVCMonitorDuplicatorPool &instance();
    virtual ~TVCMonitorDuplicatorPool();

    // The worker of that output: the pooled one when the hardware id is 0, its own, or another
    // while the monitor it was made for still shows there (clones); a monitor that replaced it at
    // that output expires the pool first. Empty without libobs video or for output -1.
    std::shared_ptr<TVCDuplicatorInstance> get_duplicator(int adapter, int output, int hardware_id,
                                                          bool allow_other_adapter);
    // Expires and forgets every pooled worker; sources that hold one keep it until they drop it.
    void clear();
    size_t size() const;

private:
    TVCMonitorDuplicatorPool() = default;
    mutable std::recursive_mutex m_mutex;
    std::vector<std::shared_ptr<TVCDuplicatorInstance>> m_instances;
};
