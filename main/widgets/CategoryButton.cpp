#include "CategoryButton.h"

#include "TVCDpiHelper.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTimer>

CategoryButton::CategoryButton(QWidget *parent) : QPushButton(parent)
{
    // The text and the style sheet come after construction: measure on the next turn.
    QTimer::singleShot(0, this, &CategoryButton::UpdateCategoryButtonWidth);
    TVCDpiHelper().notifyDpiChanged(this, [self = QPointer<CategoryButton>(this)](double dpi) {
        if (self)
            self->updateWidth(dpi);
    });
}

void CategoryButton::UpdateCategoryButtonWidth()
{
    ensurePolished();
    updateWidth(TVCDpiHelper::getDpi(this));
}

void CategoryButton::updateWidth(double dpi)
{
    setFixedWidth(QFontMetrics(font()).boundingRect(text()).width() + TVCDpiHelper::calculate(dpi, 30));
}

CategoryButton *tvc_create_category_button(QWidget *parent)
{
    return new CategoryButton(parent);
}
