// The audio page and the video settings of the output and view pages.
#include "TVCBasicSettings.h"

#include "TVCBasicSettingsForm.h"

void TVCBasicSettings::ReadAudioPage() {}
void TVCBasicSettings::WriteAudioPage() {}
void TVCBasicSettings::ReadVideoPage() {}
void TVCBasicSettings::WriteVideoPage() {}
