#pragma once
// The shopping-live service's two consent sheets: the terms of use with the operation policy
// (a check box each and one to agree to all; confirm needs all), and the service notes.
// Their pages are embedded browser widgets; without a browser the page areas stay empty.

#include "TVCDialogView.h"

class QCheckBox;
class QPushButton;
class QVBoxLayout;
class QWidget;

class TVCKeltoShoppingUseTerm : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCKeltoShoppingUseTerm(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    // The terms-of-use address first.
    void setURLs(const QString &termsUrl, const QString &policyUrl);

private slots:
    void on_closeButton_clicked();
    void on_confirmButton_clicked();
    void allAgreeButtonStateChanged(int state);
    void checkBoxButtonStateChanged(int state);

private:
    void updateConfirmButton();

    QCheckBox *m_all = nullptr;
    QCheckBox *m_terms = nullptr;
    QCheckBox *m_policy = nullptr;
    QWidget *m_termsView = nullptr;
    QWidget *m_policyView = nullptr;
    QPushButton *m_confirm = nullptr;
};

class TVCKeltoShoppingNotice : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCKeltoShoppingNotice(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    void setURL(const QString &url);

private slots:
    void on_closeButton_clicked();

private:
    QWidget *m_view = nullptr;
};

// The page of an embedded browser, null when there is none; the caller's layout adopts it.
QWidget *tvc_keltoshopping_page(const QString &url, const QString &css, const QString &script);
