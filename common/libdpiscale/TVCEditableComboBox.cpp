#include "TVCEditableComboBox.h"

#include <QLineEdit>

TVCEditableComboBox::TVCEditableComboBox(QWidget *parent) : TVCComboBox(parent) {}

void TVCEditableComboBox::showPopup()
{
    if (isEditable() && lineEdit()) {
        QLineEdit *edit = lineEdit();
        const QString text = edit->text();
        const bool comboBlocked = blockSignals(true);
        const bool editBlocked = edit->blockSignals(true);

        // Exact and case-sensitive: "abc" does not pick an item "ABC".
        const int found = findData(text, Qt::DisplayRole, Qt::MatchCaseSensitive);
        if (found >= 0) {
            setCurrentIndex(found);
        } else {
            setCurrentIndex(-1);
            edit->setText(text); // the index reset cleared it
        }

        edit->blockSignals(editBlocked);
        blockSignals(comboBlocked);
    }
    TVCComboBox::showPopup();
}
