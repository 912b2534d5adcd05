// The login module of the maker's community service.
#include "TVCCirkloLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("Cirklo-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(cirkloLoginInfo())
