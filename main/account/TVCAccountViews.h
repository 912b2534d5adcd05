#pragma once
// The password field with a show/hide button, and the change-password and reset-password
// dialogs of the account area.

#include "TVCDialogView.h"

#include <QJsonObject>
#include <QLineEdit>

class QLabel;
class QPushButton;

class LoginPasswordLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit LoginPasswordLineEdit(QWidget *parent = nullptr);

private slots:
    void on_stateButton_clicked();

private:
    QPushButton *m_stateButton;
};

class TVCChangePasswordView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCChangePasswordView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

private slots:
    void editTextChange(const QString &text);
    void onOkButtonClicked();
    void onCancelButtonClicked();
    void on_forgotPasswordBtn_clicked();
    void replyErrorHandler(QJsonObject obj, int statusCode);

private:
    LoginPasswordLineEdit *m_current;
    LoginPasswordLineEdit *m_new;
    QLabel *m_tips;
    QPushButton *m_ok;
};

class TVCResetPasswordEmailView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCResetPasswordEmailView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

private slots:
    void emailEditTextChange(const QString &text);
    void on_okBtn_clicked();
    void on_cancelBtn_clicked();
    void replyErrorHandler(QJsonObject obj, int statusCode);

private:
    QLineEdit *m_email;
    QPushButton *m_ok;
};
