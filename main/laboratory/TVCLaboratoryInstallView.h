#pragma once
// The modal box that installs a lab: its button starts the download and installation through the
// laboratory manager with a spinner, and the box ends with 1000 (installed), 1001 (the download
// failed), 1002 (any other failure) or 0 (closed by the user).

#include "TVCDialogView.h"
#include "TVCLaboratoryManage.h"

class QFrame;
class QLabel;
class TVCCancel;
class TVCLoadingEvent;

class TVCLaboratoryInstallView : public TVCDialogView {
    Q_OBJECT

public:
    enum Result { Installed = 1000, NetworkError = 1001, OtherError = 1002 };

    TVCLaboratoryInstallView(const QString &labId, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLaboratoryInstallView() override;

    void startInstall();
    bool isInstalling() const { return installing; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    void startLoading();
    void stopLoading();
    void onInstallFinished(bool ok, DownloadZipErrorType errorType);

    TVCLoadingEvent *loadingEvent;
    QString labId;
    TVCCancel *cancel;
    bool installing = false;
    int resultCode = 0;
    QLabel *titleLabel;
    QFrame *confirmBackView;
    QLabel *loadingBtn;
    QLabel *installLabel;
};
