#pragma once
// The label of a hotkey row; hovering it or its editor highlights the other half of a hotkey pair.

#include <QLabel>
#include <QPointer>

class TVCHotkeyWidget;

class TVCHotkeyLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The label of the other half of a hotkey pair; the settings dialog sets both.
    QPointer<TVCHotkeyLabel> pairPartner;
    QPointer<TVCHotkeyWidget> widget;

    void HighlightPartner(bool on);
    // Also hands the text to every edit of the widget.
    void setToolTip(const QString &text);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
