#pragma once
// The shopping-live service's pieces that the frontend library holds: the device id of this
// installation and the store sign-in page the service hands out.

#include "frontkit_global.h"

#include <QString>

#include <functional>

class QWidget;

// A random id made at the first call and kept in the user's registry; the same on every call.
FRONTKIT_API QString tvc_get_keltoshopping_deviceId();

// Asks the service ([Services] KeltoShoppingStoreLoginApi of "services.ini", "%1" the gateway
// base; signed with the gateway key when one is set, with the device id) for the store sign-in
// page, and later calls exactly one of ok (an http or https address from "stalloLoginUrl") and
// fail, on the main thread. An unset address fails too. receiver is passed through for the
// caller's own validity test and may be null.
FRONTKIT_API void tvc_keltoshopping_get_store_login_url(QWidget *receiver, const std::function<void(const QString &url)> &ok,
                                                        const std::function<void()> &fail);
