#pragma once
// The modeless "Edit Transform" window: position, rotation, size, alignment, bounds and crop of
// the item selected in the preview, written into libobs on every change. It follows selection,
// removal and transform changes of the item and scene changes of the main output channel.

#include "TVCDialogView.h"
#include "qt-wrappers.h"

#include <obs.hpp>

#include <QPointer>

#include <atomic>

class QDoubleSpinBox;
class QSpinBox;
class TVCMainWindow;
class TVCComboBox;
class TVCDialogButtonBox;

class TVCBasicTransform : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCBasicTransform(TVCMainWindow *parent, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBasicTransform() override;

    // Replaces the four item connections with those of the scene; an empty scene leaves none.
    void AttachScene(OBSScene scene);
    // Shows the item; safe from any thread (queued onto the dialog's thread).
    void SetItem(OBSSceneItem item);
    OBSSceneItem item() const { return m_item; }

    // The first selected item in libobs order, searching unselected groups recursively.
    static OBSSceneItem FirstSelectedItem(OBSScene scene);

public slots:
    void RefreshControls();
    void SetItemQt(OBSSceneItem newItem);
    void OnBoundsType(int index);
    void OnControlChanged();
    void OnCropChanged();
    void on_resetButton_clicked();

private:
    struct Form;

    static void OnItemTransform(void *param, calldata_t *data);
    static void OnItemLeaving(void *param, calldata_t *data);
    static void OnItemSelect(void *param, calldata_t *data);
    static void OnChannelChange(void *param, calldata_t *data);

    // The next item to show after `leaving` stops being shown.
    void FollowAway(obs_scene_t *scene, obs_sceneitem_t *leaving);
    void ChannelChanged(OBSSource source);

    Form *ui;
    QPointer<TVCMainWindow> mainWindow;
    OBSSceneItem m_item;
    // The shown item as the libobs-thread handlers compare it.
    std::atomic<obs_sceneitem_t *> shownItem{nullptr};
    OBSSignal channelSignal;
    OBSSignal transformSignal;
    OBSSignal removeSignal;
    OBSSignal selectSignal;
    OBSSignal deselectSignal;
    std::atomic<bool> applyingToItem{false};
    bool refreshingControls = false;
};
