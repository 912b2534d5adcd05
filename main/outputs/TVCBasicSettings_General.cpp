// The general, advanced and hotkey pages.
#include "TVCBasicSettings.h"

#include "TVCBasicSettingsForm.h"

void TVCBasicSettings::ReadGeneralPage() {}
void TVCBasicSettings::WriteGeneralPage() {}
void TVCBasicSettings::ReadAdvancedPage() {}
void TVCBasicSettings::WriteAdvancedPage() {}
void TVCBasicSettings::ReadHotkeysPage(obs_hotkey_id) {}
void TVCBasicSettings::WriteHotkeysPage() {}
void TVCBasicSettings::ReadSceneDisplayMethod()
{
    isLoading = false;
}
void TVCBasicSettings::WriteSceneDisplayMethod() {}
