#pragma once
// The statistics window: the popup dialog that holds the statistics view and follows its
// content's size. It stays where the status bar put it when the screen's work area changes.

#include "TVCDialogView.h"

class StatsDialogView : public TVCDialogView {
    Q_OBJECT

public:
    StatsDialogView(QWidget *parent, TVCDpiHelper dpiHelper);
    ~StatsDialogView() override;

protected:
    void onScreenAvailableGeometryChanged(const QRect &available) override;
};
