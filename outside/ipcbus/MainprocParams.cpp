/*
 * Stores a link's receiver and callback; hasReceiver still tells that one was given after its
 * destruction.
 */
#include "MainprocParams.h"

namespace tvc::ipc::mainproc {

Params::Params() = default;

void Params::listen(QObject *receiverObject, const Callback &callbackFunction)
{
    receiver = receiverObject;
    hasReceiver = receiverObject != nullptr;
    callback = callbackFunction;
}

} // namespace tvc::ipc::mainproc
