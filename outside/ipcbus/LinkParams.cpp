#include "LinkParams.h"

namespace tvc::ipc::mainproc {
Params::Params() = default;
} // namespace tvc::ipc::mainproc

namespace tvc::ipc::subproc {
Params::Params() = default;
} // namespace tvc::ipc::subproc
