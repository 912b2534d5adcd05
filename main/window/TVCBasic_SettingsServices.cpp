// What the settings dialog calls back on the main window: the studio-mode layout, the service
// save and the count of open settings dialogs.
#include "TVCBasic.h"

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
