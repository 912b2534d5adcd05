#pragma once
// The virtual background's manager: which camera items it can work on.

#include <obs.h>

class TVCVirtualBgManager {
public:
    static TVCVirtualBgManager *instance();

    // ---- exit: a camera item is accepted while it is visible and its capture is valid
    bool isSourceAvailable(obs_sceneitem_t *item) const;
};
