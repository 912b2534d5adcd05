#pragma once
// A tab button of a category strip (the music library's groups, the sticker categories): as wide
// as its text plus 30 scaled pixels, measured on the next turn after creation and again at every
// DPI change.

#include <QPushButton>

class CategoryButton : public QPushButton {
    Q_OBJECT

public:
    explicit CategoryButton(QWidget *parent = nullptr);

    // Applies the width rule for the button's own DPI factor.
    void UpdateCategoryButtonWidth();
    // Applies the width rule for the DPI factor.
    void updateWidth(double dpi);
};

// A new category button, child of parent.
CategoryButton *tvc_create_category_button(QWidget *parent);
