#pragma once
// The shopping-live service's two yes-or-no consents: exposing a broadcast through the host
// channel, and the rhythmicity consent of products in a category that needs it (with its page).
// Both end with 1 on agree and 0 on decline or close; Alt+F4 leaves them open.

#include "TVCDialogView.h"

class QLabel;
class QPushButton;
class QWidget;

class TVCShoppingHostChannel : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCShoppingHostChannel(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

private slots:
    void on_agreeButton_clicked();
    void on_declineButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
};

class TVCShoppingRhythmicity : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCShoppingRhythmicity(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    // Without an embedded browser the page area stays empty.
    void setURL(const QString &url);

private slots:
    void on_agreeButton_clicked();
    void on_declineButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *cefBackView = nullptr;
};

// "<p style="line-height:<px>px">text with <br/> for line breaks<p>"
QString tvc_shopping_consent_text(const QString &text, int lineHeight);
