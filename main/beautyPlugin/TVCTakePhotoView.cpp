#include "TVCTakePhotoView.h"

#include "TVCAlertView.h"
#include "TVCBeautyPlugin.h"
#include "TVCQTDisplay.h"
#include "paths.h"

#include <QLabel>
#include <QMoveEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <cstring>

namespace {

QString &maskPathSetting()
{
    static QString path;
    return path;
}

} // namespace

TVCTakePhotoView::TVCTakePhotoView(const QString &deviceId, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCCameraPhotoDialog(deviceId, parent, dpiHelper)
{
    dpiHelper.setCss(this, QList<QByteArray>{"TVCDialogView", "CameraPreview", "TVCTakePhotoView"});
    setResizeEnabled(false);
    content()->setObjectName(QStringLiteral("TVCTakePhotoView"));
    setWindowTitle(tr("TakeCameraSnapshot.Title"));

    Form form;
    form.titleName = "title";
    form.title = tr("laboratory.plugin.beauty.model.describe");
    form.titleMargins = QMargins(30, 20, 30, 0);
    form.titleWraps = true;
    form.cameraRowBottom = 10;
    form.ok = tr("laboratory.plugin.takecamera.snapshot.title");
    form.cancel = tr("laboratory.plugin.takecamera.cancel");
    form.wait = tr("laboratory.plugin.takecamera.snapshot.wait");
    form.noDevice = tr("laboratory.plugin.takecamera.camera.nodevice");
    form.loading = tr("laboratory.plugin.takecamera.camera.loadinglist");
    form.notFound = tr("laboratory.plugin.takecamera.camera.notfound");
    form.beUsing = tr("laboratory.plugin.takecamera.camera.beusing");
    form.error = tr("laboratory.plugin.takecamera.camera.error");
    form.sourceNamePrefix = QStringLiteral("lab-take-camera-");
    setupCameraForm(dpiHelper, form);

    m_snapshotLabel = new QLabel(content());
    m_snapshotLabel->setObjectName(QStringLiteral("snapshotLabel"));
    m_snapshotLabel->setAlignment(Qt::AlignCenter);
    m_snapshotLabel->hide();
    QMetaObject::connectSlotsByName(this);

    preview()->show();
    setPreviewOverlay(maskImagePath());
}

TVCTakePhotoView::~TVCTakePhotoView()
{
    for (const OBSSource &camera : m_faceMakerOffSources)
        TVCBeautyPlugin::switchFaceMaker(camera, true);
    m_faceMakerOffSources.clear();
}

QString TVCTakePhotoView::maskImagePath()
{
    const QString &set = maskPathSetting();
    return set.isEmpty() ? tvc_get_app_dir() + QStringLiteral("/data/talvo-studio/beauty/face_detection_mask.png")
                         : set;
}

void TVCTakePhotoView::setMaskImagePath(const QString &path)
{
    maskPathSetting() = path;
}

void TVCTakePhotoView::cameraChosen()
{
    setLiveMode();
}

void TVCTakePhotoView::cameraOpened(obs_source_t *camera)
{
    if (std::strcmp(obs_source_get_id(camera), "dshow_input") != 0 || !TVCBeautyPlugin::isFaceMakerOn(camera))
        return;
    TVCBeautyPlugin::switchFaceMaker(camera, false);
    const bool known = std::any_of(m_faceMakerOffSources.begin(), m_faceMakerOffSources.end(),
                                   [camera](const OBSSource &s) { return s.Get() == camera; });
    if (!known)
        m_faceMakerOffSources.emplace_back(camera);
}

bool TVCTakePhotoView::reviewMode() const
{
    return okButton()->text() == tr("laboratory.plugin.takecamera.apply");
}

void TVCTakePhotoView::setLiveMode()
{
    m_snapshotLabel->hide();
    okButton()->setText(tr("laboratory.plugin.takecamera.snapshot.title"));
}

void TVCTakePhotoView::on_okButton_clicked()
{
    if (reviewMode()) {
        setLiveMode();
        emit snapshotFinished(m_snapshotImage);
        QMetaObject::invokeMethod(this, "accept", Qt::QueuedConnection);
        return;
    }
    const OBSSource camera = source();
    if (!camera)
        return;
    if (std::strcmp(obs_source_get_id(camera), "dshow_input") == 0 && TVCBeautyPlugin::isBeautyEffectOn(camera)) {
        TVCAlertView::warning(this, tr("laboratory.plugin.takecamera.notice"),
                              tr("laboratory.plugin.beauty.notice.beautyIsOn"), QDialogButtonBox::Ok,
                              QDialogButtonBox::Ok);
        return;
    }
    // One press, one snapshot: OK waits for the picture it asked for.
    okButton()->setEnabled(false);
    requestSnapshot();
}

void TVCTakePhotoView::on_cancelButton_clicked()
{
    if (reviewMode())
        setLiveMode();
    else
        reject();
}

void TVCTakePhotoView::snapshotTaken(const QImage &image)
{
    onSnapshotFinished(image);
}

void TVCTakePhotoView::onSnapshotFinished(QImage image)
{
    m_snapshotImage = image;
    m_snapshotLabel->setPixmap(QPixmap::fromImage(image));
    m_snapshotLabel->setGeometry(preview()->geometry());
    m_snapshotLabel->show();
    m_snapshotLabel->raise();
    okButton()->setText(tr("laboratory.plugin.takecamera.apply"));
    okButton()->setEnabled(true);
}

bool TVCTakePhotoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == preview() && m_snapshotLabel) {
        if (event->type() == QEvent::Move)
            m_snapshotLabel->setGeometry(QRect(static_cast<QMoveEvent *>(event)->pos(), preview()->size()));
        else if (event->type() == QEvent::Resize)
            m_snapshotLabel->setGeometry(QRect(preview()->pos(), static_cast<QResizeEvent *>(event)->size()));
    }
    return TVCCameraPhotoDialog::eventFilter(watched, event);
}
