#include "TVCElideCheckBox.h"

#include "TVCDpiHelper.h"

#include <QFontMetrics>
#include <QResizeEvent>

TVCElideCheckBox::TVCElideCheckBox(QWidget *parent) : QCheckBox(parent) {}

TVCElideCheckBox::TVCElideCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), fullText(text)
{
}

void TVCElideCheckBox::setText(const QString &text)
{
    fullText = text;
    updateText();
}

QString TVCElideCheckBox::text() const
{
    return fullText;
}

QSize TVCElideCheckBox::sizeHint() const
{
    return QSize(0, QCheckBox::sizeHint().height());
}

QSize TVCElideCheckBox::minimumSizeHint() const
{
    return QSize(0, QCheckBox::minimumSizeHint().height());
}

void TVCElideCheckBox::resizeEvent(QResizeEvent *event)
{
    QCheckBox::resizeEvent(event);
    updateText();
}

void TVCElideCheckBox::updateText()
{
    if (fullText.isEmpty()) {
        QAbstractButton::setText(fullText);
        return;
    }
    // The indicator with its spacing, and the icon's place whether or not an icon is set.
    const int available = width() - TVCDpiHelper::calculate(this, 10) - iconSize().width();
    QAbstractButton::setText(fontMetrics().elidedText(fullText, Qt::ElideRight, available));
}
