#pragma once
// A 0 to 255 spin box whose value, when set by the program, never emits. Private to the library.

#include <QSpinBox>

class QColSpinBox : public QSpinBox {
public:
    explicit QColSpinBox(QWidget *parent);

    // Hides the base operation: signals are blocked around the set.
    void setValue(int value);
};
