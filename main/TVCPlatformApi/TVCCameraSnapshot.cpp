#include "TVCCameraSnapshot.h"

#include "obs-ext-camera-keys.h"
#include "TVCBasicProperties.h"
#include "TVCComboBox.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLoadingEvent.h"
#include "TVCPrivateCamera.h"
#include "TVCQTDisplay.h"
#include "TVCThumbnailButton.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QUuid>

#include <graphics/graphics.h>

#include <algorithm>
#include <cstring>

namespace {

// libobs's gs_color_format GS_BGRA.
constexpr int kBgraFormat = 5;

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
    timer->setSingleShot(true);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TVCTakeCameraSnapshotTakeTimerMask::tick);
}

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
    : TVCDialogView(parent, dpiHelper), cameraId(cameraId_)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(85), TVCThemeManager::CameraPreview, TVCThemeManager::CssIndex(2)});
    setResizeEnabled(false);

    timerMask = new TVCTakeCameraSnapshotTakeTimerMask(this);
    timerMask->hide();
    connect(timerMask, &TVCTakeCameraSnapshotTakeTimerMask::timeout, this, &TVCTakeCameraSnapshot::onTimerEnd);

    setupForm(dpiHelper);

    connect(preview, &TVCQTDisplay::DisplayCreated, this, [this](TVCQTDisplay *display) {
        obs_display_remove_draw_callback(display->GetDisplay(), drawPreview, this);
        obs_display_add_draw_callback(display->GetDisplay(), drawPreview, this);
    });
    connect(TVCGetPropertiesThread::Instance(), &TVCGetPropertiesThread::OnProperties, this,
            &TVCTakeCameraSnapshot::onProperties, Qt::QueuedConnection);
    QTimer::singleShot(0, this, &TVCTakeCameraSnapshot::requestDevices);
}

TVCTakeCameraSnapshot::~TVCTakeCameraSnapshot()
{
    removeLoadingView();
    if (obs_display_t *display = preview->GetDisplay())
        obs_display_remove_draw_callback(display, drawPreview, this);
    closeCamera();
    if (captureTarget) {
        obs_enter_graphics();
        gs_texrender_destroy(captureTarget);
        obs_leave_graphics();
    }
}

void TVCTakeCameraSnapshot::setupForm(const TVCDpiHelper &dpiHelper)
{
    QWidget *body = content();
    body->setObjectName(QStringLiteral("TVCTakeCameraSnapshot"));
    setWindowTitle(tr("TakeCameraSnapshot.Title"));
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *descriptionRow = new QHBoxLayout();
    descriptionRow->setContentsMargins(0, 30, 0, 0);
    descriptionLabel = centredLabel(body, "descriptionLabel", tr("TakeCameraSnapshot.Description"));
    descriptionRow->addWidget(descriptionLabel);
    column->addLayout(descriptionRow);

    auto *previewRow = new QHBoxLayout();
    previewRow->setContentsMargins(30, 20, 30, 10);
    preview = new TVCQTDisplay(body, Qt::WindowFlags(), dpiHelper);
    preview->setObjectName(QStringLiteral("preview"));
    dpiHelper.setMinimumSize(preview, QSize(20, 150));
    preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    preview->installEventFilter(this);
    previewRow->addWidget(preview);
    column->addLayout(previewRow, 1);

    auto *cameraRow = new QHBoxLayout();
    cameraRow->setSpacing(10);
    cameraRow->setContentsMargins(30, 0, 30, 30);
    cameraList = new TVCComboBox(body);
    cameraList->setObjectName(QStringLiteral("cameraList"));
    cameraSettingButton = new QPushButton(body);
    cameraSettingButton->setObjectName(QStringLiteral("cameraSettingButton"));
    cameraRow->addWidget(cameraList, 1);
    cameraRow->addWidget(cameraSettingButton);
    column->addLayout(cameraRow);

    auto *line = new QWidget(body);
    line->setObjectName(QStringLiteral("lineWidget"));
    line->setFixedHeight(1);
    column->addWidget(line);

    auto *buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(10);
    buttonRow->setContentsMargins(0, 19, 0, 19);
    okButton = new QPushButton(tr("TakeCameraSnapshot.Title"), body);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(tr("Cancel"), body);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addStretch(1);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    uninitMask = new QFrame(body);
    uninitMask->setObjectName(QStringLiteral("cameraUninitMask"));
    auto *maskColumn = new QVBoxLayout(uninitMask);
    maskColumn->setContentsMargins(0, 0, 0, 0);
    maskColumn->setSpacing(15);
    maskColumn->addStretch(1);
    maskColumn->addWidget(centredLabel(uninitMask, "cameraUninitMaskIcon"), 0, Qt::AlignHCenter);
    maskText = centredLabel(uninitMask, "cameraUninitMaskText", tr("TakeCameraSnapshot.Wait"));
    maskColumn->addWidget(maskText);
    maskColumn->addStretch(1);
    maskText->setText(tr("TakeCameraSnapshot.NoDevice"));

    auto *settingLayout = new QHBoxLayout(cameraSettingButton);
    settingLayout->setContentsMargins(0, 0, 0, 0);
    settingLayout->addWidget(centredLabel(cameraSettingButton, "cameraSettingButtonIcon"), 0, Qt::AlignCenter);

    cameraList->addItem(tr("TakeCameraSnapshot.NoDevice"));
    cameraList->setEnabled(false);
    cameraSettingButton->setEnabled(false);
    okButton->setEnabled(false);

    QMetaObject::connectSlotsByName(this);
}

QString TVCTakeCameraSnapshot::getSnapshot()
{
    if (captureFailed)
        return QString();
    return exec() == QDialog::Accepted ? imagePath : QString();
}

void TVCTakeCameraSnapshot::requestDevices()
{
    auto *view = new QWidget(content());
    view->setObjectName(QStringLiteral("loadingBG"));
    view->setGeometry(content()->rect());
    auto *layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto *spinner = new QPushButton(view);
    spinner->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *tips = centredLabel(view, "loadingTipsLabel", tr("main.talvocamera.loading.devicelist"));
    tips->setWordWrap(true);
    tips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(tips);
    layout->addStretch(1);
    view->show();
    loadingView = view;
    loadingEvent = new TVCLoadingEvent(this);
    loadingEvent->startLoadingTimer(spinner, 100);

    TVCGetPropertiesThread::Instance()->GetPropertiesBySourceId("dshow_input", quint64(quintptr(this)));
}

void TVCTakeCameraSnapshot::removeLoadingView()
{
    if (loadingEvent) {
        loadingEvent->stopLoadingTimer();
        delete loadingEvent;
        loadingEvent = nullptr;
    }
    if (loadingView) {
        loadingView->hide();
        delete loadingView.data();
    }
}

void TVCTakeCameraSnapshot::onProperties(const PropertiesParam_t &param)
{
    if (param.requestId != quint64(quintptr(this)) || !param.properties.get())
        return;
    obs_properties_t *properties = param.properties.take();
    if (!properties)
        return;
    removeLoadingView();

    QList<QPair<QString, QString>> cameras;
    if (obs_property_t *list = obs_properties_get(properties, TVC_CAMERA_DEVICE_ID)) {
        const size_t count = obs_property_list_item_count(list);
        for (size_t i = 0; i < count; i++)
            cameras.append({QString::fromUtf8(obs_property_list_item_name(list, i)),
                            QString::fromUtf8(obs_property_list_item_string(list, i))});
    }
    obs_properties_destroy(properties);

    if (cameras.isEmpty()) {
        maskText->setText(tr("TakeCameraSnapshot.NoDevice"));
        return;
    }
    int current = -1;
    {
        const QSignalBlocker blocker(cameraList);
        cameraList->clear();
        for (int i = 0; i < cameras.size(); i++) {
            cameraList->addItem(cameras[i].first, cameras[i].second);
            if (!cameraId.isEmpty() && cameras[i].second == cameraId)
                current = i;
        }
        cameraList->setCurrentIndex(current >= 0 ? current : 0);
    }
    cameraList->setEnabled(true);
    cameraSettingButton->setEnabled(true);
    openCamera(current >= 0 ? cameraId : cameras.constFirst().second);
}

void TVCTakeCameraSnapshot::openCamera(const QString &deviceId)
{
    cameraId = deviceId;
    maskText->setText(tr("TakeCameraSnapshot.Wait"));
    uninitMask->show();
    okButton->setEnabled(false);
    closeCamera();

    const QByteArray name = (QStringLiteral("take-camera-snapshot-") + QUuid::createUuid().toString()).toUtf8();
    obs_source_t *camera = tvc_create_private_camera_source(deviceId.toUtf8().constData(), name.constData());
    if (!camera) {
        captureFailed = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        source = OBSSource(camera);
    }
    obs_source_release(camera);

    SetSourceOwnerWindow(obs_source_get_ref(camera), winId());
    obs_source_declare_capture_state(camera);
    obs_source_declare_image_status(camera);
    signal_handler_t *handler = obs_source_get_signal_handler(camera);
    signal_handler_connect(handler, "capture_state", sourceCaptureState, this);
    signal_handler_connect(handler, "source_image_status", sourceImageStatus, this);
    preview->SetShownSource(camera);
    preview->UpdateSourceState(camera);

    onSourceCaptureState();
    onSourceImageStatus(obs_source_get_image_status(camera));
    obs_source_inc_showing(camera);
}

void TVCTakeCameraSnapshot::closeCamera()
{
    OBSSource old;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        old = source;
        source = nullptr;
    }
    if (!old)
        return;
    SetSourceOwnerWindow(obs_source_get_ref(old), 0);
    signal_handler_t *handler = obs_source_get_signal_handler(old);
    signal_handler_disconnect(handler, "capture_state", sourceCaptureState, this);
    signal_handler_disconnect(handler, "source_image_status", sourceImageStatus, this);
    preview->SetShownSource(nullptr);
    obs_source_dec_showing(old);
}

void TVCTakeCameraSnapshot::sourceCaptureState(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCTakeCameraSnapshot *>(data), "onSourceCaptureState", Qt::QueuedConnection);
}

void TVCTakeCameraSnapshot::sourceImageStatus(void *data, calldata_t *params)
{
    QMetaObject::invokeMethod(static_cast<TVCTakeCameraSnapshot *>(data), "onSourceImageStatus", Qt::QueuedConnection,
                              Q_ARG(bool, calldata_bool(params, "image_status")));
}

void TVCTakeCameraSnapshot::onSourceCaptureState()
{
    if (!source)
        return;
    int code = 0;
    obs_source_get_capture_valid(source, &code);
    if (code == 0) {
        uninitMask->hide();
        okButton->setEnabled(true);
        return;
    }
    if (code == 2 || code == 4)
        maskText->setText(tr("Source.ErrorTips.Camera.NotFound"));
    else if (code == 3)
        maskText->setText(tr("Source.ErrorTips.Camera.BeUsing"));
    else
        maskText->setText(tr("Source.ErrorTips.Camera.Error"));
    uninitMask->show();
    okButton->setEnabled(false);
    if (timerMask->isVisible())
        cancelCountdown();
}

void TVCTakeCameraSnapshot::onSourceImageStatus(bool status)
{
    uninitMask->setVisible(!status);
    okButton->setEnabled(status);
}

void TVCTakeCameraSnapshot::on_cameraList_currentIndexChanged(int index)
{
    const QString id = cameraList->itemData(index).toString();
    if (!id.isEmpty())
        openCamera(id);
}

void TVCTakeCameraSnapshot::on_cameraSettingButton_clicked()
{
    OBSSource camera = source;
    if (!camera)
        return;
    obs_properties_t *properties = obs_source_properties(camera);
    if (obs_property_t *group = obs_properties_get(properties, "button group"))
        obs_property_button_group_clicked_by_name(group, camera, "video_config");
    obs_properties_destroy(properties);
}

void TVCTakeCameraSnapshot::setControlsEnabled(bool enabled)
{
    cameraList->setEnabled(enabled);
    cameraSettingButton->setEnabled(enabled);
    cancelButton->setEnabled(enabled);
}

void TVCTakeCameraSnapshot::placeTimerMask()
{
    timerMask->setGeometry(QRect(preview->mapToGlobal(QPoint(0, 0)), preview->size()));
}

void TVCTakeCameraSnapshot::on_okButton_clicked()
{
    setControlsEnabled(false);
    okButton->setEnabled(false);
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
    int code = -1;
    if (source)
        obs_source_get_capture_valid(source, &code);
    okButton->setEnabled(code == 0);
    setControlsEnabled(true);
    captureRequested = code == 0;
}

void TVCTakeCameraSnapshot::on_cancelButton_clicked()
{
    reject();
}

void TVCTakeCameraSnapshot::done(int result)
{
    timerMask->hide();
    TVCDialogView::done(result);
}

QRect TVCTakeCameraSnapshot::fitRect(const QSize &display, const QSize &sourceSize)
{
    const int sw = std::max(sourceSize.width(), 1);
    const int sh = std::max(sourceSize.height(), 1);
    int w = display.width();
    int h = display.height();
    // The display relatively wider than the source: full height, width after the aspect.
    if (qint64(display.width()) * sh > qint64(display.height()) * sw)
        w = int(qint64(display.height()) * sw / sh);
    else
        h = int(qint64(display.width()) * sh / sw);
    return QRect((display.width() - w) / 2, (display.height() - h) / 2, w, h);
}

void TVCTakeCameraSnapshot::drawPreview(void *data, uint32_t cx, uint32_t cy)
{
    auto *dialog = static_cast<TVCTakeCameraSnapshot *>(data);
    std::lock_guard<std::mutex> lock(dialog->sourceMutex);
    obs_source_t *camera = dialog->source;
    if (!camera)
        return;
    const uint32_t sw = std::max<uint32_t>(obs_source_get_width(camera), 1);
    const uint32_t sh = std::max<uint32_t>(obs_source_get_height(camera), 1);
    const QRect fitted = fitRect(QSize(int(cx), int(cy)), QSize(int(sw), int(sh)));
    const auto draw = [&]() {
        gs_viewport_push();
        gs_projection_push();
        gs_ortho(0.0f, float(sw), 0.0f, float(sh), -100.0f, 100.0f);
        gs_set_viewport(fitted.x(), fitted.y(), fitted.width(), fitted.height());
        obs_source_video_render(camera);
        gs_projection_pop();
        gs_viewport_pop();
    };
    draw();

    if (!dialog->captureRequested.exchange(false))
        return;
    // The display's own surface cannot be read back: the same frame is drawn into a texture of
    // its size and read there. Only the pixels are copied here; the file is written on the
    // dialog's thread.
    QImage image;
    if (!dialog->captureTarget)
        dialog->captureTarget = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
    gs_texrender_reset(dialog->captureTarget);
    if (gs_texrender_begin(dialog->captureTarget, cx, cy)) {
        vec4 clear;
        vec4_zero(&clear);
        gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
        gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
        draw();
        uint32_t width = 0, height = 0, linesize = 0;
        gs_color_format format = GS_UNKNOWN;
        uint8_t *pixels = nullptr;
        if (gs_device_canvas_map(&width, &height, &format, &pixels, &linesize) && pixels
            && int(format) == kBgraFormat) {
            image = QImage(int(width), int(height), QImage::Format_ARGB32);
            if (!image.isNull())
                for (uint32_t y = 0; y < height; y++)
                    std::memcpy(image.scanLine(int(y)), pixels + size_t(y) * linesize, size_t(width) * 4);
        }
        gs_texrender_end(dialog->captureTarget);
    }
    QMetaObject::invokeMethod(dialog, [dialog, image]() { dialog->onSnapshotImage(image); }, Qt::QueuedConnection);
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

void TVCTakeCameraSnapshot::onSnapshotImage(const QImage &image)
{
    imagePath = saveSnapshot(image);
    accept();
}

bool TVCTakeCameraSnapshot::event(QEvent *event)
{
    if (event->type() == QEvent::Move && timerMask && timerMask->isVisible())
        placeTimerMask();
    return TVCDialogView::event(event);
}

bool TVCTakeCameraSnapshot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == preview && uninitMask) {
        if (event->type() == QEvent::Move)
            uninitMask->setGeometry(QRect(static_cast<QMoveEvent *>(event)->pos(), preview->size()));
        else if (event->type() == QEvent::Resize)
            uninitMask->setGeometry(QRect(preview->pos(), static_cast<QResizeEvent *>(event)->size()));
    }
    return TVCDialogView::eventFilter(watched, event);
}
