// The background choices of the virtual background dialog: origin (blurred or not), removed, a
// picture or video of the motion lists, motion off, the origin shown while the preview is held,
// the chroma-key tip and the answers to resources or cameras that fail.

#include "TVCVirtualBackgroundDialog.h"

#include "MotionData.h"
#include "SliderIgnoreScroll.h"
#include "TVCMotionErrorLayer.h"
#include "TVCMotionImageListView.h"
#include "TVCVirtualBackgroundDisplay.h"
#include "TVCVirtualBackgroundForm.h"
#include "TVCVirtualBgManager.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

#include <tuple>

namespace {

const char *const kModule = "virtualBackground";

// The caller passes its own __LINE__; taken in here, it would log the same line for all actions.
void step(const char *controls, int line)
{
    tvc_ui_step(false, kModule, controls, "Click", __FILE__, line);
}

void sendStatistics(const QString &category, const QString &id)
{
    tvc_send_analog(1, {{QStringLiteral("categoryId"), category}, {QStringLiteral("virtualBgId"), id}});
}

} // namespace

// The shared path of the two choices without a picture, type 1 (origin) and type 2 (removed).
// Choosing the type that is already set is logged as a click but changes, sends and counts
// nothing.
void TVCVirtualBackgroundDialog::chooseBackgroundType(int selectType, const char *stepText, const char *statisticsId)
{
    step(stepText, __LINE__);
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    VirtualBgData &record = manager->itemData(nullptr);
    if (record.selectType == selectType)
        return;
    ++m_choiceCount;
    // The old choice is closed before the new type is written: edit mode ends without keeping its
    // changes, then the placement is reset. Both run while the record still has the old
    // selectType. The reset gets false because sendCurrent below sends the finished record.
    manager->leaveImageEditMode(false);
    onResetImageData(false);
    record.selectType = selectType;
    record.imageEditMode = false;
    updateActionPage();
    updateBackgroundButtons(false, false);
    updateBlurControls();
    sendCurrent();
    manager->checkBaselineResource(manager->currentSource());
    sendStatistics(QStringLiteral("background"), QString::fromLatin1(statisticsId));
}

void TVCVirtualBackgroundDialog::onOriginBackgroundClicked()
{
    chooseBackgroundType(1, "TVCVirtualBackgroundDialog::onOriginBackgroundClicked", "original");
}

void TVCVirtualBackgroundDialog::onClearBackgroundButtonClicked()
{
    chooseBackgroundType(2, "TVCVirtualBackgroundDialog::onClearBackgroundButtonClicked", "removeBg");
}

// Takes a picture or video from the motion lists as the background, type 3. An empty id or type 0
// is ignored before anything is touched. Otherwise the old placement is dropped, the item's paths
// are stored, a placement covering the camera frame is worked out and the record is sent. Unlike
// chooseBackgroundType, choosing the same item again runs through all of this once more.
void TVCVirtualBackgroundDialog::onCurrentMotionListResourceChanged(QString itemId, int type, QString resourcePath,
                                                                    QString staticImgPath, QString thumbnailPath,
                                                                    bool talvoResource, QString foregroundPath,
                                                                    QString foregroundStaticImgPath, int dataType)
{
    if (itemId.isEmpty() || type == 0)
        return;
    ++m_choiceCount;
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    manager->leaveImageEditMode(false);
    onResetImageData(false);
    VirtualBgData &record = manager->itemData(nullptr);
    record.selectType = 3;
    record.bgType = type;
    record.path = resourcePath;
    record.stopMotionPath = staticImgPath;
    record.thumbnailPath = thumbnailPath;
    record.foregroundPath = foregroundPath;
    record.foregroundStaticPath = foregroundStaticImgPath;
    record.motionItemId = itemId;
    record.isTalvoResource = talvoResource;
    record.imageEditMode = false;

    // While this is set, onZoomSliderValueChanged returns at once. Without it, moving the slider
    // below could recompute and send a placement as if the user had zoomed.
    m_updating = true;
    // The size is read from the file that will be shown: the resource itself for type 2 or when
    // the record has motion set, otherwise the still picture.
    const QString probe = (type == 2 || record.motion) ? resourcePath : staticImgPath;
    QSize size;
    if (mediaSize(probe, size)) {
        record.hasResourceSize = true;
        record.resourceWidth = size.width();
        record.resourceHeight = size.height();
        double scale = 0;
        // The scale is camera pixels per picture pixel at which the picture just covers the
        // camera, and it becomes the lower zoom limit. With a scale of 1.5 the zoom starts at 1.5
        // and may go up to 4.5.
        std::tie(record.srcRect, scale) = TVCVirtualBgManager::calculateCoverRect(
            QRectF(0, 0, size.width(), size.height()), QRectF(0, 0, record.sourceWidth, record.sourceHeight));
        record.minZoom = scale;
        record.zoom = scale;
        record.maxZoom = 3 * scale;
        // The range goes first, because a Qt slider clamps a new value to the range it has at that
        // moment.
        setZoomSliderRange(zoomToSliderValue(record.minZoom), zoomToSliderValue(record.maxZoom));
        ui->zoomSlider->setValue(zoomToSliderValue(record.zoom));
        ui->zoomSlider->setEnabled(true);
    } else {
        // The previous choice's size stays; the placement is unknown.
        record.hasResourceSize = false;
        record.srcRect = QRectF(0, 0, 0, 0);
        ui->zoomSlider->setEnabled(false);
    }
    // In fractions of the camera frame: the background fills all of it.
    record.dstRect = QRectF(0, 0, 1, 1);
    tvc_flush_style(ui->zoomSlider, "handle", ui->zoomSlider->isEnabled());
    updateActionPage();
    updateBackgroundButtons(true, false);
    updateBlurControls();
    sendCurrent();
    manager->checkBaselineResource(manager->currentSource());
    sendStatistics(tvc_motion_category_name(dataType), itemId);
    m_updating = false;
}

// Switches between off and a strength of 10. The earlier strength is not remembered: 35 goes to 0,
// and the next click gives 10.
void TVCVirtualBackgroundDialog::onBlurControlButtonClicked()
{
    step("TVCVirtualBackgroundDialog::onBlurControlButtonClicked", __LINE__);
    VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    record.blur = record.blur <= 0 ? 10 : 0;
    sendCurrent();
    updateBlurControls();
}

void TVCVirtualBackgroundDialog::onBlurValueChanged(int value)
{
    // A drag runs through many values, so the log takes multiples of 30 (0, 30, 60 and so on) and
    // the spin box's maximum.
    if (value % 30 == 0 || value == ui->blurSpinBox->maximum()) {
        const QByteArray text =
            QStringLiteral("%1 value:%2").arg(QStringLiteral("TVCVirtualBackgroundDialog::onBlurValueChanged")).arg(value).toUtf8();
        step(text.constData(), __LINE__);
    }
    {
        // Slider and spin box show the same value. Unblocked, setting one of them would emit
        // valueChanged again for a change already being handled.
        const QSignalBlocker spin(ui->blurSpinBox);
        const QSignalBlocker slider(ui->blurSlider);
        ui->blurSpinBox->setValue(value);
        ui->blurSlider->setValue(value);
    }
    VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // The widgets are matched by now, but the record takes a new strength just for the origin (1)
    // and a motion item (3). An unchanged value is not sent again.
    if (value == record.blur || (record.selectType != 1 && record.selectType != 3))
        return;
    record.blur = value;
    updateBlurControls();
    sendCurrent();
}

void TVCVirtualBackgroundDialog::onMotionCheckBoxClicked(int state)
{
    step("TVCVirtualBackgroundDialog::onMotionCheckBoxClicked", __LINE__);
    TVCVirtualBgManager::instance()->itemData(nullptr).motionChecked = state == Qt::Checked;
    sendCurrent();
}

// Sets the mode, although the name reads like a question. tempOrigin lies beside selectType and
// leaves it alone, so the chosen background is still in the record when the mode ends.
void TVCVirtualBackgroundDialog::isEnterTempOriginModel(bool enter)
{
    VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // Repeated calls with the same state send nothing, and image edit mode keeps its own view.
    if (record.tempOrigin == enter || record.imageEditMode)
        return;
    tvc_info_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::isEnterTempOriginModel:%s",
                  enter ? "true" : "false");
    record.tempOrigin = enter;
    refreshUi();
    sendCurrent();
}

// ---- the chroma-key tip

void TVCVirtualBackgroundDialog::showChromaKeyTip()
{
    // Made at the first use with the preview as its parent, then kept and shown again.
    if (!m_chromaKeyTip) {
        m_chromaKeyTip = new TVCMotionErrorLayer(ui->preview, 3000);
        m_chromaKeyTip->setText(tr("virtual.chromakey.used.tip"));
    }
    // Shown before it is placed, since updateTipGeometry leaves a hidden tip alone.
    m_chromaKeyTip->showLayer();
    updateTipGeometry(0);
}

void TVCVirtualBackgroundDialog::hideChromaKeyTip()
{
    if (m_chromaKeyTip && m_chromaKeyTip->isVisible())
        m_chromaKeyTip->hideLayer();
}

// A width of 0 or less stands for the preview's present width. A caller that already knows a new
// width can pass it instead.
void TVCVirtualBackgroundDialog::updateTipGeometry(int width)
{
    if (!m_chromaKeyTip || m_chromaKeyTip->isHidden() || !m_chromaKeyTip->parentWidget())
        return;
    if (width <= 0)
        width = ui->preview->width();
    const int w = TVCDpiHelper::calculate(this, 280);
    const int h = TVCDpiHelper::calculate(this, 38);
    const int top = TVCDpiHelper::calculate(this, 15);
    // Centred across the preview near its top: with a width of 600 and an unscaled tip of 280, x
    // is 160 from the preview's left edge. The position is in screen coordinates as of this call,
    // so a preview that moves needs another call.
    m_chromaKeyTip->setGeometry(QRect(ui->preview->mapToGlobal(QPoint(int((width - w) * 0.5), top)), QSize(w, h)));
}

// ---- failures reported from elsewhere

void TVCVirtualBackgroundDialog::onSourceDeleted(const QString &name, int code)
{
    OBSSourceAutoRelease source = tvc_get_source_by_name(name.toUtf8().constData());
    OBSSource current = TVCVirtualBgManager::instance()->currentSource();
    // A notice about a camera other than the current one, or a name that no longer finds a source,
    // changes nothing here.
    if (!source || source.Get() != current.Get())
        return;
    // A late notice about a background chosen before: the user's choice stays.
    if (code > 0 && !TVCVirtualBgManager::failedBackgroundIsChosen(source, code))
        return;
    ui->motionListView->showErrorLayer();
    // Falls back through the click handler, so the buttons, the record and the statistics follow
    // as for a click. If the origin is already chosen, it ends there.
    onOriginBackgroundClicked();
}

void TVCVirtualBackgroundDialog::onCurrentResourceFileIsInvaild(QStringList ids)
{
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // The fallback is for the case that the chosen item itself is among the failed ids; other ids
    // leave the choice alone.
    if (record.selectType == 3 && !record.motionItemId.isEmpty() && ids.contains(record.motionItemId)) {
        tvc_info_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::onCurrentResourceFileIsInvaild");
        onOriginBackgroundClicked();
    }
    // The whole list goes to the manager after the fallback, so by then the current record no
    // longer uses a failed item.
    TVCVirtualBgManager::checkResourceInvalid(ids, QString());
}
