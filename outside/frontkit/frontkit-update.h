#pragma once
// Results of the update check, which the main program makes (the frontend API object's check).

#include "frontkit_global.h"

#include <QString>

// Results of the check.
enum tvc_update_result : int {
    TVC_UPDATE_NOT_CONFIGURED = -1, // services.ini names no update address: nothing was asked
    TVC_UPDATE_NONE = 1,            // the running version is the one offered, or none is offered
    TVC_UPDATE_FAILED = 2,          // no usable answer
    TVC_UPDATE_AVAILABLE = 17,      // an update is offered (forced or not)
};
