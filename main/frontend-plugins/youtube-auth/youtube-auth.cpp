// The YouTube login module.
#include "TVCYoutubeLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("Youtube-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(youtubeLoginInfo())
