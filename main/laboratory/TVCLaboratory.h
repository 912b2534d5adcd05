#pragma once
// The laboratory dialog: the catalogue's labs in a list, the chosen lab's detail page and its
// on/off switch, which installs, loads and may restart the program.

#include "BrowserWidget.h"
#include "TVCDialogView.h"

#include <QJsonObject>
#include <QPointer>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTextEdit;
class QVBoxLayout;

class TVCLaboratory : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCLaboratory(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLaboratory() override;

    void updateOpenButtonState(const QString &labId, bool checked);
    void showCurrentPage();
    void loadDetailPage(const QString &labId);
    void openLab(const QString &labId);
    void closeLab(const QString &labId);
    void checkOpenRestart(const QString &labId, bool installPageEnter);
    bool showOpenRestartAlert(const QString &labId, bool installPageEnter);
    // Asks whether to restart now; on yes restarts, and when the main window is closing by then
    // keeps useState as the lab's state for the next start. Returns the answer.
    bool askRestart(const QString &labId, const QString &text, bool useState);
    QJsonObject buttonStateMessage() const;
    void onDetailPageMessage(const QJsonObject &object);

    // The lab whose item is checked; empty when none is.
    QString currentLabId() const;
    // Checks the lab's item as a click would; false when the list has no such lab.
    bool selectLab(const QString &labId);
    tvc::browser::BrowserWidget *browser() const { return m_browser; }

public slots:
    void on_openButton_clicked();
    void on_closeButton_clicked();
    void labItemChanged(QAbstractButton *button);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initLabItems();
    bool isCurrentOn() const;
    void showWarning(const QString &textKey);

    QPointer<tvc::browser::BrowserWidget> m_browser;
    QButtonGroup *m_group;
    QLabel *titleLabel;
    QLabel *openLabel;
    QPushButton *openButton;
    QPushButton *closeButton;
    QStackedWidget *stackedWidget;
    QTextEdit *defaultDescLabel;
    QScrollArea *scrollArea;
    QVBoxLayout *m_listLayout;
};
