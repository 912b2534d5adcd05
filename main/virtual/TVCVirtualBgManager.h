#pragma once
// The virtual background's manager: the working records of the dialog's camera items, the
// "segmentation" command that carries them to the camera source, the cover placement, the image
// edit backup and the resolution baseline, and which resources the cameras use.

#include "TVCSceneItemRef.h"

#include <obs.hpp>

#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <mutex>
#include <utility>

// The working record of one camera item; the fields with keys live in the camera source's
// private settings (see sendSegmentation).
struct VirtualBgData {
    bool tempOrigin = false;
    bool hasResourceSize = false;
    bool motion = true;
    bool motionChecked = false;
    bool imageEditMode = false;
    int resourceWidth = 0;
    int resourceHeight = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    double minZoom = 0;
    double maxZoom = 0;
    double zoom = 0;
    bool horizontalFlip = false;
    bool verticalFlip = false;
    int blur = 0;
    // 1 origin, 2 removed, 3 a resource; 0 nothing chosen yet.
    int selectType = 0;
    // 1 video, 2 image.
    int bgType = 0;
    QString motionItemId;
    bool isTalvoResource = false;
    // Fractions of the image (srcRect) drawn into fractions of the camera frame (dstRect).
    QRectF srcRect{0, 0, 1, 1};
    QRectF dstRect{0, 0, 1, 1};
    QString path;
    QString stopMotionPath;
    QString thumbnailPath;
    QString foregroundPath;
    QString foregroundStaticPath;
    QSize baselineSize;
    QSize latestSize;
    bool chromaKeyTipShown = false;

    // Flips off, the cover placement of the resource on the camera, zoom at its least.
    void resetPlacement();
    // Flips, zooms and both rectangles.
    void copyPlacementTo(VirtualBgData &other) const;
};

// What the preview's draw callback (graphics thread) reads: a copy taken under the manager's lock.
struct VirtualBgPreviewState {
    OBSWeakSource source;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int selectType = 0;
    bool imageEditMode = false;
};

class QWidget;

class TVCVirtualBgManager {
public:
    using CameraList = QVector<std::pair<QString, OBSSceneItem>>;

    static TVCVirtualBgManager *instance();

    // ---- the current item and the records
    OBSSceneItem currentItem() const;
    OBSSource currentSource() const;
    bool isCurrentItemEmpty() const;
    void setCurrentItem(obs_sceneitem_t *item);

    // Null means the current item; an item without an entry gives the spare record.
    VirtualBgData &itemData(obs_sceneitem_t *item = nullptr);
    VirtualBgData &itemData(obs_sceneitem_t *item, bool &found);
    bool containsItem(obs_sceneitem_t *item) const;
    static VirtualBgData readSourceData(obs_source_t *source);
    static VirtualBgData readItemData(obs_sceneitem_t *item);
    void reloadItemData(obs_sceneitem_t *item);
    // Adds the listed items that have no entry (in list order) and drops entries not listed.
    void syncItems(const CameraList &list);
    void clearItems();
    int itemCount() const { return m_items.size(); }
    // Lets go of every scene and source it refers to (the current item, the records, the edit
    // backup, the preview's camera): the dialog that made them is gone, and libobs, which counts
    // what is still held as leaks, may shut down next.
    void releaseReferences();

    // A camera item is accepted while it has a source that captures and delivers a picture and is visible.
    static bool isSourceAvailable(obs_sceneitem_t *item);

    // ---- the command
    static void sendSegmentation(obs_source_t *source, const VirtualBgData &record);
    void updateItemSettings(obs_sceneitem_t *item, bool useGiven = false, const VirtualBgData &record = {});

    // ---- placement
    void resetImageData(obs_sceneitem_t *item, bool send);
    // The centred part of the image that covers the target, as fractions of the image, and the
    // scale from image to target pixels; (0, 0, 1, 1) and 0 when either is empty.
    static std::pair<QRectF, double> calculateCoverRect(const QRectF &imageRect, const QRectF &targetRect);

    // ---- image edit backup
    void enterImageEditMode();
    void leaveImageEditMode(bool willSave);
    void leaveNotSavedImageEditMode(obs_sceneitem_t *item);
    bool hasEditBackup() const { return !m_editBackupItem.isNull(); }

    // ---- resolution baseline (the camera's properties window)
    void sourceSettingsChanged(obs_source_t *source, QSize size);
    void vrSourceResolutionChanged(obs_source_t *source, QSize newSize, QSize oldSize);
    void vrSourcePropertyDialogButtonClick(obs_source_t *source, bool accepted, QSize sizeAtOpen, QSize sizeCurrent);
    void updateResolutionDataWhenApplyImageEdit(obs_source_t *source, VirtualBgData &record);
    void checkBaselineResource(obs_source_t *source);
    bool hasBaseline() const { return m_baselineSource != nullptr; }
    const VirtualBgData &baselineData() const { return m_baseline; }

    // ---- resources
    static void checkResourceInvalid(const QStringList &ids, const QString &sourceName);
    // A camera's notice that it could not show a background (its code names which, 0 none): the
    // camera goes back to its origin background only while that background is still its choice.
    static void backgroundFailed(const QString &sourceName, int code);
    // Whether the background a failure notice's code names is the camera's stored choice; a code
    // of 0, or a camera source that keeps no record of its failures, names the one it shows.
    static bool failedBackgroundIsChosen(obs_source_t *source, int code);
    static void notifyResourcesInvalid(const QString &id, const QStringList &ids);
    static void isResourceUsed(const QString &id, bool &usedByCamera, bool &usedByTemplate);
    // The open dialog, which takes the lists of gone resources while it is shown through its
    // invokable onCurrentResourceFileIsInvaild(QStringList); null when it goes.
    void setDialog(QWidget *dialog) { m_dialog = dialog; }

    // ---- the preview's draw callback
    // Any thread: a copy of the current camera's drawing state.
    VirtualBgPreviewState previewState() const;
    // Graphics thread: the current camera is drawn at this size; a differing size reaches the
    // record through a queued call on the user-interface thread.
    void reportPreviewSourceSize(int width, int height);
    // User-interface thread: publishes the current record's drawing state again (after the
    // dialog changed the record in place).
    void refreshPreviewState();

private:
    TVCVirtualBgManager() = default;

    // A scene item as its scene (weakly) and its id: a reused address cannot name another item.
    struct Entry {
        TVCSceneItemRef item;
        VirtualBgData data;
    };

    int indexOf(obs_sceneitem_t *item) const;
    void clearBaseline();
    void applySourceSize(const OBSWeakSource &source, int width, int height);

    QVector<Entry> m_items;
    VirtualBgData m_spareRecord;
    TVCSceneItemRef m_editBackupItem;
    VirtualBgData m_editBackupData;
    // The baseline's source is compared by address only; no reference is held.
    const obs_source_t *m_baselineSource = nullptr;
    VirtualBgData m_baseline;
    TVCSceneItemRef m_current;
    QPointer<QWidget> m_dialog;

    mutable std::mutex m_previewLock;
    VirtualBgPreviewState m_preview;
    QSize m_sizeAsked;
};
