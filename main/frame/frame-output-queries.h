#pragma once
// What the phone notices ask of the outputs: frontkit's answer, under the frame's name.

namespace tvc::frame {

// A broadcast's output runs.
bool isStreaming();

} // namespace tvc::frame
