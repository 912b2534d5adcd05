#pragma once
// Least form until the frontend API lands (frontkit's tvc_is_streaming and
// tvc_is_output_actived): what the side bar and the phone notices ask of the outputs.

namespace tvc::frame {

// A streaming output (one that sends to a service) is active.
bool isStreaming();
// Any output is active: a broadcast, a recording, the replay buffer or the virtual camera.
bool isOutputActive();

} // namespace tvc::frame
