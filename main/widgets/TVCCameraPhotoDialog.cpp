/*
 * Shows a live camera picture in a dialog and turns one drawn frame into an image. Once the event
 * loop runs, the device list is requested, its reply fills the combo box, and openCamera puts a
 * camera source into m_source; choosing another entry goes through openCamera again. The source's
 * signals are queued to the dialog's thread, where they switch between the picture and the mask
 * with its text and enable or disable OK. drawPreview runs on the graphics thread and shares
 * m_source and the overlay file with the dialog under m_sourceMutex. A requested snapshot comes
 * back as a queued call to snapshotTaken.
 */
#include "TVCCameraPhotoDialog.h"

#include "obs-ext-camera-keys.h"
#include "TVCComboBox.h"
#include "TVCGetPropertiesThread.h"
#include "TVCLoadingEvent.h"
#include "TVCMainWindow.h"
#include "TVCPrivateCamera.h"
#include "TVCQTDisplay.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"

#include <QBoxLayout>
#include <QFrame>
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

// The parent owns the label. Labels that serve as icons are made without a text and are told apart
// by their object name.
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
    // The source draws itself in its own pixels from the origin, so the projection spans its size
    // and the viewport does the scaling: a 640x480 source in a 533x400 area shrinks to fit. Both
    // states are pushed and popped so that what is drawn next finds the caller's viewport and
    // projection.
    gs_viewport_push();
    gs_projection_push();
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    gs_set_viewport(area.x(), area.y(), area.width(), area.height());
    obs_source_video_render(source);
    gs_projection_pop();
    gs_viewport_pop();
}

} // namespace

// Keeps the id of the device to preselect; an empty id, or one that is no longer in the list,
// leads to the first device. The widgets do not exist until setupCameraForm has run.
TVCCameraPhotoDialog::TVCCameraPhotoDialog(const QString &deviceId, QWidget *parent, const TVCDpiHelper &dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_deviceId(deviceId)
{
}

TVCCameraPhotoDialog::~TVCCameraPhotoDialog()
{
    // First, so that no frame is drawn with what goes below.
    if (m_preview && m_preview->GetDisplay())
        obs_display_remove_draw_callback(m_preview->GetDisplay(), drawPreview, this);
    hideLoading();
    // Still needs m_preview, which is a child widget and so lives until the base class destructors
    // run.
    closeCamera();
    if (m_overlay || m_snapshotTarget) {
        struct Graphics {
            gs_texture_t *overlay;
            gs_texrender_t *target;
        };
        // The task is queued without waiting and may run after the dialog is gone, so it gets the
        // two pointers in a heap object of its own and never touches the dialog. The task deletes
        // that object. One of the pointers may be null, which both destroy functions accept.
        obs_queue_task(
            OBS_TASK_GRAPHICS,
            [](void *param) {
                auto *graphics = static_cast<Graphics *>(param);
                // libobs runs its graphics tasks outside the context, where a destroy is refused.
                obs_enter_graphics();
                gs_texture_destroy(graphics->overlay);
                gs_texrender_destroy(graphics->target);
                obs_leave_graphics();
                delete graphics;
            },
            new Graphics{m_overlay, m_snapshotTarget}, false);
    }
}

// Builds everything in the "no device" state: placeholder entry, mask shown, list, settings and OK
// disabled. onCameraPropertiesReady and openCamera leave that state later, from the event loop,
// when the derived dialog's constructor has finished and its virtual hooks can be reached.
void TVCCameraPhotoDialog::setupCameraForm(const TVCDpiHelper &dpiHelper, const Form &form)
{
    m_form = form;
    QWidget *body = content();
    auto *column = new QVBoxLayout(body);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    m_title = centredLabel(body, form.titleName, form.title);
    m_title->setWordWrap(form.titleWraps);
    auto *titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(form.titleMargins);
    titleRow->addWidget(m_title);
    column->addLayout(titleRow);

    auto *previewRow = new QHBoxLayout();
    previewRow->setContentsMargins(30, 20, 30, 10);
    m_preview = new TVCQTDisplay(body, Qt::WindowFlags(), dpiHelper);
    m_preview->setObjectName(QStringLiteral("preview"));
    dpiHelper.setMinimumSize(m_preview, QSize(20, 150));
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Resizing and moving the preview may send events before the mask exists, which is why
    // eventFilter tests m_uninitMask for null.
    m_preview->installEventFilter(this);
    previewRow->addWidget(m_preview);
    column->addLayout(previewRow, 1);

    auto *cameraRow = new QHBoxLayout();
    cameraRow->setSpacing(10);
    cameraRow->setContentsMargins(30, 0, 30, form.cameraRowBottom);
    m_cameraList = new TVCComboBox(body);
    // This name and cameraSettingButton are part of the slot names
    // on_cameraList_currentIndexChanged and on_cameraSettingButton_clicked. Renaming one without
    // the other breaks the connection by name without a compile error.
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
    m_ok = new QPushButton(form.ok, body);
    m_ok->setObjectName(QStringLiteral("okButton"));
    m_cancel = new QPushButton(form.cancel, body);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_ok);
    buttonRow->addWidget(m_cancel);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    // Over the preview, placed by the event filter.
    m_uninitMask = new QFrame(body);
    m_uninitMask->setObjectName(QStringLiteral("cameraUninitMask"));
    auto *maskColumn = new QVBoxLayout(m_uninitMask);
    maskColumn->setContentsMargins(0, 0, 0, 0);
    maskColumn->setSpacing(15);
    maskColumn->addStretch(1);
    maskColumn->addWidget(centredLabel(m_uninitMask, "cameraUninitMaskIcon"), 0, Qt::AlignHCenter);
    m_uninitMaskText = centredLabel(m_uninitMask, "cameraUninitMaskText", form.wait);
    m_uninitMaskText->setWordWrap(true);
    maskColumn->addWidget(m_uninitMaskText);
    maskColumn->addStretch(1);

    // The placeholder carries no device id, so on_cameraList_currentIndexChanged ignores it.
    m_cameraList->addItem(form.noDevice, QVariant());
    m_uninitMaskText->setText(form.noDevice);
    m_cameraList->setEnabled(false);
    m_settings->setEnabled(false);
    m_ok->setEnabled(false);

    // Removing before adding keeps the callback registered once if the signal comes again for the
    // same display. The direct connection registers it before the emitting code goes on.
    connect(
        m_preview, &TVCQTDisplay::DisplayCreated, this,
        [this](TVCQTDisplay *display) {
            obs_display_remove_draw_callback(display->GetDisplay(), drawPreview, this);
            obs_display_add_draw_callback(display->GetDisplay(), drawPreview, this);
        },
        Qt::DirectConnection);
    // After the dialog shows.
    QTimer::singleShot(0, this, &TVCCameraPhotoDialog::loadCameraList);
}

// Stores the path as UTF-8, the form in which libobs takes file names. The texture itself needs
// the graphics context, so drawPreview makes it on the first frame that has a camera; a path set
// after that load has no effect.
void TVCCameraPhotoDialog::setPreviewOverlay(const QString &imageFile)
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    m_overlayFile = imageFile.toUtf8();
}

// The returned copy holds its own reference, so the caller can use the camera after the lock is
// released, even if another one is opened meanwhile.
OBSSource TVCCameraPhotoDialog::source() const
{
    std::lock_guard<std::mutex> lock(m_sourceMutex);
    return m_source;
}

int TVCCameraPhotoDialog::captureState() const
{
    const OBSSource camera = source();
    int state = -1;
    if (camera)
        obs_source_get_capture_valid(camera, &state);
    return state;
}

// ---- the camera list

void TVCCameraPhotoDialog::showLoading()
{
    // Takes down an earlier overlay and its timer first, so that at most one of each exists.
    hideLoading();
    auto *overlay = new QWidget(content());
    overlay->setObjectName(QStringLiteral("loadingBG"));
    overlay->setGeometry(content()->rect());
    auto *layout = new QVBoxLayout(overlay);
    layout->addStretch(1);
    auto *spinner = new QPushButton(overlay);
    spinner->setObjectName(QStringLiteral("loadingBtn"));
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto *tips = centredLabel(overlay, "loadingTipsLabel", m_form.loading);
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

// Can be called at any time and more than once: the event pointer is reset here, and the guarded
// widget pointer becomes null by itself when the overlay is deleted. The timer stops before the
// spinner it works on goes away.
void TVCCameraPhotoDialog::hideLoading()
{
    if (m_loadingEvent) {
        m_loadingEvent->stopLoadingTimer();
        delete m_loadingEvent;
        m_loadingEvent = nullptr;
    }
    delete m_loadingWidget.data();
}

void TVCCameraPhotoDialog::loadCameraList()
{
    showLoading();
    // A queued connection copies its argument into an event, which requires the type to be
    // registered with Qt.
    qRegisterMetaType<PropertiesParam_t>("PropertiesParam_t");
    // The thread object is shared, so each listener sees the answers to all requests. The dialog's
    // address serves as the request id and filters out those meant for others. The properties are
    // taken out of the parameter, and onCameraPropertiesReady destroys them.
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

void TVCCameraPhotoDialog::onCameraPropertiesReady(obs_properties_t *properties)
{
    hideLoading();
    // Names and ids are copied into Qt strings first, because the list's own strings end with
    // obs_properties_destroy.
    QList<QPair<QString, QString>> devices;
    if (obs_property_t *list = obs_properties_get(properties, TVC_CAMERA_DEVICE_ID)) {
        const size_t count = obs_property_list_item_count(list);
        for (size_t i = 0; i < count; i++)
            devices.append({QString::fromUtf8(obs_property_list_item_name(list, i)),
                            QString::fromUtf8(obs_property_list_item_string(list, i))});
    }
    obs_properties_destroy(properties);

    if (devices.isEmpty()) {
        m_uninitMaskText->setText(m_form.noDevice);
        m_cameraList->setItemText(0, m_form.noDevice);
        return;
    }
    // Clearing and filling the list changes its current index, and each change would open a
    // camera. With the signals blocked until the end of the method, the one explicit openCamera
    // below is the only opening.
    const QSignalBlocker blocker(m_cameraList);
    m_cameraList->clear();
    int chosen = -1;
    for (int i = 0; i < devices.size(); i++) {
        m_cameraList->addItem(devices[i].first, devices[i].second);
        if (!m_deviceId.isEmpty() && devices[i].second == m_deviceId)
            chosen = i;
    }
    // With devices A, B and C and a remembered B, chosen is 1 and B is opened. With a remembered
    // D, chosen stays -1 and entry 0, device A, is opened instead, which also replaces m_deviceId.
    m_cameraList->setCurrentIndex(chosen >= 0 ? chosen : 0);
    m_cameraList->setEnabled(true);
    m_settings->setEnabled(true);
    openCamera(chosen >= 0 ? m_deviceId : devices.constFirst().second);
}

// ---- the camera source

void TVCCameraPhotoDialog::openCamera(const QString &deviceId)
{
    // Switches to the given device: first the waiting state on screen, then the old camera closed,
    // then the new one made. Choosing the same device again also closes and reopens it.
    m_deviceId = deviceId;
    m_uninitMaskText->setText(m_form.wait);
    m_uninitMask->show();
    m_uninitMask->raise();
    m_ok->setEnabled(false);
    // In this hook deviceId() already gives the new device while source() still gives the previous
    // camera.
    cameraChosen();
    closeCamera();

    // The new UUID keeps the source name unique among the sources that exist at the same time.
    const QByteArray name = (m_form.sourceNamePrefix + QUuid::createUuid().toString()).toUtf8();
    obs_source_t *camera = tvc_create_private_camera_source(deviceId.toUtf8().constData(), name.constData());
    if (!camera) {
        m_openFailed = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_sourceMutex);
        m_source = OBSSource(camera);
    }
    // Drops the reference that came with the creation. m_source has added its own, which keeps the
    // plain pointer valid for the rest of this method.
    obs_source_release(camera);

    SetSourceOwnerWindow(obs_source_get_ref(camera), quint64(window()->winId()));
    obs_source_declare_capture_state(camera);
    obs_source_declare_image_status(camera);
    signal_handler_t *handler = obs_source_get_signal_handler(camera);
    signal_handler_connect(handler, "capture_state", sourceCaptureState, this);
    signal_handler_connect(handler, "source_image_status", sourceImageStatus, this);
    m_preview->UpdateSourceState(camera);
    m_preview->SetShownSource(camera);

    // The state may have been reached before the handlers were connected, so both values are read
    // once by hand. The image status comes second and has the last word on the mask and OK: a
    // camera in capture state 0 without a picture yet keeps the mask, with the waiting text.
    onSourceCaptureState();
    onSourceImageStatus(obs_source_get_image_status(camera));
    // Counted as showing for as long as the dialog previews it; closeCamera takes this back with
    // obs_source_dec_showing.
    obs_source_inc_showing(camera);
    cameraOpened(camera);
}

void TVCCameraPhotoDialog::closeCamera()
{
    // Taking the lock waits for a frame being drawn, and later frames find no source. The
    // reference moves to this local, so a possible destruction of the source happens at the end of
    // the method, outside the lock and after the signal handlers are disconnected.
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

// libobs raises signals on the thread that causes them, so the widgets are not touched here. The
// method is found by its name at run time and must stay a slot with this exact spelling.
void TVCCameraPhotoDialog::sourceCaptureState(void *data, calldata_t *)
{
    QMetaObject::invokeMethod(static_cast<TVCCameraPhotoDialog *>(data), "onSourceCaptureState", Qt::QueuedConnection);
}

void TVCCameraPhotoDialog::sourceImageStatus(void *data, calldata_t *params)
{
    QMetaObject::invokeMethod(static_cast<TVCCameraPhotoDialog *>(data), "onSourceImageStatus", Qt::QueuedConnection,
                              Q_ARG(bool, calldata_bool(params, "image_status")));
}

// Reads the state afresh instead of taking it from the signal, so a notice still queued from a
// closed camera reports on the current one. Without a camera it does nothing.
void TVCCameraPhotoDialog::onSourceCaptureState()
{
    if (!source())
        return;
    const int state = captureState();
    if (state == 0) {
        m_uninitMask->hide();
        m_ok->setEnabled(true);
        return;
    }
    // The text is set before the mask comes up. For example, state 3 shows the beUsing text,
    // disables OK and then tells the derived dialog through cameraLost.
    if (state == 2 || state == 4)
        m_uninitMaskText->setText(m_form.notFound);
    else if (state == 3)
        m_uninitMaskText->setText(m_form.beUsing);
    else
        m_uninitMaskText->setText(m_form.error);
    m_uninitMask->show();
    m_uninitMask->raise();
    m_ok->setEnabled(false);
    cameraLost();
}

// Leaves the mask's text alone, so a lost picture shows the text set last, either the waiting text
// or a capture problem.
void TVCCameraPhotoDialog::onSourceImageStatus(bool status)
{
    m_uninitMask->setVisible(!status);
    m_ok->setEnabled(status);
}

void TVCCameraPhotoDialog::on_cameraList_currentIndexChanged(int index)
{
    // An index of -1, as after clearing the list, also yields an empty id here.
    const QString id = m_cameraList->itemData(index).toString();
    if (!id.isEmpty())
        openCamera(id);
}

void TVCCameraPhotoDialog::on_cameraSettingButton_clicked()
{
    const OBSSource camera = source();
    if (!camera)
        return;
    // The property list is made for this one click and destroyed afterwards; the button acts on
    // the camera source passed with it.
    obs_properties_t *properties = obs_source_properties(camera);
    if (obs_property_t *group = obs_properties_get(properties, "button group"))
        obs_property_button_group_clicked_by_name(group, camera.Get(), "video_config");
    obs_properties_destroy(properties);
}

// ---- drawing and the snapshot

QRect TVCCameraPhotoDialog::fitRect(const QSize &display, const QSize &picture)
{
    // Sizes below 1 count as 1 to avoid a division by zero, and the products are 64-bit so that
    // large sizes do not overflow. A 640x480 picture in an 800x400 display compares 384000 with
    // 256000, so the height stays 400, the width becomes 400 * 640 / 480 = 533 and the left edge
    // 133. In a 400x400 display the width stays, the height becomes 300 and the top edge 50.
    const int pw = std::max(picture.width(), 1);
    const int ph = std::max(picture.height(), 1);
    int w = display.width();
    int h = display.height();
    // The display relatively wider than the picture: full height, width after the aspect.
    if (qint64(display.width()) * ph > qint64(display.height()) * pw)
        w = int(qint64(display.height()) * pw / ph);
    else
        h = int(qint64(display.width()) * ph / pw);
    return QRect((display.width() - w) / 2, (display.height() - h) / 2, w, h);
}

QImage TVCCameraPhotoDialog::canvasToImage(uint32_t width, uint32_t height, int format, const uint8_t *pixels,
                                           uint32_t rowPitch)
{
    if (format != kBgraFormat || !pixels || width == 0 || height == 0)
        return QImage();
    const size_t row = size_t(width) * 4;
    QByteArray packed(int(row * height), Qt::Uninitialized);
    // Mapped rows may be padded: 1366 pixels take 5464 bytes, but the pitch can be larger. With
    // equal sizes one copy does; otherwise each row is copied without its padding.
    if (rowPitch == row) {
        std::memcpy(packed.data(), pixels, row * height);
    } else {
        for (uint32_t y = 0; y < height; y++)
            std::memcpy(packed.data() + row * y, pixels + size_t(rowPitch) * y, row);
    }
    // This constructor only wraps the buffer, which ends with the method, so copy() gives the
    // image memory of its own.
    return QImage(reinterpret_cast<const uchar *>(packed.constData()), int(width), int(height), int(row),
                  QImage::Format_ARGB32)
        .copy();
}

void TVCCameraPhotoDialog::drawPreview(void *data, uint32_t cx, uint32_t cy)
{
    auto *dialog = static_cast<TVCCameraPhotoDialog *>(data);
    // Held for the whole frame, drawing included. A snapshot requested while there is no camera
    // stays pending, because the method returns before the flag is read.
    std::lock_guard<std::mutex> lock(dialog->m_sourceMutex);
    obs_source_t *camera = dialog->m_source;
    if (!camera)
        return;
    // A camera that has not delivered a frame yet reports a size of 0 and is treated as 1x1.
    const uint32_t width = std::max<uint32_t>(obs_source_get_width(camera), 1);
    const uint32_t height = std::max<uint32_t>(obs_source_get_height(camera), 1);
    const QRect area = fitRect(QSize(int(cx), int(cy)), QSize(int(width), int(height)));
    renderFitted(camera, width, height, area);

    // Reading and clearing the flag in one step gives one snapshot per request; several requests
    // before a frame count as one.
    if (dialog->m_snapshotRequested.exchange(false)) {
        // A display's own surface cannot be read back: the same picture is drawn into a texture
        // of the display's size, cleared as the display is, and read there, before the overlay.
        // Only the pixels are copied here; the dialog's thread does the rest.
        QImage image;
        if (!dialog->m_snapshotTarget)
            dialog->m_snapshotTarget = gs_texrender_create(GS_BGRA, GS_ZS_NONE);
        // A texrender refuses to begin again until it has been reset.
        gs_texrender_reset(dialog->m_snapshotTarget);
        if (gs_texrender_begin(dialog->m_snapshotTarget, cx, cy)) {
            vec4 clear;
            vec4_zero(&clear);
            gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
            renderFitted(camera, width, height, area);
            // The pixels are read between begin and end, while the texture is still the render
            // target. The image has the display's full size, with the transparent margins around
            // the area from fitRect.
            uint32_t mappedWidth = 0, mappedHeight = 0, pitch = 0;
            gs_color_format format = GS_UNKNOWN;
            uint8_t *pixels = nullptr;
            if (gs_device_canvas_map(&mappedWidth, &mappedHeight, &format, &pixels, &pitch))
                image = canvasToImage(mappedWidth, mappedHeight, int(format), pixels, pitch);
            gs_texrender_end(dialog->m_snapshotTarget);
        }
        // Sent even when the image is null, so that the derived dialog learns of the failure. The
        // dialog is also the context object, so Qt drops the call if the dialog is destroyed
        // first.
        QMetaObject::invokeMethod(dialog, [dialog, image]() { dialog->snapshotTaken(image); }, Qt::QueuedConnection);
    }
    if (!dialog->m_overlayLoaded && !dialog->m_overlayFile.isEmpty()) {
        // Set before the attempt, so that an unreadable file is not tried again with each frame.
        dialog->m_overlayLoaded = true;
        dialog->m_overlay = gs_texture_create_from_file(dialog->m_overlayFile.constData());
    }
    drawOverlay(dialog->m_overlay, area);
}

void TVCCameraPhotoDialog::drawOverlay(gs_texture_t *overlay, const QRect &area)
{
    if (!overlay)
        return;
    const uint32_t width = std::max<uint32_t>(gs_texture_get_width(overlay), 1);
    const uint32_t height = std::max<uint32_t>(gs_texture_get_height(overlay), 1);
    // fitRect works from the origin, so its result is moved to the camera area. A 400x400 overlay
    // in an area of 533x400 at x 133 gets x 66 within it and 199 in the display.
    const QRect fitted = fitRect(area.size(), QSize(int(width), int(height))).translated(area.topLeft());
    gs_viewport_push();
    gs_projection_push();
    gs_blend_state_push();
    // Back to libobs's standard alpha blending, so that the camera shows through the transparent
    // parts of the overlay.
    gs_reset_blend_state();
    gs_ortho(0.0f, float(width), 0.0f, float(height), -100.0f, 100.0f);
    gs_set_viewport(fitted.x(), fitted.y(), fitted.width(), fitted.height());
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_eparam_t *image = gs_effect_get_param_by_name(effect, "image");
    gs_effect_set_texture(image, overlay);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(overlay, 0, width, height);
    gs_blend_state_pop();
    gs_projection_pop();
    gs_viewport_pop();
}

bool TVCCameraPhotoDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The mask is in no layout and follows the preview by these events. Both are children of the
    // same widget, so the preview's coordinates can be used unchanged. The event is passed on and
    // still reaches the preview.
    if (watched == m_preview && m_uninitMask) {
        if (event->type() == QEvent::Move)
            m_uninitMask->setGeometry(QRect(static_cast<QMoveEvent *>(event)->pos(), m_preview->size()));
        else if (event->type() == QEvent::Resize)
            m_uninitMask->setGeometry(QRect(m_preview->pos(), static_cast<QResizeEvent *>(event)->size()));
    }
    return TVCDialogView::eventFilter(watched, event);
}
