#pragma once
// The hidden hover button that the platform lists lay over each platform button.

#include <QString>

class QToolButton;

// A hidden icon-only child "hoverBtn" covering button, carrying the platform's "channel_name".
QToolButton *createHoverButton(QToolButton *button, const QString &platformName);
// The hover child of button, null when it has none.
QToolButton *hoverButtonOf(QToolButton *button);
