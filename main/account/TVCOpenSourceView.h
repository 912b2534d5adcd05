#pragma once
// The open-source licence view: the licence page that the remote configuration names.

#include "TVCDialogView.h"

class TVCOpenSourceView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCOpenSourceView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    // The licence page's address in use; empty when the configuration names none.
    QString pageUrl() const { return m_url; }
    QWidget *browserWidget() const { return m_browser; }

private slots:
    void on_confirmButton_clicked();

private:
    QWidget *m_browser = nullptr;
    QString m_url;
};
