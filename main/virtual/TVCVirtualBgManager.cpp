#include "TVCVirtualBgManager.h"

#include "obs-ext.h"

TVCVirtualBgManager *TVCVirtualBgManager::instance()
{
    static TVCVirtualBgManager manager;
    return &manager;
}

bool TVCVirtualBgManager::isSourceAvailable(obs_sceneitem_t *item) const
{
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    return source && obs_sceneitem_visible(item) && obs_source_get_capture_valid(source, nullptr);
}
