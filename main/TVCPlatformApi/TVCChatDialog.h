#pragma once
// The live chat window of the active channels; until the chat pages come it is an empty dialog
// that reports its showing and hiding.

#include "TVCDialogView.h"

class TVCChatDialog : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCChatDialog(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

signals:
    void chatShowOrHide(bool show);
};
