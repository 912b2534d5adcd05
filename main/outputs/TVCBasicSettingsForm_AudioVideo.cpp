#include "TVCBasicSettingsForm.h"

void Ui_TVCBasicSettings::setupAudioVideoWidgets() {}
