#pragma once
// The virtual background's manager: which camera items it can work on.

#include <obs.h>

#include <QSize>

class TVCVirtualBgManager {
public:
    static TVCVirtualBgManager *instance();

    // ---- a camera item is accepted while it is visible and its capture is valid
    bool isSourceAvailable(obs_sceneitem_t *item) const;

    // ---- what the camera's properties window reports; the segmentation that answers it
    // comes with the virtual-background engine
    void vrSourceResolutionChanged(obs_source_t *source, QSize newSize, QSize oldSize);
    void vrSourcePropertyDialogButtonClick(obs_source_t *source, bool accepted, QSize sizeAtOpen, QSize sizeCurrent);
};
