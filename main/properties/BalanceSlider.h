#pragma once
// The balance slider of an advanced audio row: a click puts the value where it lands, a double
// click asks for the centre.

#include <QSlider>

class BalanceSlider : public QSlider {
    Q_OBJECT

public:
    explicit BalanceSlider(QWidget *parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
