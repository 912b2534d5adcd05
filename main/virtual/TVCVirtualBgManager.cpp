#include "TVCVirtualBgManager.h"

#include "obs-ext.h"
#include "tracelog.h"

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

// ---- the properties window's reports
namespace {
const char *kVirtualModule = "main/virtual-background";
}

void TVCVirtualBgManager::vrSourceResolutionChanged(obs_source_t *source, QSize, QSize)
{
    if (!source)
        return;
    tvc_info(false, kVirtualModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::vrSourceResolutionChanged");
}

void TVCVirtualBgManager::vrSourcePropertyDialogButtonClick(obs_source_t *source, bool accepted, QSize sizeAtOpen,
                                                            QSize sizeCurrent)
{
    // Only a cancel after a resolution change needs the segmentation sent again.
    if (!source || accepted || sizeAtOpen == sizeCurrent)
        return;
    tvc_info(false, kVirtualModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::vrSourcePropertyDialogButtonClick");
}
