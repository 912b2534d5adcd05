// The login module of the maker's video service.
#include "TVCZorbiLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("Zorbi-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(zorbiLoginInfo())
