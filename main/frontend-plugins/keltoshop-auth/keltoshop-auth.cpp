// The login module of the maker's shopping-live service.
#include "TVCKeltoShoppingLiveLoginInfo.h"
#include "tvc-login-common.h"

TVC_MODULE_FRAME("KeltoShop-auth")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS
TVC_LOGIN_MODULE_EXPORTS(keltoShoppingLiveLoginInfo())
