#pragma once
// Start and stop of the network-state watcher; run by tvc_qapp_construct and tvc_qapp_deconstruct.

namespace tvc::detail {

// Returns false when the watcher could not start; it has then already been stopped again.
bool networkStateStart();
void networkStateStop();

} // namespace tvc::detail
