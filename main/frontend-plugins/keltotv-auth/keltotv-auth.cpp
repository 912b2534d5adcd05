// The login module of the maker's TV service.
#include "TVCKeltoTVLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("KeltoTV-auth")
TVC_MODULE_NAME_EXPORT
TVC_LOGIN_MODULE_EXPORTS(keltoTvLoginInfo())
