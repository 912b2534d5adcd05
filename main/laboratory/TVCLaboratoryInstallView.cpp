#include "TVCLaboratoryInstallView.h"

#include "TVCLoadingEvent.h"
#include "TVCThemeManager.h"
#include "frontkit-interface.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TVCLaboratoryInstallView::TVCLaboratoryInstallView(const QString &id, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), loadingEvent(new TVCLoadingEvent(this)), labId(id), cancel(new TVCCancel(this))
{
    dpiHelper.setCss(this, {TVCThemeManager::TVCLaboratoryInstallView});
    setObjectName(QStringLiteral("TVCLaboratoryInstallView"));
    content()->setObjectName(QStringLiteral("TVCLaboratoryInstallViewContent"));
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(30, 20, 30, 30);
    layout->setSpacing(24);
    titleLabel = new QLabel(tr("laboratory.item.install.content"), content());
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel, 1);
    confirmBackView = new QFrame(content());
    confirmBackView->setObjectName(QStringLiteral("confirmBackView"));
    confirmBackView->setFrameShape(QFrame::NoFrame);
    confirmBackView->setCursor(Qt::PointingHandCursor);
    auto *button = new QHBoxLayout(confirmBackView);
    button->setContentsMargins(12, 0, 12, 0);
    button->setSpacing(6);
    button->addStretch();
    loadingBtn = new QLabel(confirmBackView);
    loadingBtn->setObjectName(QStringLiteral("loadingBtn"));
    QSizePolicy policy = loadingBtn->sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    loadingBtn->setSizePolicy(policy);
    loadingBtn->hide();
    button->addWidget(loadingBtn);
    installLabel = new QLabel(tr("laboratory.item.install"), confirmBackView);
    installLabel->setObjectName(QStringLiteral("installLabel"));
    button->addWidget(installLabel);
    button->addStretch();
    layout->addWidget(confirmBackView, 0, Qt::AlignHCenter);
    confirmBackView->installEventFilter(this);
    setWindowTitle(tr("Alert.Title"));
    resize(410, 220);

    connect(this, &QDialog::rejected, this, [this]() {
        if (!cancel->isCancelled())
            cancel->cancel(true);
        if (resultCode != 0)
            setResult(resultCode);
    });
}

TVCLaboratoryInstallView::~TVCLaboratoryInstallView()
{
    loadingBtn->hide();
}

bool TVCLaboratoryInstallView::eventFilter(QObject *object, QEvent *event)
{
    if (object == confirmBackView) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            confirmBackView->setStyleSheet(QStringLiteral("background-color:#222222"));
            break;
        case QEvent::MouseButtonRelease:
            confirmBackView->setStyleSheet(QStringLiteral("background-color:#444444"));
            startInstall();
            break;
        case QEvent::Enter:
            confirmBackView->setStyleSheet(QStringLiteral("background-color:#666666"));
            break;
        case QEvent::Leave:
            confirmBackView->setStyleSheet(QStringLiteral("background-color:#444444"));
            break;
        default:
            break;
        }
    }
    return TVCDialogView::eventFilter(object, event);
}

void TVCLaboratoryInstallView::startInstall()
{
    if (installing) {
        tvc_laboratory_log(QStringLiteral("Do not repeat downloads during installation"));
        return;
    }
    tvc_laboratory_log(QStringLiteral("user click install button,  start installing"));
    startLoading();
    installLabel->setText(tr("laboratory.item.Installing"));
    TVCLaboratoryManage::instance()->downloadLab(cancel, this, labId, [this](bool ok, DownloadZipErrorType error) {
        onInstallFinished(ok, error);
    });
}

void TVCLaboratoryInstallView::startLoading()
{
    installing = true;
    loadingEvent->startLoadingTimer(loadingBtn, 100);
    loadingBtn->show();
}

void TVCLaboratoryInstallView::stopLoading()
{
    installing = false;
    loadingBtn->hide();
    loadingEvent->stopLoadingTimer();
}

void TVCLaboratoryInstallView::onInstallFinished(bool ok, DownloadZipErrorType errorType)
{
    stopLoading();
    tvc_laboratory_log(QStringLiteral("download and unzip finished result is %1 , error type is %2")
                           .arg(ok ? QStringLiteral("success") : QStringLiteral("failed"))
                           .arg(int(errorType)));
    resultCode = ok ? Installed : (errorType == TVCLaboratoryManage::DownloadFailed ? NetworkError : OtherError);
    done(resultCode);
}
