#pragma once
// The shopping-live sign-in's first step: a small modal dialog in which the user picks the
// maker's account sign-in or the store sign-in, whose page the service hands out.

#include "frontkit-dpi.h"

#include <QString>

struct TVCLoginDlgForm;

class TVCLoginDlg : public TVCDialogView {
    Q_OBJECT

public:
    TVCLoginDlg(QWidget *parent, TVCDpiHelper dpiHelper);
    ~TVCLoginDlg() override;

    // The sign-in page chosen; "" until a button chose one.
    QString getUrl() const { return url; }

private slots:
    void on_keltoLoginButton_clicked();
    void on_storeLoginButton_clicked();

private:
    TVCLoginDlgForm *ui;
    QString url;
};
