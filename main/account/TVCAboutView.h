#pragma once
// The about view: the program's version and a button that asks for the update check (the view
// then ends accepted).

#include "TVCDialogView.h"

class TVCAboutView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCAboutView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

private slots:
    void on_checkUpdateButton_clicked();
};
