#pragma once
// The device property dialogs of the camera sources: the capture library's presenter, which
// shows each dialog on the application's main thread while the asking device thread waits, and
// closing those a device thread has open.
#include <cstdint>

namespace dshowinput {

// Installs the presenter (once per process); without a widget application dialogs show nothing.
void InstallDialogPresenter();
// Asks every dialog opened from the thread to close, without waiting for it; false when that
// thread has none open.
bool CloseConfigDialogs(int32_t threadId);

} // namespace dshowinput
