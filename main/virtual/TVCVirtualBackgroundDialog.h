#pragma once
// The window in which the user gives a camera of the current scene its virtual background: the
// camera list, its live preview, the origin (blurred) or removed background or a picture or video
// of the motion lists, and image edit mode to zoom, drag and flip that picture.

#include "TVCBasicMetaTypes.h"
#include "TVCDialogView.h"
#include "TVCSceneItemRef.h"
#include "tvc-frontend-api.h"

#include <QRect>
#include <QStringList>

#include <obs.hpp>

#include <functional>
#include <memory>

class QPushButton;
class TVCMotionErrorLayer;
class TVCVirtualBackgroundForm;
struct VirtualBgData;


class TVCVirtualBackgroundDialog : public TVCDialogView {
    Q_OBJECT

public:
    // The side-bar feature of the dialog (virtual background).
    static constexpr int kFeatureId = 7;

    // What the dialog asks of the main window; an empty host means there is none.
    struct Host {
        // The camera items of the current scene, topmost first.
        std::function<DShowSourceVecType()> cameraList;
        // The selected camera that passes the acceptance rule, and the first such camera.
        std::function<OBSSceneItem()> selectedCamera;
        std::function<OBSSceneItem()> firstCamera;
        std::function<bool(obs_sceneitem_t *)> isOnlySelectedItem;
        std::function<void(bool)> setSidebarShowMode;
        explicit operator bool() const { return bool(cameraList); }
    };

    explicit TVCVirtualBackgroundDialog(const Host &host = Host(), QWidget *parent = nullptr,
                                        TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCVirtualBackgroundDialog() override;

    // ---- called by the main window
    void updateSourceList();
    void updateCurrentSource(const QString &name, OBSSceneItem item);
    void setSourceVisible(const QString &name, OBSSceneItem item, bool visible);
    // The named camera could not use a background: the one its notice's code names (0: the one
    // it shows).
    void onSourceDeleted(const QString &name, int code = 0);
    void setPreviewDrawEnabled(bool enable);
    void vrReloadCurrentData(obs_source_t *source);

    // The manager's current camera item; null when none.
    OBSSceneItem currentItem() const;
    TVCVirtualBackgroundForm *form() const { return ui.get(); }
    // The camera picture's rectangle in the preview as last drawn.
    QRect previewRect() const { return m_previewRect; }
    void setPreviewRect(const QRect &rect) { m_previewRect = rect; }

    // The placement arithmetic of image edit mode, in camera pixels.
    static int zoomToSliderValue(double zoom) { return int(zoom * 1000); }
    static double sliderValueToZoom(int value) { return value / 1000.0; }
    // Moves r (at least as large as c) to cover c; the covered part, equal to c.
    static QRect clampImageRect(QRect &r, const QRect &c);

signals:
    void virtualViewVisibleChanged(bool visible);
    void currentSourceChanged(QString name, OBSSceneItem item);

public slots:
    void onSceneChanged();
    void onSourceRenamed();
    void onCurrentResourceFileIsInvaild(QStringList ids);
    void onDragVBkgMoving(int cx, int cy);
    void onSourceComboxIndexChanged(int index);
    void onBlurControlButtonClicked();
    void onBlurValueChanged(int value);
    void onImageEidtButtonClicked();
    void onMotionCheckBoxClicked(int state);
    void onMinButtonClicked();
    void onMaxButtonClicked();
    void onZoomSliderValueChanged(int value);
    void onFlipVertiButtonClicked();
    void onFlipHoriButtonClicked();
    void onCloseEditButtonClicked();
    void onSaveEditButtonClicked();
    void onOriginBackgroundClicked();
    void onClearBackgroundButtonClicked();
    void onCurrentMotionListResourceChanged(QString itemId, int type, QString resourcePath, QString staticImgPath,
                                            QString thumbnailPath, bool talvoResource, QString foregroundPath,
                                            QString foregroundStaticImgPath, int dataType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onResetImageData(bool send);
    void leaveEdit(bool save);
    void toggleFlip(bool &flip, QPushButton *button, const char *stepName);
    void onBeginVBkgDrag();
    void setZoomSliderRange(int min, int max);
    void applyImageRect(QRect rect);

    void updatePreviewSource();
    void clearPreviewSource();
    void fillSourceCombo(const DShowSourceVecType &list);
    void selectMainWindowSource();
    bool selectSourceItem(obs_sceneitem_t *item);
    void switchCurrentItem(obs_sceneitem_t *item);
    void refreshUi();
    void updateActionPage();
    void updateBlurControls();
    void updateFlipButtons();
    void updateBackgroundButtons(bool fromList, bool secondPass);
    void handleHide();
    void isEnterTempOriginModel(bool enter);
    void chooseBackgroundType(int selectType, const char *step, const char *statisticsId);
    void showChromaKeyTip();
    void hideChromaKeyTip();
    void updateTipGeometry(int width);
    void sendCurrent();

    int comboIndexOfItem(obs_sceneitem_t *item) const;
    bool isItemShownInCombo(obs_sceneitem_t *item) const;
    int firstShownComboRow() const;
    OBSSceneItem comboItem(int row) const;

    static void frontendEventCallback(enum obs_frontend_event event, void *data);
    static void drawPreview(void *data, uint32_t cx, uint32_t cy);
    // The pixel size of a picture or video file.
    static bool mediaSize(const QString &path, QSize &size);

    Host m_host;
    std::unique_ptr<TVCVirtualBackgroundForm> ui;
    bool m_updating = false;
    QRect m_previewRect;
    // The rectangle last drawn; the graphics thread's alone.
    QRect m_drawnRect;
    QRect m_dragStartRect;
    bool m_selectingGuard = true;
    // Counts the choices of background and camera: a reply queued before a choice is about the
    // one before it.
    quint64 m_choiceCount = 0;
    bool m_selectResourcePending = true;
    TVCMotionErrorLayer *m_chromaKeyTip = nullptr;
};
