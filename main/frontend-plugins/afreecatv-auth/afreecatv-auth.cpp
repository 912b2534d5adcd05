// The afreecaTV login module.
#include "TVCAfreecaTVLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("AfreecaTV-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(afreecaTvLoginInfo())
