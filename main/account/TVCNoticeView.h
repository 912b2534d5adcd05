#pragma once
// The notice dialog: a notice's title, its page (shown as text until browser pages come) and
// a button to its detail link.

#include "TVCDialogView.h"

class QLabel;
class QPushButton;
class QStackedWidget;

class TVCNoticeView : public TVCDialogView {
    Q_OBJECT

public:
    TVCNoticeView(const QString &content, const QString &title, const QString &detailLink,
                  QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    QString content() const { return m_content; }
    QString title() const { return m_title; }
    QString detailLink() const { return m_detailLink; }

private slots:
    void on_confirmButton_clicked();
    void on_learnMoreButton_clicked();

private:
    QString m_content;
    QString m_detailLink;
    QString m_title;
};
