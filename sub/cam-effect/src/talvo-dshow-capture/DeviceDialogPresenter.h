#pragma once
// The device layer's dialog presenter of the capture library. The camera session has no window,
// so a device's dialog is the small program camfx-device-dialog, run for as long as the dialog
// is open; its changes come back over its standard output and go to the device.

#include <cstdint>
#include <string>

namespace capture {

// Once per process.
void InstallDialogPresenter();

// Asks the dialog processes that the given thread of this process started to close (SIGTERM);
// one that has been asked for 5 s is killed. False, with a warning, when that thread has none.
bool CloseConfigDialogs(int32_t processId, int32_t threadId);

// The dialog program beside the running program or beside this library's bin folder; empty
// when there is none.
std::string DeviceDialogProgram();

} // namespace capture
