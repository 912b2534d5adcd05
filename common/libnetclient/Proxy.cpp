#include "Proxy_p.h"
