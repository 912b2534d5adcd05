#pragma once
// The program's popup menu, with a helper that makes a button toggle it.

#include "TVCDpiHelper.h"

#include <QMenu>

class QAbstractButton;

class TVCPopupMenu : public QMenu {
    Q_OBJECT

public:
    explicit TVCPopupMenu(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // A click on the button hides the menu when it is visible, else shows it below the button.
    void connectButton(QAbstractButton *button);
};
