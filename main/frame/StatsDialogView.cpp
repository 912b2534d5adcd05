/*
 * Refits the dialog to its content whenever the DPI changes, and ignores available-area changes.
 */
#include "StatsDialogView.h"

StatsDialogView::StatsDialogView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    dpiHelper.notifyDpiChanged(this, [this](double) { sizeToContent(); });
}

StatsDialogView::~StatsDialogView() = default;

void StatsDialogView::onScreenAvailableGeometryChanged(const QRect &) {}
