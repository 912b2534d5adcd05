/*
 * Keeps a working record for each listed camera item and carries changes to the camera source. A
 * record is read from the source's private settings by readSourceData, changed in place through
 * the reference itemData gives, and sent back whole by sendSegmentation. The edit backup and the
 * resolution baseline hold copies of a record, so that its placement can come back after a dropped
 * edit or a change of camera size. The resource functions write to the sources' settings directly,
 * so a working record shows their change only after a reload. Records belong to the user-interface
 * thread and have no lock; the draw callback sees only the copy that refreshPreviewState publishes
 * under m_previewLock.
 */
#include "TVCVirtualBgManager.h"

#include "TVCMainWindow.h"
#include "frontkit-properties.h"
#include "invoke-if-present.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "obs-ext-properties.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include <cstring>
#include <vector>

namespace {

const char *kModule = "virtualBackground";
const char *kCameraId = "dshow_input";
const char *kTemplateId = "talvo_background_template_source";

QString stringOf(obs_data_t *settings, const char *key)
{
    return QString::fromUtf8(obs_data_get_string(settings, key));
}

// All input sources, in libobs's order, each held; f returns false to stop. The list is taken
// first, so that f may update the sources outside libobs's enumeration lock.
template<typename F> void forEachSource(F &&f)
{
    std::vector<OBSSource> sources;
    obs_enum_sources(
        [](void *data, obs_source_t *source) {
            static_cast<std::vector<OBSSource> *>(data)->emplace_back(source);
            return true;
        },
        &sources);
    for (const OBSSource &source : sources)
        if (!f(source.Get()))
            return;
}

} // namespace

// ---- the record

void VirtualBgData::resetPlacement()
{
    horizontalFlip = false;
    verticalFlip = false;
    // Needs resourceWidth, resourceHeight, sourceWidth and sourceHeight filled in first. A
    // 1920x1080 picture on a 640x480 camera gives a scale of 0.444, so minZoom and zoom become
    // 0.444 and maxZoom 1.333. If a size is still 0, the zooms become 0 and srcRect is the whole
    // picture.
    const auto cover = TVCVirtualBgManager::calculateCoverRect(QRectF(0, 0, resourceWidth, resourceHeight),
                                                               QRectF(0, 0, sourceWidth, sourceHeight));
    minZoom = cover.second;
    zoom = cover.second;
    maxZoom = 3 * cover.second;
    srcRect = cover.first;
    dstRect = QRectF(0, 0, 1, 1);
}

void VirtualBgData::copyPlacementTo(VirtualBgData &other) const
{
    // Leaves the resource, its paths, the blur and the sizes of the other record alone, so a
    // placement can be put back without undoing any other setting.
    other.horizontalFlip = horizontalFlip;
    other.verticalFlip = verticalFlip;
    other.minZoom = minZoom;
    other.maxZoom = maxZoom;
    other.zoom = zoom;
    other.srcRect = srcRect;
    other.dstRect = dstRect;
}

// ---- access and list

TVCVirtualBgManager *TVCVirtualBgManager::instance()
{
    static TVCVirtualBgManager manager;
    return &manager;
}

OBSSceneItem TVCVirtualBgManager::currentItem() const
{
    return m_current.resolve();
}

OBSSource TVCVirtualBgManager::currentSource() const
{
    const OBSSceneItem item = currentItem();
    // The scene item only lends its source; wrapping it in OBSSource takes a reference, so the
    // result stays valid after the local item is let go.
    return item ? OBSSource(obs_sceneitem_get_source(item)) : OBSSource();
}

bool TVCVirtualBgManager::isCurrentItemEmpty() const
{
    // Tells only whether a reference was set. The item behind it may be gone already, in which
    // case currentItem gives null while this is still false; leaveImageEditMode therefore checks
    // both.
    return m_current.isNull();
}

void TVCVirtualBgManager::setCurrentItem(obs_sceneitem_t *item)
{
    m_current = TVCSceneItemRef(item);
    refreshPreviewState();
}

int TVCVirtualBgManager::indexOf(obs_sceneitem_t *item) const
{
    for (int i = 0; item && i < m_items.size(); ++i)
        if (m_items[i].item.refersTo(item))
            return i;
    return -1;
}

VirtualBgData &TVCVirtualBgManager::itemData(obs_sceneitem_t *item)
{
    bool found = false;
    return itemData(item, found);
}

VirtualBgData &TVCVirtualBgManager::itemData(obs_sceneitem_t *item, bool &found)
{
    // The reference returned points into m_items, so it must not be kept across syncItems,
    // clearItems or releaseReferences. The spare record is one shared object that keeps what was
    // last written to it; a caller that must not write there uses the overload with found.
    const OBSSceneItem current = item ? OBSSceneItem(item) : currentItem();
    const int index = indexOf(current);
    found = index >= 0;
    return found ? m_items[index].data : m_spareRecord;
}

bool TVCVirtualBgManager::containsItem(obs_sceneitem_t *item) const
{
    return indexOf(item) >= 0;
}

VirtualBgData TVCVirtualBgManager::readSourceData(obs_source_t *source)
{
    // tempOrigin, minZoom and maxZoom have no stored key, so a freshly read record has them at
    // false, 0 and 0. The zoom limits come back only through resetPlacement or copyPlacementTo.
    VirtualBgData record;
    if (!source)
        return record;
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    record.imageEditMode = obs_data_get_bool(settings, "ui_is_image_edit_mode");
    record.resourceWidth = int(obs_data_get_int(settings, "_resrc_width"));
    record.resourceHeight = int(obs_data_get_int(settings, "_resrc_height"));
    record.blur = int(obs_data_get_int(settings, "blur"));
    record.zoom = obs_data_get_double(settings, "_zoom_value");
    // The stored rectangle counts as present if either its width or its height was ever written;
    // the fallback is the record's default of (0, 0, 1, 1).
    const auto rect = [&](const char *x, const char *y, const char *cx, const char *cy, const QRectF &fallback) {
        // A record stored before any placement keeps the whole picture.
        if (!obs_data_has_user_value(settings, cx) && !obs_data_has_user_value(settings, cy))
            return fallback;
        return QRectF(obs_data_get_double(settings, x), obs_data_get_double(settings, y),
                      obs_data_get_double(settings, cx), obs_data_get_double(settings, cy));
    };
    record.srcRect = rect("src_rect_x", "src_rect_y", "src_rect_cx", "src_rect_cy", record.srcRect);
    record.dstRect = rect("dst_rect_x", "dst_rect_y", "dst_rect_cx", "dst_rect_cy", record.dstRect);
    record.path = stringOf(settings, "path");
    record.stopMotionPath = stringOf(settings, "stop_motion_file_path");
    record.thumbnailPath = stringOf(settings, "thumbnail_file_path");
    record.foregroundPath = stringOf(settings, "foreground_path");
    record.foregroundStaticPath = stringOf(settings, "foreground_static_path");
    // A missing key would read as false, so its presence is tested first to let motion default to
    // true.
    record.motion = obs_data_has_user_value(settings, "motion") ? obs_data_get_bool(settings, "motion") : true;
    record.motionChecked = obs_data_get_bool(settings, "ui_motion_checked");
    record.horizontalFlip = obs_data_get_bool(settings, "horizontal_flip");
    record.verticalFlip = obs_data_get_bool(settings, "vertical_flip");
    record.selectType = int(obs_data_get_int(settings, "background_select_type"));
    record.motionItemId = stringOf(settings, "ui_motion_id");
    record.isTalvoResource = obs_data_get_bool(settings, "ui_is_talvo_resource");
    record.chromaKeyTipShown = obs_data_get_bool(settings, "ui_have_shown_chromakey_tip");
    // A missing key reads as an empty string, never null, so strcmp can take it; anything but
    // "video" counts as 2, an image.
    record.bgType = std::strcmp(obs_data_get_string(settings, "bg_type"), "video") == 0 ? 1 : 2;
    record.hasResourceSize = record.resourceWidth >= 1 && record.resourceHeight >= 1;
    // The camera size is not a stored setting: it is what the source reports at this moment, and
    // can be 0 while the source has no picture.
    record.sourceWidth = int(obs_source_get_width(source));
    record.sourceHeight = int(obs_source_get_height(source));
    return record;
}

VirtualBgData TVCVirtualBgManager::readItemData(obs_sceneitem_t *item)
{
    return item ? readSourceData(obs_sceneitem_get_source(item)) : VirtualBgData();
}

void TVCVirtualBgManager::reloadItemData(obs_sceneitem_t *item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;
    // Replaces the whole record, so changes that were not sent to the source are lost. Send first,
    // then reload, as the functions that leave edit mode do.
    m_items[index].data = readItemData(item);
    refreshPreviewState();
}

void TVCVirtualBgManager::syncItems(const CameraList &list)
{
    // Items that already have an entry keep their record as it is, including changes not yet sent;
    // only new ones are read from their source.
    for (const auto &camera : list) {
        if (camera.second && indexOf(camera.second) < 0)
            m_items.append({TVCSceneItemRef(camera.second), readItemData(camera.second)});
    }
    // Runs from the end so that removing entry i does not shift the entries still to be checked.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        bool listed = false;
        for (const auto &camera : list)
            listed = listed || m_items[i].item.refersTo(camera.second);
        if (!listed)
            m_items.remove(i);
    }
    refreshPreviewState();
}

void TVCVirtualBgManager::clearItems()
{
    m_items.clear();
    refreshPreviewState();
}

void TVCVirtualBgManager::releaseReferences()
{
    m_items.clear();
    m_editBackupItem = TVCSceneItemRef();
    m_editBackupData = VirtualBgData();
    m_current = TVCSceneItemRef();
    // Comes last on purpose: with m_current cleared it finds no source and publishes an empty
    // state, which also drops the preview's weak reference. The baseline needs no release because
    // it keeps only an address.
    refreshPreviewState();
}

bool TVCVirtualBgManager::isSourceAvailable(obs_sceneitem_t *item)
{
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    return source && obs_source_get_capture_valid(source, nullptr) && obs_source_get_image_status(source)
           && obs_sceneitem_visible(item);
}

// ---- the command

void TVCVirtualBgManager::sendSegmentation(obs_source_t *source, const VirtualBgData &record)
{
    if (!source)
        return;
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    // With tempOrigin the camera shows its origin background: type 1 and blur 0 are written in
    // place of the record's own values. The record itself is not changed, but a later
    // readSourceData returns 1 and 0, so until a send without tempOrigin the real choice lives
    // only in the working record.
    const bool temp = record.tempOrigin;
    const auto stored = [&record](const QString &path) {
        return (record.isTalvoResource ? tvc_get_relative_config_path(path) : path).toUtf8();
    };
    // The value sent is worked out here, not taken from record.motion. For a Talvo resource the
    // check box decides, and checked means still: motionChecked true sends false. For other
    // resources a video moves and an image does not, whatever the check box says. Types other than
    // 3 send false.
    bool motion = false;
    if (record.selectType == 3)
        motion = record.isTalvoResource ? !record.motionChecked : record.bgType == 1;

    obs_data_set_bool(settings, "ui_is_image_edit_mode", record.imageEditMode);
    obs_data_set_int(settings, "_resrc_width", record.resourceWidth);
    obs_data_set_int(settings, "_resrc_height", record.resourceHeight);
    obs_data_set_string(settings, "method", "segmentation");
    obs_data_set_double(settings, "_zoom_value", record.zoom);
    obs_data_set_double(settings, "src_rect_x", record.srcRect.x());
    obs_data_set_double(settings, "src_rect_y", record.srcRect.y());
    obs_data_set_double(settings, "src_rect_cx", record.srcRect.width());
    obs_data_set_double(settings, "src_rect_cy", record.srcRect.height());
    obs_data_set_double(settings, "dst_rect_x", record.dstRect.x());
    obs_data_set_double(settings, "dst_rect_y", record.dstRect.y());
    obs_data_set_double(settings, "dst_rect_cx", record.dstRect.width());
    obs_data_set_double(settings, "dst_rect_cy", record.dstRect.height());
    obs_data_set_string(settings, "bg_type", record.bgType == 1 ? "video" : "image");
    obs_data_set_bool(settings, "motion", motion);
    obs_data_set_bool(settings, "ui_is_talvo_resource", record.isTalvoResource);
    obs_data_set_bool(settings, "ui_motion_checked", record.motionChecked);
    obs_data_set_bool(settings, "horizontal_flip", record.horizontalFlip);
    obs_data_set_bool(settings, "vertical_flip", record.verticalFlip);
    obs_data_set_int(settings, "background_select_type", temp ? 1 : record.selectType);
    // Blur applies to the origin background and to a resource, not to a removed one. With type 2
    // and blur 40 the switch is off, but 40 is still stored below, so the amount is there again
    // when another type is chosen.
    obs_data_set_bool(settings, "blur_enable",
                      !temp && (record.selectType == 1 || record.selectType == 3) && record.blur > 0);
    obs_data_set_int(settings, "blur", temp ? 0 : record.blur);
    obs_data_set_string(settings, "ui_motion_id", record.motionItemId.toUtf8().constData());
    // The byte array made by stored lives until the end of the full statement, so constData stays
    // valid during the call; keeping that pointer in a variable for later would leave it dangling.
    obs_data_set_string(settings, "path", stored(record.path).constData());
    obs_data_set_string(settings, "stop_motion_file_path", stored(record.stopMotionPath).constData());
    obs_data_set_string(settings, "thumbnail_file_path", stored(record.thumbnailPath).constData());
    obs_data_set_string(settings, "foreground_path", stored(record.foregroundPath).constData());
    obs_data_set_string(settings, "foreground_static_path", stored(record.foregroundStaticPath).constData());
    obs_data_set_int(settings, "is_temp_origin", temp ? 1 : 0);
    obs_data_set_bool(settings, "ui_have_shown_chromakey_tip", record.chromaKeyTipShown);
    // The keys above are written into the source's own private settings object; this call is what
    // tells the source to act on them.
    obs_source_private_update(source, settings);
}

void TVCVirtualBgManager::updateItemSettings(obs_sceneitem_t *item, bool useGiven, const VirtualBgData &record)
{
    const OBSSceneItem target = item ? OBSSceneItem(item) : currentItem();
    if (!target)
        return;
    // A given record is sent without being stored in the item's entry, so the two differ until
    // reloadItemData runs. Without one, the item's entry is sent, or the spare record if it has
    // none.
    sendSegmentation(obs_sceneitem_get_source(target), useGiven ? record : itemData(target));
    refreshPreviewState();
}

// ---- placement

std::pair<QRectF, double> TVCVirtualBgManager::calculateCoverRect(const QRectF &imageRect, const QRectF &targetRect)
{
    const double iw = imageRect.width(), ih = imageRect.height();
    const double tw = targetRect.width(), th = targetRect.height();
    // Keeps the divisions below away from zero; callers recognise the empty case by the scale of
    // 0.
    if (iw <= 0 || ih <= 0 || tw <= 0 || th <= 0)
        return {QRectF(0, 0, 1, 1), 0.0};
    // The image is wider in shape than the target, so heights are matched and the sides cut. For
    // 1920x1080 on 640x480 the scaled width is 853.3, the rectangle is (0.125, 0, 0.75, 1) and the
    // scale is 0.444.
    if (iw / ih > tw / th) {
        const double w = iw * th / ih;
        return {QRectF((w - tw) * 0.5 / w, 0, tw / w, 1), w / iw};
    }
    // The image is taller in shape or equal, so widths are matched and top and bottom cut. For
    // 1000x1000 on 1600x900 the scaled height is 1600, the rectangle is (0, 0.219, 1, 0.5625) and
    // the scale is 1.6. Equal shapes give the whole image.
    const double h = ih * tw / iw;
    return {QRectF(0, (h - th) * 0.5 / h, 1, th / h), h / ih};
}

void TVCVirtualBgManager::resetImageData(obs_sceneitem_t *item, bool send)
{
    itemData(item).resetPlacement();
    if (send)
        updateItemSettings(nullptr, false);
}

// ---- image edit backup

void TVCVirtualBgManager::enterImageEditMode()
{
    const OBSSceneItem current = currentItem();
    if (!current)
        return;
    // Stores a copy, so later edits of the working record leave it alone. It does not set
    // imageEditMode; that flag is the caller's to set, and leaveImageEditMode looks at it.
    m_editBackupItem = TVCSceneItemRef(current);
    m_editBackupData = itemData(current);
}

void TVCVirtualBgManager::leaveImageEditMode(bool willSave)
{
    if (willSave) {
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "TVCVirtualBgManager::leaveImageEditMode  willSave:%s",
                 "true");
        m_editBackupItem = TVCSceneItemRef();
        m_editBackupData = VirtualBgData();
        // A copy is passed because updateResolutionDataWhenApplyImageEdit writes the baseline
        // sizes into the record it is given, and the working record should not take them.
        VirtualBgData copy = itemData(nullptr);
        updateResolutionDataWhenApplyImageEdit(currentSource(), copy);
        VirtualBgData &record = itemData(nullptr);
        // The settings are sent only if the flag was on, which also stores that the edit is over.
        if (record.imageEditMode) {
            record.imageEditMode = false;
            updateItemSettings(nullptr, false);
        }
        return;
    }
    const OBSSceneItem backupItem = m_editBackupItem.resolve();
    // Restoring needs a current item that still exists and a backup whose item still exists;
    // otherwise nothing is sent and the backup stays.
    if (isCurrentItemEmpty() || !currentItem() || !backupItem)
        return;
    bool found = false;
    const VirtualBgData &record = itemData(nullptr, found);
    // A record that is found and not in edit mode has nothing to undo. A current item without an
    // entry does not stop the restore.
    if (!record.imageEditMode && found)
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "TVCVirtualBgManager::leaveImageEditMode  willSave:%s", "false");
    // Copied out before the members are cleared, as the clearing would wipe the values about to be
    // restored.
    VirtualBgData copy = m_editBackupData;
    m_editBackupItem = TVCSceneItemRef();
    m_editBackupData = VirtualBgData();
    copy.imageEditMode = false;
    // The order matters: the backup goes to the source first, then the working record is read back
    // from it. Reading first would bring the edited placement back into the record.
    updateItemSettings(backupItem, true, copy);
    reloadItemData(backupItem);
}

void TVCVirtualBgManager::leaveNotSavedImageEditMode(obs_sceneitem_t *item)
{
    if (!item)
        return;
    VirtualBgData &record = itemData(item);
    if (!record.imageEditMode)
        return;
    // Ends the edit with the placement the record has now and does not use the backup, unlike
    // leaveImageEditMode(false), which puts the earlier placement back.
    record.imageEditMode = false;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::leaveNotSavedImageEditMode");
    updateItemSettings(item, false);
    reloadItemData(item);
}

// ---- resolution baseline

void TVCVirtualBgManager::clearBaseline()
{
    m_baselineSource = nullptr;
    m_baseline = VirtualBgData();
}

void TVCVirtualBgManager::sourceSettingsChanged(obs_source_t *source, QSize size)
{
    if (!source)
        return;
    // An unsaved edit counts as not applied: the baseline is the placement before it.
    const OBSSceneItem backupItem = m_editBackupItem.resolve();
    VirtualBgData record = backupItem && obs_sceneitem_get_source(backupItem) == source ? m_editBackupData
                                                                                        : readSourceData(source);
    if (record.selectType != 3) {
        clearBaseline();
        return;
    }
    // Equal sizes mean the camera is at the size this placement was made for;
    // vrSourceResolutionChanged moves only latestSize.
    record.baselineSize = size;
    record.latestSize = size;
    m_baselineSource = source;
    m_baseline = record;
}

void TVCVirtualBgManager::vrSourceResolutionChanged(obs_source_t *source, QSize newSize, QSize)
{
    if (!source)
        return;
    VirtualBgData record = readSourceData(source);
    if (record.selectType != 3) {
        clearBaseline();
        return;
    }
    // A baseline taken from another camera or for another resource says nothing about this
    // placement, so it is dropped and the cover placement is used.
    if (!m_baselineSource || m_baselineSource != source || m_baseline.motionItemId != record.motionItemId)
        clearBaseline();
    bool restore = false;
    if (m_baselineSource) {
        m_baseline.latestSize = newSize;
        // Going back to the baseline's size restores its placement exactly. With a baseline at
        // 1280x720, a switch to 640x480 gives the cover placement, and a switch back to 1280x720
        // brings the user's own placement back.
        restore = m_baseline.baselineSize == newSize;
    }
    if (restore)
        m_baseline.copyPlacementTo(record);
    else
        record.resetPlacement();
    sendSegmentation(source, record);
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::vrSourceResolutionChanged");
}

void TVCVirtualBgManager::vrSourcePropertyDialogButtonClick(obs_source_t *source, bool accepted, QSize sizeAtOpen,
                                                            QSize sizeCurrent)
{
    // An accepted window keeps what vrSourceResolutionChanged has set, and an unchanged size
    // leaves nothing to undo. Only a cancel after a change goes on, for example opened at 1280x720
    // and left at 640x480.
    if (!source || accepted || sizeAtOpen == sizeCurrent) {
        clearBaseline();
        return;
    }
    VirtualBgData record = readSourceData(source);
    if (record.selectType == 3) {
        if (m_baselineSource && m_baseline.motionItemId == record.motionItemId)
            m_baseline.copyPlacementTo(record);
        else
            record.resetPlacement();
        sendSegmentation(source, record);
        clearBaseline();
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::vrSourcePropertyDialogButtonClick");
        return;
    }
    clearBaseline();
}

void TVCVirtualBgManager::updateResolutionDataWhenApplyImageEdit(obs_source_t *source, VirtualBgData &record)
{
    if (!source || source != m_baselineSource)
        return;
    // While the camera is at the baseline's size with the same resource, the newly applied
    // placement becomes the one to return to. Otherwise the old baseline is out of date and is
    // dropped.
    if (m_baseline.latestSize == m_baseline.baselineSize && record.selectType == 3
        && record.motionItemId == m_baseline.motionItemId) {
        // The sizes are carried over first because the assignment below replaces the whole
        // baseline, and the record's own sizes need not be set.
        record.baselineSize = m_baseline.baselineSize;
        record.latestSize = m_baseline.latestSize;
        m_baseline = record;
        tvc_info(false, kModule, __FILE__, __LINE__, 0, "TVCVirtualBgManager::updateResolutionDataWhenApplyImageEdit");
        return;
    }
    clearBaseline();
}

void TVCVirtualBgManager::checkBaselineResource(obs_source_t *source)
{
    // A camera whose resource was taken away has an empty stored id, which differs from the
    // baseline's, so the old placement cannot be applied to it later.
    if (source && source == m_baselineSource && readSourceData(source).motionItemId != m_baseline.motionItemId)
        clearBaseline();
}

// ---- resources

void TVCVirtualBgManager::checkResourceInvalid(const QStringList &ids, const QString &sourceName)
{
    if ((ids.isEmpty() && sourceName.isEmpty()) || !TVCMainWindow::Get())
        return;
    forEachSource([&](obs_source_t *source) {
        if (std::strcmp(obs_source_get_id(source), kCameraId) != 0)
            return true;
        OBSDataAutoRelease settings = obs_source_get_private_settings(source);
        const QString id = stringOf(settings, "ui_motion_id");
        const QString name = QString::fromUtf8(obs_source_get_name(source));
        // A camera is reset only while it shows a resource, matched by resource id or by source
        // name. The empty checks keep an empty id or name from matching.
        if (obs_data_get_int(settings, "background_select_type") == 3
            && ((!id.isEmpty() && ids.contains(id)) || (!sourceName.isEmpty() && name == sourceName))) {
            obs_data_set_string(settings, "ui_motion_id", "");
            obs_data_set_int(settings, "background_select_type", 1);
            obs_source_private_update(source, settings);
            tvc_info(false, kModule, __FILE__, __LINE__, 1,
                     "TVCVirtualBgManager::checkResourceInvalid  sourName:%s\t have invaild image , so change to "
                     "origin background",
                     obs_source_get_name(source));
        }
        return true;
    });
    // Only a call by name checks the baseline here. After a call by ids, vrSourceResolutionChanged
    // and the properties window's close drop it themselves when they find the type is no longer 3.
    if (!sourceName.isEmpty()) {
        OBSSourceAutoRelease named = obs_get_source_by_name(sourceName.toUtf8().constData());
        instance()->checkBaselineResource(named);
    }
}

bool TVCVirtualBgManager::failedBackgroundIsChosen(obs_source_t *source, int code)
{
    if (!source)
        return false;
    if (code <= 0)
        return true;
    // The same object carries the question and the answer: method and code go in, and the source
    // adds found and the paths of the background that failed.
    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", "background_failure");
    obs_data_set_int(query, "code", code);
    obs_source_get_private_data(source, query);
    // No found key means the source did not answer the question, so the failure is taken to be
    // about the background it shows.
    if (!obs_data_has_user_value(query, "found"))
        return true;
    OBSDataAutoRelease settings = obs_source_get_private_settings(source);
    // Both paths must equal the stored ones. If background A fails after the user has moved on to
    // B, the paths differ, the result is false and B stays chosen.
    return obs_data_get_bool(query, "found") && obs_data_get_int(settings, "background_select_type") == 3
           && std::strcmp(obs_data_get_string(query, "path"), obs_data_get_string(settings, "path")) == 0
           && std::strcmp(obs_data_get_string(query, "stop_motion_file_path"),
                          obs_data_get_string(settings, "stop_motion_file_path"))
                  == 0;
}

void TVCVirtualBgManager::backgroundFailed(const QString &sourceName, int code)
{
    if (sourceName.isEmpty() || !TVCMainWindow::Get())
        return;
    OBSSourceAutoRelease source = obs_get_source_by_name(sourceName.toUtf8().constData());
    if (!source || std::strcmp(obs_source_get_id(source), kCameraId) != 0)
        return;
    if (!failedBackgroundIsChosen(source, code)) {
        tvc_info(false, kModule, __FILE__, __LINE__, 1,
                 "TVCVirtualBgManager::backgroundFailed  sourName:%s\t the failure is about an earlier background, "
                 "the choice stays",
                 obs_source_get_name(source));
        return;
    }
    checkResourceInvalid({}, sourceName);
}

void TVCVirtualBgManager::notifyResourcesInvalid(const QString &id, const QStringList &ids)
{
    QStringList list = ids;
    if (!id.isEmpty())
        list << id;
    if (list.isEmpty() || !TVCMainWindow::Get())
        return;
    QWidget *dialog = instance()->m_dialog;
    // A visible dialog gets the list first, and the direct connection means it has handled it
    // before this returns. If it is hidden, gone or lacks the method, the cameras are reset below.
    if (dialog && dialog->isVisible()
        && tvc_invoke_if_present(dialog, "onCurrentResourceFileIsInvaild(QStringList)", Qt::DirectConnection,
                                 Q_ARG(QStringList, list)))
        return;
    checkResourceInvalid(list, QString());
}

void TVCVirtualBgManager::isResourceUsed(const QString &id, bool &usedByCamera, bool &usedByTemplate)
{
    // The two flags are only ever raised for a match, so the caller must set them beforehand; with
    // an empty id they stay as passed in, and a flag that is already true is not checked again.
    if (id.isEmpty())
        return;
    forEachSource([&](obs_source_t *source) {
        const char *type = obs_source_get_id(source);
        if (!type || !*type)
            return true;
        if (std::strcmp(type, kCameraId) == 0) {
            if (!usedByCamera) {
                OBSDataAutoRelease settings = obs_source_get_private_settings(source);
                const QString used = stringOf(settings, "ui_motion_id");
                if (!used.isEmpty())
                    usedByCamera = used == id;
            }
        } else if (!usedByTemplate && std::strcmp(type, kTemplateId) == 0) {
            // The template source keeps its resource under item_id in its ordinary settings, while
            // the camera keeps its own in the private settings.
            OBSDataAutoRelease settings = obs_source_get_settings(source);
            const QString used = stringOf(settings, "item_id");
            if (!used.isEmpty())
                usedByTemplate = used == id;
        }
        return !(usedByCamera && usedByTemplate);
    });
}

// ---- the preview's draw callback

VirtualBgPreviewState TVCVirtualBgManager::previewState() const
{
    std::lock_guard<std::mutex> lock(m_previewLock);
    return m_preview;
}

void TVCVirtualBgManager::refreshPreviewState()
{
    VirtualBgPreviewState state;
    const OBSSource source = currentSource();
    if (source) {
        // obs_source_get_weak_source returns a new reference that the auto-release wrapper gives
        // back at the end of the block; state.source takes its own.
        OBSWeakSourceAutoRelease weak = obs_source_get_weak_source(source);
        state.source = weak.Get();
        const VirtualBgData &record = itemData(nullptr);
        state.sourceWidth = record.sourceWidth;
        state.sourceHeight = record.sourceHeight;
        state.selectType = record.selectType;
        state.imageEditMode = record.imageEditMode;
    }
    // The state is built before locking, so the graphics thread waits only for the copy. Without a
    // current source an empty state is published.
    std::lock_guard<std::mutex> lock(m_previewLock);
    m_preview = state;
}

void TVCVirtualBgManager::reportPreviewSourceSize(int width, int height)
{
    OBSWeakSource source;
    {
        std::lock_guard<std::mutex> lock(m_previewLock);
        // The draw callback can report the same size many times before the queued call runs;
        // m_sizeAsked lets only the first through. With 1280x720 recorded and 1920x1080 drawn, one
        // call is queued and the repeats return here.
        if ((m_preview.sourceWidth == width && m_preview.sourceHeight == height)
            || m_sizeAsked == QSize(width, height))
            return;
        m_sizeAsked = QSize(width, height);
        // The weak source travels with the size, so that applySourceSize can tell whether the
        // current camera has changed in the meantime.
        source = m_preview.source;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [source, width, height] { instance()->applySourceSize(source, width, height); }, Qt::QueuedConnection);
}

void TVCVirtualBgManager::applySourceSize(const OBSWeakSource &source, int width, int height)
{
    {
        std::lock_guard<std::mutex> lock(m_previewLock);
        // Cleared before the checks below, so that a size turned down there can be reported again.
        m_sizeAsked = QSize();
    }
    const OBSSource current = currentSource();
    // The size was measured on the camera that was current when it was drawn; if another one is
    // current now, it must not reach that one's record.
    if (!current || !source || !obs_weak_source_references_source(source, current))
        return;
    bool found = false;
    VirtualBgData &record = itemData(nullptr, found);
    if (!found)
        return;
    record.sourceWidth = width;
    record.sourceHeight = height;
    // Publishes the new size, after which reportPreviewSourceSize finds it equal and stops asking.
    refreshPreviewState();
}
