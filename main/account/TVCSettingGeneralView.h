#pragma once
// The account page of the settings dialog: the signed-in user and the log-out, delete-account and
// change-password buttons, each of which ends the dialog with the code the main window acts on.

#include "TVCDpiHelper.h"

#include <QWidget>

class QPushButton;

class TVCSettingGeneralView : public QWidget {
    Q_OBJECT

public:
    explicit TVCSettingGeneralView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

private slots:
    void on_pushButton_logout_clicked();
    void on_pushButton_del_account_clicked();

private:
    // Ends the dialog that holds the page with code.
    void endSettings(int code);
};
