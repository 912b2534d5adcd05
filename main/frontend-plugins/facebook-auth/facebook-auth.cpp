// The Facebook login module.
#include "TVCFacebookLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("facebook-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(facebookLoginInfo())
