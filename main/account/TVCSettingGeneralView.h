#pragma once
// The account page of the settings dialog: the signed-in user and the log-out, delete-account and
// change-password buttons, each of which ends the dialog with the code the main window acts on.

#include "TVCDpiHelper.h"

#include <QWidget>

class QLabel;
class QPushButton;
class TVCComplexHeaderIcon;

class TVCSettingGeneralView : public QWidget {
    Q_OBJECT

public:
    explicit TVCSettingGeneralView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // Fills the page from the user record at that DPI factor.
    void updateAccountInfo(double dpi);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_pushButton_logout_clicked();
    void on_pushButton_del_account_clicked();
    void on_pushButton_change_pwd_clicked();
    void updateNickName();

private:
    // Ends the dialog that holds the page with code.
    void endSettings(int code);

    TVCComplexHeaderIcon *m_icon = nullptr;
    QLabel *m_nickName = nullptr;
    QLabel *m_userCode = nullptr;
    QLabel *m_email = nullptr;
    QPushButton *m_changePassword = nullptr;
};
