/*
 * Constructs a Worker with its shared flag set to true.
 */
#include "SharedWorker_p.h"

namespace tvc::http {

SharedWorker::SharedWorker() : Worker(true) {}

} // namespace tvc::http
