#pragma once
// The stand-alone loading page that offers the update and the new notices, and the country code
// passed in at start-up. Its spinner is the widget kit's TVCLoadingEvent.

#include "TVCLoadingEvent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class TVCCancel;

class LoginLoadingView : public QWidget {
    Q_OBJECT

public:
    explicit LoginLoadingView(QWidget *parent = nullptr);
    void showDownloadState(bool downloading);

public slots:
    void checkUpdateStatus(QString downFileUrl);

signals:
    void startTVCLoadingEvent();
    void stopTVCLoadingEvent();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void stopSpinner();

    QPushButton *m_loadingBtn;
    QLabel *m_progress;
    QLabel *m_desc;
    TVCLoadingEvent m_loading;
    TVCCancel *m_cancel;
    int m_cancelled = 0;
};

// Stores the country code an update run passed in; empty text takes the country of the
// application's locale ("ko-KR" gives "KR"). "KR" until set.
void tvc_set_gcc_value(const QString &gcc);
QString tvc_get_gcc_value();
