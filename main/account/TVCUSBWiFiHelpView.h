#pragma once
// How to connect a phone as a camera over USB or Wi-Fi; until its pages come it is an empty
// dialog whose showing and hiding its owner follows through visibleSignal.

#include "TVCDialogView.h"

class TVCUSBWiFiHelpView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCUSBWiFiHelpView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
};
