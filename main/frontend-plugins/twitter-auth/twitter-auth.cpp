// The Twitter login module.
#include "TVCTwitterLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("twitter-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(twitterLoginInfo())
