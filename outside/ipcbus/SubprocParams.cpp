/*
 * Stores the listener and whether one was given, which its QPointer cannot tell after destruction.
 */
#include "SubprocParams.h"

namespace tvc::ipc::subproc {

Params::Params() = default;

void Params::listen(QObject *receiverObject, const Callback &callbackFunction)
{
    receiver = receiverObject;
    hasReceiver = receiverObject != nullptr;
    callback = callbackFunction;
}

} // namespace tvc::ipc::subproc
