// The output page in its simple and advanced modes.
#include "TVCBasicSettings.h"

#include "TVCBasicSettingsForm.h"

void TVCBasicSettings::ReadOutputPage() {}
void TVCBasicSettings::WriteOutputPage() {}
