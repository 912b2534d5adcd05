#pragma once
// The eye toggle of a list row.

#include <QCheckBox>

class VisibilityCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit VisibilityCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
};
