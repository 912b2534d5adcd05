// What the settings dialog calls back on the main window: the studio-mode layout, the service
// save, the count of open settings dialogs and the resolution guide.
#include "TVCBasic.h"

#include "ResolutionGuidePage.h"

void TVCBasic::ResetUI()
{
    ApplyPreviewLayoutDirection();
}

void TVCBasic::SaveService()
{
    // Kept in memory only: a broadcast writes its own service.
}

void TVCBasic::RaiseSettingsDialogCount()
{
    ++settingsDialogCount;
}

void TVCBasic::LowerSettingsDialogCount()
{
    if (settingsDialogCount > 0)
        --settingsDialogCount;
}

void TVCBasic::showResolutionGuide(QWidget *parent, const std::function<void()> &applied,
                                   const ResolutionConfirm &confirm)
{
    ResolutionGuidePage::showResolutionGuide(parent, {}, true, applied,
                                             confirm ? confirm : ResolutionGuidePage::confirmApplyResolution);
}

bool TVCBasic::confirmApplyResolution(const QString &platformName, const QString &resolution)
{
    return ResolutionGuidePage::confirmApplyResolution(platformName, resolution);
}
