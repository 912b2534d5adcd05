// The module talvo-monitor-capture: monitor and region sources over X11.
#include "monitor-duplicator-pool.h"
#include "monitor-info.h"
#include "obs-ext.h"
#include "talvo-monitor-source.h"
#include "talvo-region-source.h"
#include "tvc-module-frame.h"

#include <cerrno>

TVC_MODULE_FRAME("Talvo monitor capture")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    tvc::plugin::setLogModule("talvo-monitor-capture");
    // The display-change hook's form here: a watcher thread on its own X connection.
    if (!display_change_watch_start())
        TVC_PLUGIN_LOG(TVC_LOG_ERROR, "Failed to hook display size change. error:%u", unsigned(errno));
    register_talvo_monitor_source();
    register_talvo_region_source();
    return true;
}

void obs_module_unload(void)
{
    display_change_watch_stop();
    TVCMonitorDuplicatorPool::instance().clear();
}
