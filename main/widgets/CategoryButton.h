#pragma once
// The category tab button of the music library and the sticker panels: as wide as its text plus
// 30 scaled pixels; its height is the style sheets'.

#include <QPushButton>

class CategoryButton : public QPushButton {
    Q_OBJECT

public:
    explicit CategoryButton(QWidget *parent = nullptr);

    // Applies the width rule for the DPI factor.
    void updateWidth(double dpi);
};

// A button in parent whose width rule follows every DPI change; a caller that sets the text
// applies the rule itself.
CategoryButton *tvc_create_category_button(QWidget *parent);
