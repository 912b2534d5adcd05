#pragma once
// A spin box that ignores the wheel unless it has focus, so a surrounding scroll area scrolls.

#include <QSpinBox>

class SpinBoxIgnoreScroll : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinBoxIgnoreScroll(QWidget *parent = nullptr);

protected:
    void wheelEvent(QWheelEvent *event) override;
};
