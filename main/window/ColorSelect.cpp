#include "ColorSelect.h"

#include <QHBoxLayout>
#include <QPushButton>

ColorSelect::ColorSelect(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorSelect"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);
    // The swatches' colours come from the theme, by the buttons' names.
    for (int i = 1; i <= 8; ++i) {
        auto *button = new QPushButton(this);
        button->setObjectName(QStringLiteral("preset%1").arg(i));
        button->setFixedSize(18, 18);
        layout->addWidget(button);
    }
}
