#pragma once
// The update check against the update address of "services.ini" ([Services] APP_UPDATE_URL_ACT).

#include "frontkit_global.h"

#include <QString>

// Results of the check.
enum tvc_update_result : int {
    TVC_UPDATE_NOT_CONFIGURED = -1, // services.ini names no update address: nothing was asked
    TVC_UPDATE_UNDECIDED = 0, // no answer, or an answer not understood
    TVC_UPDATE_FORCED = 1,    // an update that must be installed
    TVC_UPDATE_LATEST = 2,    // this version is the latest
    TVC_UPDATE_OPTIONAL = 17, // an update the user may install
};

// Asks the update service whether a version newer than this one exists and fills what it
// offers. Waits for the answer in a local event loop (at most the request timeout). The address
// is signed with [Services] TVC_PC_HMAC_KEY_ACT.
FRONTKIT_API int tvc_update_check_app_version(bool &forced, QString &version, QString &fileUrl, QString &infoUrl);
