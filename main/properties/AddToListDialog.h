#pragma once
// The dialog in which the user picks one of the entries a source offers for its editable list.

#include "TVCDialogView.h"

#include <obs.hpp>

class TVCComboBox;

class AddToListDialog : public TVCDialogView {
    Q_OBJECT

public:
    AddToListDialog(QWidget *parent, OBSSource source, TVCDpiHelper dpiHelper = TVCDpiHelper());

    TVCComboBox *comboBox() const { return combo; }

private:
    TVCComboBox *combo = nullptr;
};
