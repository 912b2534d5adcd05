#pragma once
// Everything libcommonutil offers, for code that wants the whole library in one include.

#include "libcommonutil_global.h"

#include "ICloseWidget.h"
#include "NetworkState.h"
#include "app-state.h"
#include "application.h"
#include "channel-data.h"
#include "cmdline.h"
#include "file-helpers.h"
#include "get_win_ver.h"
#include "link-opener.h"
#include "live-objects.h"
#include "log-callbacks.h"
#include "paths.h"
#include "pixmap-helpers.h"
#include "text-helpers.h"
