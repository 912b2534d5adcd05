#include "TVCTakePhotoView.h"

#include "obs-ext-camera-keys.h"
#include "TVCBeautyPlugin.h"
#include "TVCComboBox.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLoadingEvent.h"
#include "TVCMainWindow.h"
#include "TVCPrivateCamera.h"
#include "TVCQTDisplay.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"
#include "paths.h"
#include "TVCAlertView.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMoveEvent>
#include <QPixmap>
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

QString &maskPathSetting()
{
    static QString path;
    return path;
}

QLabel *centredLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Draws source (its own size) into the viewport area, under an orthographic projection of the
// source's size.
void renderFitted(obs_source_t *source, uint32_t width, uint32_t height, const QRect &area)
{
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    gs_set_viewport(area.x(), area.y(), area.width(), area.height());
    obs_source_video_render(source);
    gs_projection_pop();
    gs_viewport_pop();
}

} // namespace

TVCTakePhotoView::TVCTakePhotoView(const QString &deviceId, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_deviceId(deviceId)
{
    dpiHelper.setCss(this, QList<QByteArray>{"TVCDialogView", "CameraPreview", "TVCTakePhotoView"});
    setResizeEnabled(false);
    setupForm(dpiHelper);

    connect(
        m_preview, &TVCQTDisplay::DisplayCreated, this,
        [this](TVCQTDisplay *display) {
            obs_display_remove_draw_callback(display->GetDisplay(), drawPreview, this);
            obs_display_add_draw_callback(display->GetDisplay(), drawPreview, this);
        },
        Qt::DirectConnection);
    m_preview->show();
    QTimer::singleShot(0, this, &TVCTakePhotoView::loadCameraList);
    loadFaceMask();
}

TVCTakePhotoView::~TVCTakePhotoView()
{
    for (const OBSSource &camera : m_faceMakerOffSources)
        TVCBeautyPlugin::switchFaceMaker(camera, true);
    m_faceMakerOffSources.clear();
    hideLoading();
    if (obs_display_t *display = m_preview->GetDisplay())
        obs_display_remove_draw_callback(display, drawPreview, this);
    releaseSource();
    if (m_maskTexture || m_snapshotTarget) {
        obs_enter_graphics();
        gs_texture_destroy(m_maskTexture);
        gs_texrender_destroy(m_snapshotTarget);
        obs_leave_graphics();
    }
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

void TVCTakePhotoView::setupForm(const TVCDpiHelper &dpiHelper)
{
    QWidget *body = content();
    body->setObjectName(QStringLiteral("TVCTakePhotoView"));
    setWindowTitle(tr("TakeCameraSnapshot.Title"));
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    m_title = centredLabel(body, "title", tr("laboratory.plugin.beauty.model.describe"));
    m_title->setWordWrap(true);
    auto *titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(30, 20, 30, 0);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);

    auto *previewRow = new QHBoxLayout();
    previewRow->setContentsMargins(30, 20, 30, 10);
    m_preview = new TVCQTDisplay(body, Qt::WindowFlags(), dpiHelper);
    m_preview->setObjectName(QStringLiteral("preview"));
    dpiHelper.setMinimumSize(m_preview, QSize(20, 150));
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_preview->installEventFilter(this);
    previewRow->addWidget(m_preview);
    column->addLayout(previewRow, 1);

    auto *cameraRow = new QHBoxLayout();
    cameraRow->setSpacing(10);
    cameraRow->setContentsMargins(30, 0, 30, 10);
    m_cameraList = new TVCComboBox(body);
    m_cameraList->setObjectName(QStringLiteral("cameraList"));
    m_settings = new QPushButton(body);
    m_settings->setObjectName(QStringLiteral("cameraSettingButton"));
    auto *settingLayout = new QHBoxLayout(m_settings);
    settingLayout->setContentsMargins(0, 0, 0, 0);
    settingLayout->addWidget(centredLabel(m_settings, "cameraSettingButtonIcon"), 0, Qt::AlignCenter);
    cameraRow->addWidget(m_cameraList, 1);
    cameraRow->addWidget(m_settings);
    column->addLayout(cameraRow);

    auto *line = new QWidget(body);
    line->setObjectName(QStringLiteral("lineWidget"));
    line->setFixedHeight(1);
    column->addWidget(line);

    auto *buttonRow = new QHBoxLayout();
    buttonRow->setSpacing(10);
    buttonRow->setContentsMargins(0, 19, 0, 19);
    m_ok = new QPushButton(tr("laboratory.plugin.takecamera.snapshot.title"), body);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(tr("laboratory.plugin.takecamera.cancel"), body);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_cancel);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    // Overlays over the preview, placed by the event filter.
    m_uninitMask = new QFrame(body);
    m_uninitMask->setObjectName(QStringLiteral("cameraUninitMask"));
    auto *maskColumn = new QVBoxLayout(m_uninitMask);
    maskColumn->setContentsMargins(0, 0, 0, 0);
    maskColumn->setSpacing(15);
    maskColumn->addStretch(1);
    maskColumn->addWidget(centredLabel(m_uninitMask, "cameraUninitMaskIcon"), 0, Qt::AlignHCenter);
    m_uninitMaskText = centredLabel(m_uninitMask, "cameraUninitMaskText", tr("laboratory.plugin.takecamera.snapshot.wait"));
    m_uninitMaskText->setWordWrap(true);
    maskColumn->addWidget(m_uninitMaskText);
    maskColumn->addStretch(1);
    m_snapshotLabel = new QLabel(body);
    m_snapshotLabel->setObjectName(QStringLiteral("snapshotLabel"));
    m_snapshotLabel->setAlignment(Qt::AlignCenter);
    m_snapshotLabel->hide();

    const QString noDevice = tr("laboratory.plugin.takecamera.camera.nodevice");
    m_cameraList->addItem(noDevice, QVariant());
    m_uninitMaskText->setText(noDevice);
    m_cameraList->setEnabled(false);
    m_settings->setEnabled(false);
    m_ok->setEnabled(false);

    QMetaObject::connectSlotsByName(this);
}

void TVCTakePhotoView::loadFaceMask()
{
    const QByteArray path = maskImagePath().toUtf8();
    obs_enter_graphics();
    m_maskTexture = gs_texture_create_from_file(path.constData());
    obs_leave_graphics();
}

OBSSource TVCTakePhotoView::source() const
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    return m_source;
}

// ---- the camera list

void TVCTakePhotoView::showLoading()
{
    hideLoading();
    auto *overlay = new QWidget(content());
    overlay->setObjectName(QStringLiteral("loadingBG"));
    overlay->setGeometry(content()->rect());
    auto *layout = new QVBoxLayout(overlay);
    layout->addStretch(1);
    auto *spinner = new QPushButton(overlay);
    spinner->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *tips = centredLabel(overlay, "loadingTipsLabel", tr("laboratory.plugin.takecamera.camera.loadinglist"));
    tips->setWordWrap(true);
    tips->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(tips);
    layout->addStretch(1);
    overlay->show();
    overlay->raise();
    m_loadingWidget = overlay;
    m_loadingEvent = new TVCLoadingEvent(this);
    m_loadingEvent->startLoadingTimer(spinner, 100);
}

void TVCTakePhotoView::hideLoading()
{
    if (m_loadingEvent) {
        m_loadingEvent->stopLoadingTimer();
        delete m_loadingEvent;
        m_loadingEvent = nullptr;
    }
    delete m_loadingWidget.data();
}

void TVCTakePhotoView::loadCameraList()
{
    showLoading();
    qRegisterMetaType<PropertiesParam_t>("PropertiesParam_t");
    connect(
        TVCGetPropertiesThread::Instance(), &TVCGetPropertiesThread::OnProperties, this,
        [this](const PropertiesParam_t &param) {
            if (param.requestId != quint64(quintptr(this)) || !param.properties.get())
                return;
            if (obs_properties_t *properties = param.properties.take())
                onCameraPropertiesReady(properties);
        },
        Qt::QueuedConnection);
    TVCGetPropertiesThread::Instance()->GetPropertiesBySourceId("dshow_input", quint64(quintptr(this)));
}

void TVCTakePhotoView::onCameraPropertiesReady(obs_properties_t *properties)
{
    hideLoading();
    m_snapshotLabel->hide();
    QList<QPair<QString, QString>> devices;
    if (obs_property_t *list = obs_properties_get(properties, TVC_CAMERA_DEVICE_ID)) {
        const size_t count = obs_property_list_item_count(list);
        for (size_t i = 0; i < count; i++)
            devices.append({QString::fromUtf8(obs_property_list_item_name(list, i)),
                            QString::fromUtf8(obs_property_list_item_string(list, i))});
    }
    obs_properties_destroy(properties);

    if (devices.isEmpty()) {
        const QString noDevice = tr("laboratory.plugin.takecamera.camera.nodevice");
        m_uninitMaskText->setText(noDevice);
        m_cameraList->setItemText(0, noDevice);
        return;
    }
    const QSignalBlocker blocker(m_cameraList);
    m_cameraList->clear();
    int chosen = -1;
    for (int i = 0; i < devices.size(); i++) {
        m_cameraList->addItem(devices[i].first, devices[i].second);
        if (!m_deviceId.isEmpty() && devices[i].second == m_deviceId)
            chosen = i;
    }
    m_cameraList->setCurrentIndex(chosen >= 0 ? chosen : 0);
    selectCamera(chosen >= 0 ? m_deviceId : devices.constFirst().second);
    m_cameraList->setEnabled(true);
    m_settings->setEnabled(true);
}

// ---- the camera source

void TVCTakePhotoView::selectCamera(const QString &deviceId)
{
    m_deviceId = deviceId;
    m_uninitMaskText->setText(tr("laboratory.plugin.takecamera.snapshot.wait"));
    m_uninitMask->show();
    m_uninitMask->raise();
    setLiveMode();
    releaseSource();

    const QByteArray name = (QStringLiteral("lab-take-camera-") + QUuid::createUuid().toString()).toUtf8();
    obs_source_t *camera = tvc_create_private_camera_source(deviceId.toUtf8().constData(), name.constData());
    if (!camera)
        return;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        m_source = OBSSource(camera);
    }
    obs_source_release(camera);

    SetSourceOwnerWindow(obs_source_get_ref(camera), quint64(window()->winId()));
    obs_source_declare_capture_state(camera);
    obs_source_declare_image_status(camera);
    signal_handler_t *handler = obs_source_get_signal_handler(camera);
    signal_handler_connect(handler, "capture_state", sourceCaptureState, this);
    signal_handler_connect(handler, "source_image_status", sourceImageStatus, this);
    m_preview->UpdateSourceState(camera);
    m_preview->SetShownSource(camera);

    onSourceCaptureState();
    onSourceImageStatus(obs_source_get_image_status(camera));
    obs_source_inc_showing(camera);

    if (std::strcmp(obs_source_get_id(camera), "dshow_input") == 0 && TVCBeautyPlugin::isFaceMakerOn(camera)) {
        TVCBeautyPlugin::switchFaceMaker(camera, false);
        const bool known = std::any_of(m_faceMakerOffSources.begin(), m_faceMakerOffSources.end(),
                                       [camera](const OBSSource &s) { return s.Get() == camera; });
        if (!known)
            m_faceMakerOffSources.emplace_back(camera);
    }
}

void TVCTakePhotoView::releaseSource()
{
    OBSSource old;
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        old = m_source;
        m_source = nullptr;
    }
    if (!old)
        return;
    // A private camera goes with this dialog; a shared one stays in its scene and belongs to
    // the main window again, not to no window at all.
    TVCMainWindow *main = TVCMainWindow::Get();
    const quint64 owner = obs_obj_is_private(old.Get()) || !main ? 0 : quint64(main->winId());
    SetSourceOwnerWindow(obs_source_get_ref(old), owner);
    signal_handler_t *handler = obs_source_get_signal_handler(old);
    signal_handler_disconnect(handler, "capture_state", sourceCaptureState, this);
    signal_handler_disconnect(handler, "source_image_status", sourceImageStatus, this);
    m_preview->SetShownSource(nullptr);
    obs_source_dec_showing(old);
}

void TVCTakePhotoView::sourceCaptureState(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCTakePhotoView *>(data), "onSourceCaptureState", Qt::QueuedConnection);
}

void TVCTakePhotoView::sourceImageStatus(void *data, calldata_t *params)
{
    QMetaObject::invokeMethod(static_cast<TVCTakePhotoView *>(data), "onSourceImageStatus", Qt::QueuedConnection,
                              Q_ARG(bool, calldata_bool(params, "image_status")));
}

void TVCTakePhotoView::onSourceCaptureState()
{
    const OBSSource camera = source();
    if (!camera)
        return;
    int state = 0;
    obs_source_get_capture_valid(camera, &state);
    if (state == 0) {
        m_uninitMask->hide();
        m_ok->setEnabled(true);
        return;
    }
    if (state == 2 || state == 4)
        m_uninitMaskText->setText(tr("laboratory.plugin.takecamera.camera.notfound"));
    else if (state == 3)
        m_uninitMaskText->setText(tr("laboratory.plugin.takecamera.camera.beusing"));
    else
        m_uninitMaskText->setText(tr("laboratory.plugin.takecamera.camera.error"));
    m_uninitMask->show();
    m_uninitMask->raise();
    m_ok->setEnabled(false);
}

void TVCTakePhotoView::onSourceImageStatus(bool status)
{
    m_uninitMask->setVisible(!status);
    m_ok->setEnabled(status);
}

// ---- the form's slots

void TVCTakePhotoView::on_cameraList_currentIndexChanged(int index)
{
    const QString id = m_cameraList->itemData(index).toString();
    if (!id.isEmpty())
        selectCamera(id);
}

void TVCTakePhotoView::on_cameraSettingButton_clicked()
{
    const OBSSource camera = source();
    if (!camera)
        return;
    obs_properties_t *properties = obs_source_properties(camera);
    if (obs_property_t *group = obs_properties_get(properties, "button group"))
        obs_property_button_group_clicked_by_name(group, camera.Get(), "video_config");
    obs_properties_destroy(properties);
}

bool TVCTakePhotoView::reviewMode() const
{
    return m_ok->text() == tr("laboratory.plugin.takecamera.apply");
}

void TVCTakePhotoView::setLiveMode()
{
    m_snapshotLabel->hide();
    m_ok->setText(tr("laboratory.plugin.takecamera.snapshot.title"));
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
    m_ok->setEnabled(false);
    m_snapshotRequested = true;
}

void TVCTakePhotoView::on_cancelButton_clicked()
{
    if (reviewMode())
        setLiveMode();
    else
        reject();
}

// ---- drawing and the snapshot

QRect TVCTakePhotoView::fitRect(const QSize &display, const QSize &picture)
{
    const int width = std::max(picture.width(), 1);
    const int height = std::max(picture.height(), 1);
    const double aspect = double(width) / double(height);
    int scaledWidth, scaledHeight;
    if (double(display.width()) / double(std::max(display.height(), 1)) > aspect) {
        scaledHeight = display.height();
        scaledWidth = int(display.height() * aspect);
    } else {
        scaledWidth = display.width();
        scaledHeight = int(display.width() / aspect);
    }
    return QRect(display.width() / 2 - scaledWidth / 2, display.height() / 2 - scaledHeight / 2, scaledWidth,
                 scaledHeight);
}

QImage TVCTakePhotoView::canvasToImage(uint32_t width, uint32_t height, int format, const uint8_t *pixels,
                                       uint32_t rowPitch)
{
    if (format != kBgraFormat || !pixels || width == 0 || height == 0)
        return QImage();
    const size_t row = size_t(width) * 4;
    QByteArray packed(int(row * height), Qt::Uninitialized);
    if (rowPitch == row) {
        std::memcpy(packed.data(), pixels, row * height);
    } else {
        for (uint32_t y = 0; y < height; y++)
            std::memcpy(packed.data() + row * y, pixels + size_t(rowPitch) * y, row);
    }
    return QImage(reinterpret_cast<const uchar *>(packed.constData()), int(width), int(height), int(row),
                  QImage::Format_ARGB32)
        .copy();
}

void TVCTakePhotoView::drawPreview(void *data, uint32_t cx, uint32_t cy)
{
    auto *view = static_cast<TVCTakePhotoView *>(data);
    std::lock_guard<std::mutex> lock(view->m_sourceMutex);
    obs_source_t *camera = view->m_source;
    if (!camera)
        return;
    const uint32_t width = std::max<uint32_t>(obs_source_get_width(camera), 1);
    const uint32_t height = std::max<uint32_t>(obs_source_get_height(camera), 1);
    const QRect area = fitRect(QSize(int(cx), int(cy)), QSize(int(width), int(height)));
    renderFitted(camera, width, height, area);

    if (view->m_snapshotRequested.exchange(false)) {
        // A display's own surface cannot be read back: the same picture is drawn into a texture
        // of the display's size, cleared as the display is, and read there, before the mask.
        QImage image;
        if (!view->m_snapshotTarget)
            view->m_snapshotTarget = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
        gs_texrender_reset(view->m_snapshotTarget);
        if (gs_texrender_begin(view->m_snapshotTarget, cx, cy)) {
            vec4 clear;
            vec4_zero(&clear);
            gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
            renderFitted(camera, width, height, area);
            uint32_t mappedWidth = 0, mappedHeight = 0, pitch = 0;
            gs_color_format format = GS_UNKNOWN;
            uint8_t *pixels = nullptr;
            if (gs_device_canvas_map(&mappedWidth, &mappedHeight, &format, &pixels, &pitch))
                image = canvasToImage(mappedWidth, mappedHeight, int(format), pixels, pitch);
            gs_texrender_end(view->m_snapshotTarget);
        }
        QMetaObject::invokeMethod(view, "onSnapshotFinished", Qt::QueuedConnection, Q_ARG(QImage, image));
    }
    drawFaceMask(view->m_maskTexture, area);
}

void TVCTakePhotoView::drawFaceMask(gs_texture_t *mask, const QRect &area)
{
    if (!mask)
        return;
    const uint32_t width = std::max<uint32_t>(gs_texture_get_width(mask), 1);
    const uint32_t height = std::max<uint32_t>(gs_texture_get_height(mask), 1);
    const QRect fitted = fitRect(area.size(), QSize(int(width), int(height))).translated(area.topLeft());
    gs_viewport_push();
    gs_projection_push();
    gs_blend_state_push();
    gs_reset_blend_state();
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    gs_set_viewport(fitted.x(), fitted.y(), fitted.width(), fitted.height());
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t *image = gs_effect_get_param_by_name(effect, "image");
    gs_effect_set_texture(image, mask);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(mask, 0, width, height);
    gs_blend_state_pop();
    gs_projection_pop();
    gs_viewport_pop();
}

void TVCTakePhotoView::onSnapshotFinished(QImage image)
{
    m_snapshotImage = image;
    m_snapshotLabel->setPixmap(QPixmap::fromImage(image));
    m_snapshotLabel->setGeometry(m_preview->geometry());
    m_snapshotLabel->show();
    m_snapshotLabel->raise();
    m_ok->setText(tr("laboratory.plugin.takecamera.apply"));
    m_ok->setEnabled(true);
}

bool TVCTakePhotoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_preview && m_uninitMask) {
        QRect place;
        if (event->type() == QEvent::Move)
            place = QRect(static_cast<QMoveEvent *>(event)->pos(), m_preview->size());
        else if (event->type() == QEvent::Resize)
            place = QRect(m_preview->pos(), static_cast<QResizeEvent *>(event)->size());
        if (place.isValid()) {
            m_uninitMask->setGeometry(place);
            m_snapshotLabel->setGeometry(place);
        }
    }
    return TVCDialogView::eventFilter(watched, event);
}
