#include "ExclusiveWorker_p.h"

namespace tvc::http {

ExclusiveWorker::ExclusiveWorker() : Worker(false) {}

} // namespace tvc::http
