#pragma once
// A combo box for editable use: before the popup opens, the typed text selects the item of
// exactly that text, or no item, without emitting change signals.

#include "libdpiscale_global.h"

#include "TVCComboBox.h"

class LIBDPISCALE_API TVCEditableComboBox : public TVCComboBox {
    Q_OBJECT

public:
    // Not made editable here: the owner calls setEditable(true).
    explicit TVCEditableComboBox(QWidget *parent = nullptr);

    void showPopup() override;
};
