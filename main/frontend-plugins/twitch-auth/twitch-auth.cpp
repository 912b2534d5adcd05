// The Twitch login module.
#include "TVCTwitchLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("twitch-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(twitchLoginInfo())
