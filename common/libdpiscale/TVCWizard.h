#pragma once
// What a wizard page reaches through QWizardPage::wizard(): the wizard view that owns the wizard.

#include "libdpiscale_global.h"

class TVCWizardView;

class LIBDPISCALE_API TVCWizard {
public:
    virtual ~TVCWizard();
    virtual TVCWizardView *wizardView() const = 0;
};
