/*
 * Runs a window for choosing a camera's virtual background, keeping a camera combo box, a live
 * preview and the controls in step with the record that TVCVirtualBgManager holds for the current
 * item. A list rebuild fills the combo, picks a row and ends in onSourceComboxIndexChanged, which
 * switches the manager's current item, reloads its record, redraws the controls through refreshUi
 * and sends the settings back with sendCurrent. Frontend events are queued to the dialog's thread,
 * while drawing runs on the graphics thread. The manager must have its current item set before
 * refreshUi or sendCurrent, as both work on that item's record.
 */
#include "TVCVirtualBackgroundDialog.h"

#include "SliderIgnoreScroll.h"
#include "TVCMotionButtons.h"
#include "TVCComboBox.h"
#include "TVCMotionImageListView.h"
#include "TVCVirtualBackgroundDisplay.h"
#include "TVCVirtualBackgroundForm.h"
#include "TVCVirtualBgManager.h"
#include "frontkit-media.h"
#include "frontkit.h"
#include "log-setup.h"
#include "obs-ext.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <cstring>

namespace {

const char *const kModule = "virtualBackground";

} // namespace

// Use size only when this returns true: an empty path fails before the file is looked at, and a
// file reporting a zero width or height, such as 0 x 720, counts as having no size.
bool TVCVirtualBackgroundDialog::mediaSize(const QString &path, QSize &size)
{
    return !path.isEmpty() && tvc_get_media_size(path, size) && size.width() > 0 && size.height() > 0;
}

// ---- construction

TVCVirtualBackgroundDialog::TVCVirtualBackgroundDialog(const Host &host, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), m_host(host), ui(std::make_unique<TVCVirtualBackgroundForm>())
{
    setObjectName(QStringLiteral("TVCVirtualBackgroundDialog"));
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCVirtualBackgroundDialog"),
                                             QByteArrayLiteral("TVCMotionImageListView"),
                                             QByteArrayLiteral("TVCMotionErrorLayer")});
    dpiHelper.setInitSize(this, QSize(980, 640));
    ui->setupUi(content());
    setCursor(Qt::ArrowCursor);
    // The dialog deletes itself when it is closed, so a plain pointer to it dangles after that; a
    // holder needs a QPointer or must drop its pointer on destruction.
    setAttribute(Qt::WA_DeleteOnClose);
    // Placed once the first show's DPI pass has given the window its size: measured before it,
    // the window ran past the screen's edge.
    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        if (!firstShow)
            return;
        InitGeometry(true, tvc_get_main_view());
        // Queued so that the preview's width is read from the event loop, after this DPI callback
        // has returned, and not in the middle of the geometry change.
        QMetaObject::invokeMethod(
            this, [this]() { updateTipGeometry(ui->preview->width()); }, Qt::QueuedConnection);
    });
    setHasMaxResButton(true);
    setCaptionButtonMargin(9);
    setWindowTitle(tr("virtual.view.title"));
    // Registered with a bare this pointer. The destructor has to remove it with the same function
    // and pointer, or OBS would call into a deleted dialog.
    obs_frontend_add_event_callback(frontendEventCallback, this);
    ui->noSourceLabel->hide();

    connect(ui->videosComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TVCVirtualBackgroundDialog::onSourceComboxIndexChanged);
    connect(ui->blurControlButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onBlurControlButtonClicked);
    connect(ui->minButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onMinButtonClicked);
    connect(ui->maxButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onMaxButtonClicked);
    connect(ui->flipHButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onFlipHoriButtonClicked);
    connect(ui->flipVButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onFlipVertiButtonClicked);
    connect(ui->resetButton, &QPushButton::clicked, this, [this]() {
        tvc_ui_step(false, kModule, "image reset button click", "Click", __FILE__, __LINE__);
        onResetImageData(true);
    });
    connect(ui->saveButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onSaveEditButtonClicked);
    connect(ui->closeEditButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onCloseEditButtonClicked);
    connect(ui->imageEditButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onImageEidtButtonClicked);
    // stateChanged also fires when code sets the box, not just on a click, which is why
    // updateBlurControls blocks the box's signals.
    connect(ui->motionCheckBox, &QCheckBox::stateChanged, this, &TVCVirtualBackgroundDialog::onMotionCheckBoxClicked);
    connect(ui->originalBgButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onOriginBackgroundClicked);
    connect(ui->clearBgButton, &QPushButton::clicked, this, &TVCVirtualBackgroundDialog::onClearBackgroundButtonClicked);
    connect(ui->blurSlider, &QSlider::valueChanged, this, &TVCVirtualBackgroundDialog::onBlurValueChanged);
    connect(ui->blurSpinBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &TVCVirtualBackgroundDialog::onBlurValueChanged);
    connect(ui->zoomSlider, &QSlider::valueChanged, this, &TVCVirtualBackgroundDialog::onZoomSliderValueChanged);
    connect(ui->motionListView, &TVCMotionImageListView::currentResourceChanged, this,
            &TVCVirtualBackgroundDialog::onCurrentMotionListResourceChanged);
    // Handled after the lists' own work; a choice made by then (the same resource again among
    // them) outdates the reply.
    connect(ui->motionListView, &TVCMotionImageListView::setSelectedItemFailed, this, [this](const QString &itemId) {
        // The count is copied at the moment of failure and compared when the queued call runs. If
        // it was 4 here and a camera switch has made it 5, the failure concerns an earlier choice
        // and is ignored.
        const quint64 choice = m_choiceCount;
        QMetaObject::invokeMethod(
            this,
            [this, itemId, choice] {
                if (choice == m_choiceCount)
                    onCurrentResourceFileIsInvaild({itemId});
            },
            Qt::QueuedConnection);
    });
    // The original picture is shown for as long as the mouse button is held on the preview.
    connect(ui->preview, &TVCVirtualBackgroundDisplay::mousePressed, this, [this]() { isEnterTempOriginModel(true); });
    connect(ui->preview, &TVCVirtualBackgroundDisplay::mouseReleased, this, [this]() { isEnterTempOriginModel(false); });

    ui->preview->installEventFilter(this);
    // The display may come into being later than this constructor, and the draw callback can only
    // be added once it exists. The direct connection adds it within the signal itself.
    connect(ui->preview, &TVCQTDisplay::DisplayCreated, this, [this]() { setPreviewDrawEnabled(true); },
            Qt::DirectConnection);
    ui->preview->show();
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // The range goes before the value: a QSlider starts with 0 to 99 and clamps, so a stored blur
    // of 100 would turn into 99. The spin box below has the same default limits.
    ui->blurSlider->setRange(0, 100);
    ui->blurSlider->setPageStep(1);
    ui->blurSlider->setOrientation(Qt::Horizontal);
    ui->blurSlider->setValue(record.blur);
    ui->blurSpinBox->setRange(0, 100);
    ui->blurSpinBox->setValue(ui->blurSlider->value());
    ui->blurSpinBox->setSingleStep(1);
    const bool korean = tvc_is_match_current_language(QLocale::Korean);
    ui->originalBgButton->setProperty("isKo", korean);
    ui->clearBgButton->setProperty("isKo", korean);

    updateSourceList();
    // Needed even though choosing a row refreshes too: without a host updateSourceList returns
    // early and no row is ever chosen, so the controls would stay unset.
    refreshUi();
    connect(ui->preview, &TVCVirtualBackgroundDisplay::beginVBkgDrag, this, &TVCVirtualBackgroundDialog::onBeginVBkgDrag);
    connect(ui->preview, &TVCVirtualBackgroundDisplay::dragVBkgMoving, this,
            &TVCVirtualBackgroundDialog::onDragVBkgMoving);
    TVCVirtualBgManager::instance()->setDialog(this);
}

// The order matters. The draw callback goes first, since the graphics thread uses this object and
// setPreviewDrawEnabled still needs ui. After ui.reset() the pointer is null, which eventFilter
// tests for.
TVCVirtualBackgroundDialog::~TVCVirtualBackgroundDialog()
{
    setPreviewDrawEnabled(false);
    obs_frontend_remove_event_callback(frontendEventCallback, this);
    TVCVirtualBackgroundDisplay::destroyClearBackgroundTexture();
    ui.reset();
    TVCVirtualBgManager::instance()->releaseReferences();
}

OBSSceneItem TVCVirtualBackgroundDialog::currentItem() const
{
    return TVCVirtualBgManager::instance()->currentItem();
}

// Call this after changing the current record: the settings are written to the item first, and the
// preview state is refreshed from there.
void TVCVirtualBackgroundDialog::sendCurrent()
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    manager->updateItemSettings(nullptr, false);
    manager->refreshPreviewState();
}

// ---- the camera list

int TVCVirtualBackgroundDialog::comboIndexOfItem(obs_sceneitem_t *item) const
{
    // A null item has no row, not even the placeholder row that stands in an empty list.
    if (!item)
        return -1;
    for (int row = 0; row < ui->videosComboBox->count(); ++row) {
        if (ui->videosComboBox->itemData(row).value<TVCSceneItemRef>().refersTo(item))
            return row;
    }
    return -1;
}

// Gives null for a row out of range and for the placeholder row, whose empty QVariant cannot
// convert to TVCSceneItemRef. Other rows hold a reference that is resolved anew on each call, so
// test the result.
OBSSceneItem TVCVirtualBackgroundDialog::comboItem(int row) const
{
    if (row < 0 || row >= ui->videosComboBox->count())
        return nullptr;
    const QVariant data = ui->videosComboBox->itemData(row);
    return data.canConvert<TVCSceneItemRef>() ? data.value<TVCSceneItemRef>().resolve() : OBSSceneItem();
}

// Being in the combo is not enough: a row can be hidden in the popup's view. If that view is not a
// QListView, no row counts as hidden.
bool TVCVirtualBackgroundDialog::isItemShownInCombo(obs_sceneitem_t *item) const
{
    const int row = comboIndexOfItem(item);
    auto *view = qobject_cast<QListView *>(ui->videosComboBox->view());
    return row >= 0 && !(view && view->isRowHidden(row));
}

// Skips hidden rows and rows without an item, so the placeholder is never returned; -1 means there
// is nothing to choose.
int TVCVirtualBackgroundDialog::firstShownComboRow() const
{
    auto *view = qobject_cast<QListView *>(ui->videosComboBox->view());
    for (int row = 0; row < ui->videosComboBox->count(); ++row) {
        if (!(view && view->isRowHidden(row)) && comboItem(row))
            return row;
    }
    return -1;
}

void TVCVirtualBackgroundDialog::updateSourceList()
{
    // The temporary view of the original is ended before anything else, and also without a host,
    // because the rebuild may change the camera it belongs to.
    isEnterTempOriginModel(false);
    if (!m_host)
        return;
    DShowSourceVecType list;
    for (const auto &entry : m_host.cameraList()) {
        if (TVCVirtualBgManager::isSourceAvailable(entry.second))
            list.push_back(entry);
    }
    fillSourceCombo(list);
}

void TVCVirtualBackgroundDialog::fillSourceCombo(const DShowSourceVecType &list)
{
    TVCComboBox *combo = ui->videosComboBox;
    // clear() and the first addItem() both change the current index. Unblocked, they would run
    // onSourceComboxIndexChanged on a half-filled list and switch the manager's current item.
    combo->blockSignals(true);
    combo->clear();
    TVCVirtualBgManager::CameraList cameras;
    for (const auto &entry : list)
        cameras.append(entry);
    // The manager learns the cameras before a row is chosen, because that choice reads and reloads
    // its records.
    TVCVirtualBgManager::instance()->syncItems(cameras);
    for (const auto &entry : list) {
        if (TVCVirtualBgManager::isSourceAvailable(entry.second))
            combo->addItem(entry.first, QVariant::fromValue(TVCSceneItemRef(entry.second)));
    }
    if (combo->count() == 0) {
        // The placeholder row carries an empty QVariant, so comboItem gives null for it and the
        // combo box ends up disabled.
        const QString text = tr("main.beauty.face.nosource");
        combo->addItem(text.isEmpty() ? QStringLiteral("main.beauty.face.nosource") : text, QVariant());
    }
    combo->blockSignals(false);
    // The index change made by addItem was swallowed by the block, so the choice has to be made
    // explicitly here.
    selectMainWindowSource();
    updatePreviewSource();
}

void TVCVirtualBackgroundDialog::selectMainWindowSource()
{
    // Order of preference: the main window's selected camera, then its first camera, then row 0.
    // Each host function may be unset and is tested before the call, as calling an empty
    // std::function throws.
    OBSSceneItem item;
    if (m_host) {
        item = m_host.selectedCamera ? m_host.selectedCamera() : OBSSceneItem();
        if (!item && m_host.firstCamera)
            item = m_host.firstCamera();
    }
    // An item the list does not hold would rebuild the list again and again: row 0 instead.
    if (comboIndexOfItem(item) >= 0 && selectSourceItem(item))
        return;
    // After a refill the index is already 0, and setCurrentIndex(0) would emit nothing. Blocking
    // the signal and calling the slot by hand makes it run exactly once in either case.
    ui->videosComboBox->blockSignals(true);
    ui->videosComboBox->setCurrentIndex(0);
    ui->videosComboBox->blockSignals(false);
    onSourceComboxIndexChanged(0);
}

bool TVCVirtualBackgroundDialog::selectSourceItem(obs_sceneitem_t *item)
{
    const int index = comboIndexOfItem(item);
    // An item the list does not hold triggers a rebuild, which makes its own choice, so false
    // means that this item was not selected here. A null item returns false without a rebuild.
    if (index == -1) {
        if (item)
            updateSourceList();
        return false;
    }
    // While this is up, the slot does not emit currentSourceChanged: the choice comes from code
    // and is not echoed to the main window as the user's.
    m_selectingGuard = true;
    const int before = ui->videosComboBox->currentIndex();
    ui->videosComboBox->setCurrentIndex(index);
    // Qt emits currentIndexChanged only on a real change. Going from row 0 to 2 runs the slot
    // through the signal; choosing row 2 while it is current needs this direct call.
    if (before == index)
        onSourceComboxIndexChanged(index);
    m_selectingGuard = false;
    return true;
}

void TVCVirtualBackgroundDialog::onSourceComboxIndexChanged(int index)
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    const QByteArray name = ui->videosComboBox->currentText().toUtf8();
    tvc_info_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::onSourceComboxIndexChanged name:%s",
                  name.constData());
    const OBSSceneItem item = comboItem(ui->videosComboBox->currentIndex());
    const bool noItem = !item || index == -1;
    // Taken before switchCurrentItem replaces it; the comparison below needs the old item to tell
    // a real switch from a reload of the same camera.
    const OBSSceneItem previous = manager->currentItem();

    switchCurrentItem(item);
    manager->reloadItemData(item);
    if (item.Get() != previous.Get())
        manager->leaveNotSavedImageEditMode(item);

    if (!noItem) {
        // The main window is told only of a choice made in this combo box, and only if that camera
        // is not already its sole selected item; otherwise the two would keep answering each
        // other.
        if (m_host && !m_selectingGuard && !(m_host.isOnlySelectedItem && m_host.isOnlySelectedItem(item)))
            emit currentSourceChanged(ui->videosComboBox->currentText(), item);
        // switchCurrentItem has emptied the preview, even for an unchanged camera, so the source
        // must be set again.
        updatePreviewSource();
    }
    ui->videosComboBox->setEnabled(!noItem);
    refreshUi();
    hideChromaKeyTip();

    // Fetched after the switch, so this is the new camera's record. The flag in it limits the tip
    // to one showing per record, however often the camera is chosen again.
    VirtualBgData &record = manager->itemData(nullptr);
    if (!record.chromaKeyTipShown && obs_source_filter_valid(manager->currentSource(), "chroma_key_filter")) {
        record.chromaKeyTipShown = true;
        showChromaKeyTip();
    }
    sendCurrent();

    // Done for the first selection only: the flag falls even if the record holds no resource, so
    // later camera switches leave the list's selection to refreshUi.
    if (m_selectResourcePending) {
        m_selectResourcePending = false;
        if (record.selectType == 3)
            ui->motionListView->setSelectedItem(record.motionItemId);
    }
}

void TVCVirtualBackgroundDialog::switchCurrentItem(obs_sceneitem_t *item)
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    // Counted even when the same camera is chosen again, so that failure replies queued before
    // this point are dropped.
    ++m_choiceCount;
    clearPreviewSource();
    // Choosing the same camera again keeps image edit mode open; another camera or none ends it.
    // This runs while the old item is still current, since it is that item's edit that ends.
    if (!item || item != manager->currentItem().Get())
        manager->leaveImageEditMode(false);
    // The current item is always emptied first, so a null argument simply leaves the manager
    // without one.
    manager->setCurrentItem(nullptr);
    if (item)
        manager->setCurrentItem(item);
}

void TVCVirtualBackgroundDialog::updatePreviewSource()
{
    // With no source the preview is left as it is; emptying it is the job of clearPreviewSource.
    OBSSource source = TVCVirtualBgManager::instance()->currentSource();
    if (!source)
        return;
    ui->preview->UpdateSourceState(source);
    ui->preview->SetShownSource(source);
}

void TVCVirtualBackgroundDialog::clearPreviewSource()
{
    ui->preview->UpdateSourceState(nullptr);
    ui->preview->SetShownSource(nullptr);
}

// ---- showing the current record

void TVCVirtualBackgroundDialog::refreshUi()
{
    // Writes to the record as well as to the controls: it fills in the resource's size and zoom
    // limits, and may correct the zoom and the background type. The item must therefore be current
    // and its record loaded before the call.
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    VirtualBgData &record = manager->itemData(nullptr);
    const bool hasItem = !manager->isCurrentItemEmpty();

    ui->noSourceLabel->show();
    if (hasItem) {
        QMetaObject::invokeMethod(
            this, [this]() { ui->bgStackedWidget->setCurrentWidget(ui->showDisplayPage); }, Qt::QueuedConnection);
    } else {
        ui->bgStackedWidget->setCurrentWidget(ui->noSourcePage);
    }
    ui->motionListView->setSelectionEnabled(hasItem);

    // Up while the controls are filled from the record, because setValue emits valueChanged just
    // as a user's move does. The update calls below have to stay inside this span.
    m_updating = true;
    // The file is measured once and the size kept in the record. A failed measurement leaves the
    // flag down, so the next refresh tries again.
    if (!record.hasResourceSize) {
        const QString probe = record.motion ? record.path : record.stopMotionPath;
        QSize size;
        if (!probe.isEmpty() && mediaSize(probe, size)) {
            record.hasResourceSize = true;
            record.resourceWidth = size.width();
            record.resourceHeight = size.height();
        }
    }
    if (record.hasResourceSize) {
        const double scale = TVCVirtualBgManager::calculateCoverRect(
                                 QRectF(0, 0, record.resourceWidth, record.resourceHeight),
                                 QRectF(0, 0, record.sourceWidth, record.sourceHeight))
                                 .second;
        // The slider counts in thousandths of the zoom. A cover scale of 0.5 allows zooms from 0.5
        // to 1.5, a slider range of 500 to 1500.
        record.minZoom = scale;
        record.maxZoom = 3 * scale;
        setZoomSliderRange(zoomToSliderValue(record.minZoom), zoomToSliderValue(record.maxZoom));
        // Compared in slider units, with the same rounding as the limits. In a range of 500 to
        // 1500 a stored zoom of 2.0 gives 2000 and falls back to the minimum, 0.5.
        const int value = zoomToSliderValue(record.zoom);
        if (value < ui->zoomSlider->minimum() || value > ui->zoomSlider->maximum())
            record.zoom = record.minZoom;
        ui->zoomSlider->setValue(zoomToSliderValue(record.zoom));
        ui->zoomSlider->setEnabled(true);
    } else {
        // Without a size no placement can be worked out, so the source rectangle is emptied and
        // zooming is turned off.
        record.srcRect = QRectF(0, 0, 0, 0);
        ui->zoomSlider->setEnabled(false);
    }
    tvc_flush_style(ui->zoomSlider, "handle", ui->zoomSlider->isEnabled());
    updateActionPage();
    updateBlurControls();
    updateFlipButtons();
    updateBackgroundButtons(false, false);
    m_updating = false;
}

void TVCVirtualBackgroundDialog::updateActionPage()
{
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    ui->actionStackedWidget->setCurrentWidget(record.imageEditMode ? ui->editPage : ui->blurPage);
}

void TVCVirtualBackgroundDialog::updateBlurControls()
{
    // Blur applies to the origin background (1) and to a resource (3). For the removed background
    // (2) the slider shows 0, while record.blur is not written here, so the stored strength can
    // come back with another type.
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    const bool blurOn = record.selectType == 1 || record.selectType == 3;
    ui->blurSlider->setValue(blurOn ? record.blur : 0);
    ui->blurSlider->setEnabled(blurOn);
    tvc_flush_style(ui->blurSlider, "handle", blurOn);
    ui->blurSpinBox->setEnabled(blurOn);
    ui->blurControlButton->setEnabled(blurOn);
    tvc_flush_style(ui->blurControlButton, "isNormalModel", record.blur > 0 && blurOn);
    ui->imageEditButton->setEnabled(record.selectType == 3);
    ui->motionCheckBox->setEnabled(record.selectType == 3 && record.bgType == 1 && record.isTalvoResource);
    // setChecked would otherwise emit stateChanged and run onMotionCheckBoxClicked as though the
    // user had clicked.
    const QSignalBlocker blocker(ui->motionCheckBox);
    ui->motionCheckBox->setChecked(record.motionChecked);
}

void TVCVirtualBackgroundDialog::updateFlipButtons()
{
    const VirtualBgData &record = TVCVirtualBgManager::instance()->itemData(nullptr);
    // Changing a property does not make Qt apply the style sheet again, hence the flush of the
    // whole edit page after both are set.
    ui->flipHButton->setProperty("isNormalModel", record.horizontalFlip);
    ui->flipVButton->setProperty("isNormalModel", record.verticalFlip);
    tvc_flush_style_recursive(ui->editPage, -1);
}

void TVCVirtualBackgroundDialog::updateBackgroundButtons(bool fromList, bool secondPass)
{
    // fromList means the choice came from the motion lists, which then need no selecting.
    // secondPass limits the repeat to one: type 3 without an id becomes type 1, is sent, and the
    // second pass marks the origin button and empties the resource fields.
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    VirtualBgData &record = manager->itemData(nullptr);
    ui->originalBgButton->borderLabel()->setProperty("isNormalModel", record.selectType == 1);
    ui->clearBgButton->borderLabel()->setProperty("isNormalModel", record.selectType == 2);
    tvc_flush_style_recursive(ui->originalBgButton, -1);
    tvc_flush_style_recursive(ui->clearBgButton, -1);
    const bool hasItem = !manager->isCurrentItemEmpty();
    ui->originalBgButton->setEnabled(hasItem);
    ui->clearBgButton->setEnabled(hasItem);

    if (record.selectType == 3 && !record.motionItemId.isEmpty()) {
        if (!fromList)
            ui->motionListView->selectInLists(record.motionItemId);
        return;
    }
    if (record.selectType == 3) {
        // A resource without its id cannot be shown in the lists: the origin background.
        record.selectType = 1;
        sendCurrent();
        ui->motionListView->clearSelection();
        if (!secondPass)
            updateBackgroundButtons(fromList, true);
        return;
    }
    // For the origin or removed background the record must not keep an earlier resource's id or
    // paths, or a later refresh could measure or select a picture no longer in use.
    record.motionItemId.clear();
    record.path.clear();
    record.stopMotionPath.clear();
    record.thumbnailPath.clear();
    record.foregroundPath.clear();
    record.foregroundStaticPath.clear();
    ui->motionListView->clearSelection();
}

// ---- the rest of the program

void TVCVirtualBackgroundDialog::frontendEventCallback(enum obs_frontend_event event, void *data)
{
    // Both handlers are invoked by name, so they must remain slots with these exact names. Queuing
    // lets OBS finish its event first, and calls still pending when the dialog is deleted are
    // discarded.
    auto *dialog = static_cast<TVCVirtualBackgroundDialog *>(data);
    switch (event) {
    case OBS_FRONTEND_EVENT_SCENE_DUPLICATED:
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
        QMetaObject::invokeMethod(dialog, "onSceneChanged", Qt::QueuedConnection);
        break;
    case OBS_FRONTEND_EVENT_SCENE_LIST_CHANGED:
        QMetaObject::invokeMethod(dialog, "onSourceRenamed", Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void TVCVirtualBackgroundDialog::onSceneChanged()
{
    tvc_debug_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::onSceneChanged");
    // The current item may belong to the scene being left, so it is given up, along with its
    // preview and edit mode, before the new scene's cameras are read.
    switchCurrentItem(nullptr);
    updateSourceList();
}

void TVCVirtualBackgroundDialog::onSourceRenamed()
{
    tvc_debug_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::onSourceRenamed");
    // Unlike a scene change, this does not drop the current item first. The rebuild renews the
    // names shown, then chooses again by the main window's selection.
    updateSourceList();
}

void TVCVirtualBackgroundDialog::updateCurrentSource(const QString &, OBSSceneItem item)
{
    // Stops at a camera that is already current, which also ends the round trip when the main
    // window reports back a choice made here.
    if (!item || item.Get() == TVCVirtualBgManager::instance()->currentItem().Get())
        return;
    isEnterTempOriginModel(false);
    const bool shown = isItemShownInCombo(item);
    if (TVCVirtualBgManager::isSourceAvailable(item)) {
        if (shown && selectSourceItem(item))
            return;
        const int row = firstShownComboRow();
        if (row >= 0) {
            selectSourceItem(comboItem(row));
            return;
        }
        updateSourceList();
    } else if (shown) {
        // The camera is still listed but no longer available; the rebuild filters it out and
        // chooses another row.
        updateSourceList();
    }
}

void TVCVirtualBackgroundDialog::setSourceVisible(const QString &, OBSSceneItem item, bool)
{
    // The visibility argument is not used: the rebuild asks the host and the availability test for
    // the present state. Only dshow_input items can alter the list, so other sources are passed
    // over.
    isEnterTempOriginModel(false);
    const char *id = item ? obs_source_get_id(obs_sceneitem_get_source(item)) : nullptr;
    if (!m_host || (id && std::strcmp(id, "dshow_input") == 0))
        updateSourceList();
}

void TVCVirtualBackgroundDialog::vrReloadCurrentData(obs_source_t *source)
{
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    // Other cameras are ignored, as their records are reloaded when they are chosen in the combo
    // box.
    if (!source || source != manager->currentSource().Get())
        return;
    tvc_debug_args(false, kModule, __FILE__, __LINE__, "TVCVirtualBackgroundDialog::vrReloadCurrentData");
    manager->reloadItemData(manager->currentItem());
    refreshUi();
}

void TVCVirtualBackgroundDialog::setPreviewDrawEnabled(bool enable)
{
    // Without a display there is nothing to attach to yet; the DisplayCreated connection repeats
    // the call with true later. Removal matches both function and data pointer, so both calls must
    // pass the same pair.
    ui->preview->CreateDisplay();
    obs_display_t *display = ui->preview->GetDisplay();
    if (!display)
        return;
    // Removed first, so the callback is never on the display twice.
    obs_display_remove_draw_callback(display, drawPreview, this);
    if (enable)
        obs_display_add_draw_callback(display, drawPreview, this);
}

void TVCVirtualBackgroundDialog::drawPreview(void *data, uint32_t cx, uint32_t cy)
{
    // Called for each frame, so an unchanged rectangle posts no event. m_drawnRect is touched only
    // here and m_previewRect only on the dialog's thread, which is why neither needs a lock.
    auto *dialog = static_cast<TVCVirtualBackgroundDialog *>(data);
    const QRect rect = TVCVirtualBackgroundDisplay::drawPreview(cx, cy);
    // Graphics thread: the rectangle reaches the dialog on its own thread. The callback is
    // removed in the destructor before the dialog goes, and queued calls to it die with it.
    if (rect == dialog->m_drawnRect)
        return;
    dialog->m_drawnRect = rect;
    QMetaObject::invokeMethod(dialog, [dialog, rect]() { dialog->m_previewRect = rect; }, Qt::QueuedConnection);
}

// ---- window events

void TVCVirtualBackgroundDialog::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    // Tested on its own because a host may leave this function unset.
    if (m_host.setSidebarShowMode)
        m_host.setSidebarShowMode(true);
    emit virtualViewVisibleChanged(true);
}

void TVCVirtualBackgroundDialog::hideEvent(QHideEvent *event)
{
    if (m_host.setSidebarShowMode)
        m_host.setSidebarShowMode(false);
    handleHide();
    TVCDialogView::hideEvent(event);
}

void TVCVirtualBackgroundDialog::handleHide()
{
    // clearItems comes last: leaving edit mode, ending the temporary view and emptying the preview
    // all concern the current item, which must still be there.
    emit virtualViewVisibleChanged(false);
    TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
    manager->leaveImageEditMode(false);
    isEnterTempOriginModel(false);
    clearPreviewSource();
    manager->clearItems();
}

void TVCVirtualBackgroundDialog::moveEvent(QMoveEvent *event)
{
    TVCDialogView::moveEvent(event);
    // The tip has to follow the window by hand. A move brings no new width, so 0 is passed; only a
    // resize of the preview supplies one.
    updateTipGeometry(0);
}

bool TVCVirtualBackgroundDialog::eventFilter(QObject *watched, QEvent *event)
{
    // ui is null once the destructor has reset it, and events can still arrive then. On a resize
    // the width comes from the event, and the event is always passed on, so the preview handles it
    // as usual.
    if (ui && watched == ui->preview) {
        if (event->type() == QEvent::Resize)
            updateTipGeometry(static_cast<QResizeEvent *>(event)->size().width());
        else if (event->type() == QEvent::Move)
            updateTipGeometry(0);
    }
    return TVCDialogView::eventFilter(watched, event);
}
