#pragma once
// The notice dialog: a notice's title, its page in a browser widget and a button to its detail
// link. The main window also shows the latest-version page with it.

#include "TVCDialogView.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;

class TVCNoticeView : public TVCDialogView {
    Q_OBJECT

public:
    TVCNoticeView(const QString &content, const QString &title, const QString &detailLink,
                  QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    QString content() const { return m_content; }
    QString title() const { return m_title; }
    QString detailLink() const { return m_detailLink; }
    QWidget *browserWidget() const { return m_browser; }

public slots:
    void onTimeOut();

private slots:
    void on_confirmButton_clicked();
    void on_learnMoreButton_clicked();

protected:
    bool isInCustomControl(QWidget *widget) const override;

private:
    QString m_content;
    QString m_detailLink;
    QString m_title;
    QTimer *m_timer = nullptr;
    QWidget *m_browser = nullptr;
    QStackedWidget *m_pages = nullptr;
};
