#include "TVCBasicSettingsForm.h"

void Ui_TVCBasicSettings::setupOutputWidgets() {}
