#pragma once
// Everything the DPI scaling and frameless widget library exports.

#include "libdpiscale_global.h"

#include "TVCDpiHelper.h"
#include "TVCThemeManager.h"
#include "TVCWidgetDpiAdapter.h"
#include "dpi-modal-views.h"
#include "dpi-screens.h"

#include "TVCToplevelView.h"
#include "TVCDialogView.h"
#include "TVCAlertView.h"
#include "TVCDialogButtonBox.h"
#include "TVCColorDialogView.h"
#include "TVCElideLabel.h"
#include "TVCElideCheckBox.h"
#include "TVCComboBox.h"
#include "TVCEditableComboBox.h"
#include "TVCComboBoxListView.h"
#include "TVCFontDialogView.h"
#include "TVCToastView.h"
#include "TVCWizard.h"
#include "TVCWizardView.h"
