#pragma once
// The update offer: the update's information page and the buttons to update now or later
// (only "Confirm" for a forced update).

#include "TVCDialogView.h"

class QLabel;
class QPushButton;

class TVCUpdateView : public TVCDialogView {
    Q_OBJECT

public:
    TVCUpdateView(bool flag, bool forced, const QString &version, const QString &fileUrl,
                  const QString &updateInfoUrl, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());

    QWidget *browserWidget() const { return m_browser; }

public slots:
    void on_nextUpdateBtn_clicked();
    void on_nowUpdateBtn_clicked();
    void isShowMainView(bool isShow);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool isInCustomControl(QWidget *widget) const override;

private:
    bool m_flag = false;
    bool m_forced = false;
    QString m_version;
    QString m_fileUrl;
    QString m_updateInfoUrl;
    QWidget *m_browser = nullptr;
};
