#pragma once
// Everything the DPI scaling and frameless widget library exports.

#include "libdpiscale_global.h"

#include "TVCDpiHelper.h"
#include "TVCThemeManager.h"
#include "TVCWidgetDpiAdapter.h"
#include "dpi-modal-views.h"
#include "dpi-screens.h"

#if __has_include("TVCToplevelView.h")
#include "TVCToplevelView.h"
#endif
#if __has_include("TVCDialogView.h")
#include "TVCDialogView.h"
#endif
#if __has_include("TVCAlertView.h")
#include "TVCAlertView.h"
#endif
#if __has_include("TVCDialogButtonBox.h")
#include "TVCDialogButtonBox.h"
#endif
