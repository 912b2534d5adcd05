#include "CategoryButton.h"

#include "TVCDpiHelper.h"

#include <QFontMetrics>

CategoryButton::CategoryButton(QWidget *parent) : QPushButton(parent) {}

void CategoryButton::updateWidth(double dpi)
{
    setFixedWidth(QFontMetrics(font()).boundingRect(text()).width() + TVCDpiHelper::calculate(dpi, 30));
}

CategoryButton *tvc_create_category_button(QWidget *parent)
{
    auto *button = new CategoryButton(parent);
    TVCDpiHelper helper;
    helper.notifyDpiChanged(button, [button](double dpi) { button->updateWidth(dpi); });
    return button;
}
