/*
 * Runs a modal dialog that takes one camera picture after a countdown and returns the path of the
 * saved image. The OK button locks the controls and starts the countdown in a separate frameless
 * window laid over the preview. When that window emits timeout, the dialog checks the capture
 * state and requests a picture only if it is 0. snapshotTaken then saves the image, keeps its path
 * and closes the dialog, which lets getSnapshot return from exec.
 */
#include "TVCCameraSnapshot.h"

#include "TVCComboBox.h"
#include "TVCQTDisplay.h"
#include "TVCThumbnailButton.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

namespace {

QLabel *centredLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// ---- the countdown window

TVCTakeCameraSnapshotTakeTimerMask::TVCTakeCameraSnapshotTakeTimerMask(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TVCTakeCameraSnapshotTakeTimerMask"));
    setAttribute(Qt::WA_TranslucentBackground);
    maskLabel = centredLabel(this, "maskLabel");
    timer = new QTimer(this);
    // Single shot, because setCountdown restarts it for each number; nothing more fires after the
    // last one.
    timer->setSingleShot(true);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TVCTakeCameraSnapshotTakeTimerMask::tick);
}

// Shows n and arms the timer for one second; a negative n only stops the timer and leaves hiding
// the window to the caller. Starting at 3, the label shows 3, 2 and 1 for a second each, and
// timeout comes after about three seconds without a 0 being shown.
void TVCTakeCameraSnapshotTakeTimerMask::setCountdown(int n)
{
    value = n;
    if (n < 0) {
        timer->stop();
        return;
    }
    maskLabel->setText(QString::number(n));
    show();
    timer->start();
}

void TVCTakeCameraSnapshotTakeTimerMask::tick()
{
    // A value below 0 means the countdown was cancelled, so neither branch runs.
    if (value > 1)
        setCountdown(value - 1);
    else if (value >= 0)
        emit timeout();
}

void TVCTakeCameraSnapshotTakeTimerMask::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    maskLabel->setGeometry(rect());
}

// ---- the dialog

TVCTakeCameraSnapshot::TVCTakeCameraSnapshot(QString &cameraId_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCCameraPhotoDialog(cameraId_, parent, dpiHelper), cameraId(cameraId_)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(85), TVCThemeManager::CameraPreview, TVCThemeManager::CssIndex(2)});
    setResizeEnabled(false);

    timerMask = new TVCTakeCameraSnapshotTakeTimerMask(this);
    timerMask->hide();
    connect(timerMask, &TVCTakeCameraSnapshotTakeTimerMask::timeout, this, &TVCTakeCameraSnapshot::onTimerEnd);

    content()->setObjectName(QStringLiteral("TVCTakeCameraSnapshot"));
    setWindowTitle(tr("TakeCameraSnapshot.Title"));
    Form form;
    form.titleName = "descriptionLabel";
    form.title = tr("TakeCameraSnapshot.Description");
    form.titleMargins = QMargins(0, 30, 0, 0);
    form.cameraRowBottom = 30;
    form.ok = tr("TakeCameraSnapshot.Title");
    form.cancel = tr("Cancel");
    form.wait = tr("TakeCameraSnapshot.Wait");
    form.noDevice = tr("TakeCameraSnapshot.NoDevice");
    form.loading = tr("main.talvocamera.loading.devicelist");
    form.notFound = tr("Source.ErrorTips.Camera.NotFound");
    form.beUsing = tr("Source.ErrorTips.Camera.BeUsing");
    form.error = tr("Source.ErrorTips.Camera.Error");
    form.sourceNamePrefix = QStringLiteral("take-camera-snapshot-");
    setupCameraForm(dpiHelper, form);
    // Connects on_okButton_clicked and on_cancelButton_clicked by matching child object names, so
    // it has to come after the form is set up.
    QMetaObject::connectSlotsByName(this);
}

TVCTakeCameraSnapshot::~TVCTakeCameraSnapshot() = default;

// An empty result means that the dialog could not open, was cancelled, or was accepted with an
// image that could not be saved.
QString TVCTakeCameraSnapshot::getSnapshot()
{
    if (openFailed())
        return QString();
    return exec() == QDialog::Accepted ? imagePath : QString();
}

void TVCTakeCameraSnapshot::cameraChosen()
{
    cameraId = deviceId();
}

void TVCTakeCameraSnapshot::cameraLost()
{
    if (timerMask->isVisible())
        cancelCountdown();
}

// The OK button is left out because its state also depends on the capture state, which onTimerEnd
// checks.
void TVCTakeCameraSnapshot::setControlsEnabled(bool enabled)
{
    cameraList()->setEnabled(enabled);
    cameraSettingButton()->setEnabled(enabled);
    cancelButton()->setEnabled(enabled);
}

void TVCTakeCameraSnapshot::placeTimerMask()
{
    // The mask is a top-level window placed in screen coordinates, hence the mapping from the
    // preview's own origin.
    timerMask->setGeometry(QRect(preview()->mapToGlobal(QPoint(0, 0)), preview()->size()));
}

void TVCTakeCameraSnapshot::on_okButton_clicked()
{
    setControlsEnabled(false);
    okButton()->setEnabled(false);
    placeTimerMask();
    timerMask->setCountdown(3);
}

void TVCTakeCameraSnapshot::cancelCountdown()
{
    timerMask->setCountdown(-1);
    timerMask->hide();
    setControlsEnabled(true);
}

void TVCTakeCameraSnapshot::onTimerEnd()
{
    timerMask->hide();
    // Read only now, since the camera's state may have changed during the countdown.
    const int state = captureState();
    okButton()->setEnabled(state == 0);
    setControlsEnabled(true);
    if (state == 0)
        requestSnapshot();
}

void TVCTakeCameraSnapshot::on_cancelButton_clicked()
{
    reject();
}

void TVCTakeCameraSnapshot::done(int result)
{
    timerMask->hide();
    TVCCameraPhotoDialog::done(result);
}

QString TVCTakeCameraSnapshot::saveSnapshot(const QImage &image)
{
    if (image.isNull())
        return QString();
    const QString path = tvc_croped_image_path(QStringLiteral(".bmp"));
    if (path.isEmpty() || !image.save(path, "BMP"))
        return QString();
    return path;
}

void TVCTakeCameraSnapshot::snapshotTaken(const QImage &image)
{
    // The dialog is accepted even when saving fails; the empty path then tells the caller.
    imagePath = saveSnapshot(image);
    accept();
}

bool TVCTakeCameraSnapshot::event(QEvent *event)
{
    // A top-level mask does not follow the dialog by itself, so each move during the countdown
    // realigns it with the preview.
    if (event->type() == QEvent::Move && timerMask && timerMask->isVisible())
        placeTimerMask();
    return TVCCameraPhotoDialog::event(event);
}
