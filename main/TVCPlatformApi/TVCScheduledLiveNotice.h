#pragma once
// The notice shown when a scheduled broadcast goes live: a fixed message, the broadcast's title
// (elided to its label) and its start time, and OK.

#include "TVCDialogView.h"

class QLabel;
class QPushButton;

class TVCScheLiveNotice : public TVCDialogView {
    Q_OBJECT

public:
    TVCScheLiveNotice(const QString &title, const QString &startTime, QWidget *parent = nullptr,
                      TVCDpiHelper dpiHelper = TVCDpiHelper());

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_okButton_clicked();

private:
    QLabel *messageLabel = nullptr;
    QLabel *scheLiveTitleLabel = nullptr;
    QLabel *scheLiveStartTimeLabel = nullptr;
    QPushButton *okButton = nullptr;
    QString message;
    QString title;
};
