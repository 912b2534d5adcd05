#pragma once
// The device property dialogs of the camera sources: the presenter the capture library shows
// them through, and closing those a device thread has open.
#include <cstdint>

namespace dshowinput {

// Asks every dialog opened from the thread to close, without waiting; false when there is none.
bool CloseConfigDialogs(int32_t threadId);

} // namespace dshowinput
