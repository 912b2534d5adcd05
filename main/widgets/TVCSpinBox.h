#pragma once
// Spin boxes that leave the mouse wheel to the page around them, so scrolling a long form never
// changes a value by accident.

#include <QDoubleSpinBox>
#include <QSpinBox>

class TVCSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit TVCSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

class TVCDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit TVCDoubleSpinBox(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};

// Gives the first line edit among widget's descendants the contents margins (0, 0, 0, 1).
void SetChildLineEditMargins(QWidget *widget);
