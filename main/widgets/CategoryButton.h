#pragma once
// A tab button of a category strip (the music library's groups, the sticker categories): as wide
// as its text plus 30 scaled pixels, kept so across DPI changes.

#include <QPushButton>

class CategoryButton : public QPushButton {
    Q_OBJECT

public:
    explicit CategoryButton(QWidget *parent = nullptr);

    void UpdateCategoryButtonWidth();
};

// A new category button, child of parent.
CategoryButton *tvc_create_category_button(QWidget *parent);
