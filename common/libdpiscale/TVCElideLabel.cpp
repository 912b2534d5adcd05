#include "TVCElideLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

TVCElideLabel::TVCElideLabel(QWidget *parent) : QLabel(parent) {}

TVCElideLabel::TVCElideLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent), fullText(text)
{
}

void TVCElideLabel::setText(const QString &text)
{
    fullText = text;
    updateText();
}

QString TVCElideLabel::text() const
{
    return fullText;
}

QSize TVCElideLabel::sizeHint() const
{
    return QSize(0, QLabel::sizeHint().height());
}

QSize TVCElideLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

void TVCElideLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateText();
}

void TVCElideLabel::updateText()
{
    if (fullText.isEmpty()) {
        QLabel::setText(fullText);
        return;
    }
    // Always from the full text, so a wider label shows more of it again.
    QLabel::setText(fontMetrics().elidedText(fullText, Qt::ElideRight, width()));
}
