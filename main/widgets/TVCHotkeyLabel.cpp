/*
 * Lights up both halves of a hotkey pair on hover and passes tooltips on to the row's edits.
 * Without a partner, the hover handlers do nothing and leave the event unaccepted.
 */
#include "TVCHotkeyLabel.h"

#include "frontkit.h"
#include "TVCHotkeyEdit.h"
#include "TVCHotkeyWidget.h"

#include <QEvent>
#include <QStyle>

namespace {

void setPairHover(QWidget *widget, bool on)
{
    widget->setProperty("hotkeyPairHover", on);
    tvc_flush_style(widget);
}

} // namespace

void TVCHotkeyLabel::HighlightPartner(bool on)
{
    // The guarded pointer turns null when the partner is destroyed, so neither half changes then.
    if (!pairPartner)
        return;
    setPairHover(pairPartner, on);
    setPairHover(this, on);
}

void TVCHotkeyLabel::setToolTip(const QString &text)
{
    QLabel::setToolTip(text);
    if (!widget)
        return;
    widget->toolTipText = text;
    for (const QPointer<TVCHotkeyEdit> &edit : widget->edits)
        if (edit)
            edit->setToolTip(text);
}

void TVCHotkeyLabel::enterEvent(QEvent *event)
{
    if (!pairPartner)
        return;
    event->accept();
    HighlightPartner(true);
}

void TVCHotkeyLabel::leaveEvent(QEvent *event)
{
    if (!pairPartner)
        return;
    event->accept();
    HighlightPartner(false);
}
