#pragma once
// The library's combo box: Qt's popup with a frameless, translucent list whose rows the theme
// colours through row labels, the current text elided to the box, and no change by the wheel.

#include "libdpiscale_global.h"

#include <QComboBox>

class QPaintEvent;
class QWheelEvent;

class LIBDPISCALE_API TVCComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TVCComboBox(QWidget *parent = nullptr);

    // Width 0: layouts alone decide the width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void showPopup() override;
    void hidePopup() override;

signals:
    void popupShown(bool shown);

protected:
    // Ignored, so that it scrolls the surrounding area instead of changing the item.
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool animateComboEnabled;
};
