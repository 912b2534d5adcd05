// Image edit mode of the virtual background dialog: zoom between the cover size and three times
// it, drag within the camera frame, mirror; every change is sent at once.

#include "TVCVirtualBackgroundDialog.h"

#include "SliderIgnoreScroll.h"
#include "TVCVirtualBackgroundForm.h"
#include "TVCVirtualBgManager.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QPushButton>

#include <algorithm>
#include <tuple>

namespace {

const char *const kModule = "virtualBackground";

void step(const char *controls, int line)
{
    tvc_ui_step(false, kModule, controls, "Click", __FILE__, line);
}

// The rectangle the whole image occupies in the camera frame, in camera pixels.
QRectF imageRectOf(const VirtualBgData &record)
{
    // srcRect is in fractions of the picture and dstRect in fractions of the camera frame. A 1280
    // x 720 picture at zoom 3 is 3840 x 2160; with srcRect starting at 0.25, 0.25 and dstRect at
    // 0, 0 its corner lies at -960, -540.
    const double iw = record.resourceWidth * record.zoom;
    const double ih = record.resourceHeight * record.zoom;
    return QRectF(record.sourceWidth * record.dstRect.x() - iw * record.srcRect.x(),
                  record.sourceHeight * record.dstRect.y() - ih * record.srcRect.y(), iw, ih);
}

} // namespace

// Moves r in place so that it covers c, and returns the part of r inside c. Callers need both
// results. With c 1920 wide and r 3840 wide, x may lie between -1920 and 0: 100 becomes 0 and
// -2500 becomes -1920.
QRect TVCVirtualBackgroundDialog::clampImageRect(QRect &r, const QRect &c)
{
    // Clamping directly gives the same end position as moving pixel by pixel; a side of r shorter
    // than c's ends at c's far edge instead of looping forever.
    const int x = std::max(c.x() + c.width() - r.width(), std::min(r.x(), c.x()));
    const int y = std::max(c.y() + c.height() - r.height(), std::min(r.y(), c.y()));
    r.moveTo(x, y);
    return r.intersected(c);
}

void TVCVirtualBackgroundDialog::onImageEidtButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onImageEidtButtonClicked", __LINE__);
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    // Goes before any change of the placement, because Cancel depends on the manager being able to
    // bring back the one from before.
    manager->enterImageEditMode();
    // The drag handlers test this flag; outside edit mode a drag in the preview does not move the
    // picture.
    manager->itemData(nullptr).imageEditMode = true;
    sendCurrent();
    refreshUi();
}

void TVCVirtualBackgroundDialog::onSaveEditButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onSaveEditButtonClicked", __LINE__);
    leaveEdit(true);
}

void TVCVirtualBackgroundDialog::onCloseEditButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onCloseEditButtonClicked", __LINE__);
    leaveEdit(false);
}

// Apply keeps the placement; Cancel has the manager restore and send the one from before.
void TVCVirtualBackgroundDialog::leaveEdit(bool save)
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    // The manager settles the placement first, so the sendCurrent below works from the one that
    // was kept or restored.
    manager->leaveImageEditMode(save);
    manager->itemData(nullptr).imageEditMode = false;
    updateActionPage();
    sendCurrent();
}

// Has the manager reset the placement of the current item, then sets the flip buttons and the zoom
// slider from the record. With send false the caller has to send the record itself, as the
// background choices do after filling it.
void TVCVirtualBackgroundDialog::onResetImageData(bool send)
{
    tvc_info_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::onResetImageData");
    // The old value is put back at the end instead of false, so a reset called during another
    // update does not lift that update's guard.
    const bool updating = m_updating;
    m_updating = true;
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    manager->resetImageData(manager->currentItem(), send);
    updateFlipButtons();
    const VirtualBgData &record = manager->itemData(nullptr);
    setZoomSliderRange(zoomToSliderValue(record.minZoom), zoomToSliderValue(record.maxZoom));
    ui->zoomSlider->setValue(zoomToSliderValue(record.zoom));
    ui->zoomSlider->setEnabled(true);
    tvc_flush_style(ui->zoomSlider, "handle", ui->zoomSlider->isEnabled());
    m_updating = updating;
}

void TVCVirtualBackgroundDialog::setZoomSliderRange(int min, int max)
{
    ui->zoomSlider->setRange(min, max);
    // A step is a hundredth of the range: 2 for a range of 100 to 300. An empty range leaves the
    // step as it was.
    if (min < max)
        ui->zoomSlider->setSingleStep((max - min) / 100);
}

// Moves just the slider; the new placement is worked out in onZoomSliderValueChanged. Qt reports
// no change when the slider is already at its end.
void TVCVirtualBackgroundDialog::onMinButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onMinButtonClicked", __LINE__);
    ui->zoomSlider->setValue(ui->zoomSlider->minimum());
}

void TVCVirtualBackgroundDialog::onMaxButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onMaxButtonClicked", __LINE__);
    ui->zoomSlider->setValue(ui->zoomSlider->maximum());
}

void TVCVirtualBackgroundDialog::onZoomSliderValueChanged(int value)
{
    // Ignores slider moves made by the program, and all moves while there is no preview picture.
    if (m_updating || m_previewRect.isEmpty())
        return;
    VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // At the minimum the placement starts afresh from the cover rectangle instead of being scaled
    // from the present one. Any offset from dragging is dropped, and rounding in the slider's
    // whole numbers cannot leave the frame partly uncovered.
    if (value == ui->zoomSlider->minimum()) {
        double scale = 0;
        std::tie(record.srcRect, scale) = TVCVirtualBgManager::calculateCoverRect(
            QRectF(0, 0, record.resourceWidth, record.resourceHeight),
            QRectF(0, 0, record.sourceWidth, record.sourceHeight));
        record.minZoom = scale;
        record.maxZoom = 3 * scale;
        record.zoom = scale;
        record.dstRect = QRectF(0, 0, 1, 1);
        sendCurrent();
        return;
    }
    const double z = sliderValueToZoom(value);
    if (z == record.zoom)
        return;
    // Taken before record.zoom changes, because imageRectOf uses the zoom. The picture grows or
    // shrinks around its own centre until clamping shifts it.
    const QPoint centre = imageRectOf(record).center().toPoint();
    record.zoom = z;
    // Cutting off to whole pixels can fall just short of the frame: 1280 at zoom 1.4999 gives
    // 1919. Raising it to the camera's 1920 keeps the frame covered.
    const int w = std::max(int(record.resourceWidth * z), record.sourceWidth);
    const int h = std::max(int(record.resourceHeight * z), record.sourceHeight);
    QRect r = QRectF(0, 0, w, h).toRect();
    r.moveCenter(centre);
    applyImageRect(r);
}

// Clamps r over the camera frame and sends the placement it gives.
void TVCVirtualBackgroundDialog::applyImageRect(QRect r)
{
    VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    const QRect c(0, 0, record.sourceWidth, record.sourceHeight);
    const QRect e = clampImageRect(r, c);
    // Uses r after the clamp has moved it. With r 3840 x 2160 at -960, -540 and a 1920 x 1080
    // camera, e is the whole frame, srcRect is 0.25, 0.25, 0.5, 0.5 and dstRect is 0, 0, 1, 1.
    record.srcRect = QRectF(double(e.x() - r.x()) / r.width(), double(e.y() - r.y()) / r.height(),
                            double(e.width()) / r.width(), double(e.height()) / r.height());
    record.dstRect = QRectF(double(e.x()) / record.sourceWidth, double(e.y()) / record.sourceHeight,
                            double(e.width()) / record.sourceWidth, double(e.height()) / record.sourceHeight);
    sendCurrent();
}

void TVCVirtualBackgroundDialog::onBeginVBkgDrag()
{
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // The display reports distances from the press, so the moves are added to this fixed
    // rectangle. Adding them to the present one would count the same distance repeatedly.
    if (record.imageEditMode)
        m_dragStartRect = imageRectOf(record).toRect();
}

void TVCVirtualBackgroundDialog::onDragVBkgMoving(int cx, int cy)
{
    if ((cx == 0 && cy == 0) || m_previewRect.isEmpty())
        return;
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // applyImageRect divides by the camera size, so a camera without a known size stops here.
    if (!record.imageEditMode || record.sourceWidth <= 0 || record.sourceHeight <= 0)
        return;
    // Converts preview pixels to camera pixels: a 1920 wide camera shown 640 wide gives 3, so a
    // drag of 10 moves the picture by 30. The ratio of the widths serves both directions.
    const double ratio = double(record.sourceWidth) / m_previewRect.width();
    const int tx = int(cx * ratio);
    const int ty = int(cy * ratio);
    // The start rectangle was rounded; it is made at least as large as the frame so that clamping
    // can cover it.
    QRect r(m_dragStartRect.topLeft(),
            QSize(std::max(m_dragStartRect.width(), record.sourceWidth),
                  std::max(m_dragStartRect.height(), record.sourceHeight)));
    r.translate(tx, ty);
    applyImageRect(r);
}

void TVCVirtualBackgroundDialog::onFlipHoriButtonClicked()
{
    toggleFlip(TVCVirtualBgManager::instance()->itemData(nullptr).horizontalFlip, ui->flipHButton,
               "TVCVirtualBackgroundDialog::onFlipHoriButtonClicked");
}

void TVCVirtualBackgroundDialog::onFlipVertiButtonClicked()
{
    toggleFlip(TVCVirtualBgManager::instance()->itemData(nullptr).verticalFlip, ui->flipVButton,
               "TVCVirtualBackgroundDialog::onFlipVertiButtonClicked");
}

// flip refers to the record's own field, so turning it over here is what sendCurrent then sends.
// The button gets the new state as a style property.
void TVCVirtualBackgroundDialog::toggleFlip(bool &flip, QPushButton *button, const char *stepName)
{
    flip = !flip;
    const QByteArray text = QStringLiteral("%1 isOn:%2")
                                .arg(QLatin1String(stepName), flip ? QStringLiteral("true") : QStringLiteral("false"))
                                .toUtf8();
    step(text.constData(), __LINE__);
    tvc_flush_style(button, "isNormalModel", flip);
    sendCurrent();
}
