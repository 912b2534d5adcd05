#pragma once
// The face maker's model-photo dialog: a live camera preview with the face-position mask drawn
// over it, one snapshot of the drawn preview (without the mask) for review, and the approved
// image handed out through snapshotFinished.

#include "TVCDialogView.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <obs.hpp>

#include <atomic>
#include <mutex>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class TVCComboBox;
class TVCLoadingEvent;
class TVCQTDisplay;
struct PropertiesParam_t;

class TVCTakePhotoView : public TVCDialogView {
    Q_OBJECT

public:
    TVCTakePhotoView(const QString &deviceId, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTakePhotoView() override;

    // The mask picture: the program's built-in one unless another file was set (before a dialog
    // is made).
    static QString maskImagePath();
    static void setMaskImagePath(const QString &path);

    // Where a picture of that size is drawn in a display of that size: fitted, centred.
    static QRect fitRect(const QSize &display, const QSize &picture);
    // A deep copy of 32-bit BGRA pixels (libobs format 5) as an ARGB image; null for any other
    // format or a missing buffer.
    static QImage canvasToImage(uint32_t width, uint32_t height, int format, const uint8_t *pixels,
                                uint32_t rowPitch);

    QString deviceId() const { return m_deviceId; }
    OBSSource source() const;

signals:
    void snapshotFinished(QImage image);

private slots:
    void on_cameraList_currentIndexChanged(int index);
    void on_cameraSettingButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void onSourceCaptureState();
    void onSourceImageStatus(bool status);
    void onSnapshotFinished(QImage image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm(const TVCDpiHelper &dpiHelper);
    void loadCameraList();
    void onCameraPropertiesReady(obs_properties_t *properties);
    void showLoading();
    void hideLoading();
    void selectCamera(const QString &deviceId);
    void releaseSource();
    void loadFaceMask();
    void setLiveMode();
    bool reviewMode() const;
    static void drawPreview(void *data, uint32_t cx, uint32_t cy);
    static void drawFaceMask(gs_texture_t *mask, const QRect &area);
    static void sourceCaptureState(void *data, calldata_t *params);
    static void sourceImageStatus(void *data, calldata_t *params);

    QLabel *m_title = nullptr;
    TVCQTDisplay *m_preview = nullptr;
    TVCComboBox *m_cameraList = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QFrame *m_uninitMask = nullptr;
    QLabel *m_uninitMaskText = nullptr;
    QLabel *m_snapshotLabel = nullptr;
    QString m_deviceId;
    // Replaced and cleared on the UI thread under m_sourceMutex, which the draw callback holds
    // while it renders.
    mutable std::mutex m_sourceMutex;
    OBSSource m_source;
    std::atomic<bool> m_snapshotRequested{false};
    TVCLoadingEvent *m_loadingEvent = nullptr;
    QPointer<QWidget> m_loadingWidget;
    QImage m_snapshotImage;
    gs_texture_t *m_maskTexture = nullptr;
    // Drawn into on the graphics thread only, for the snapshot.
    gs_texrender_t *m_snapshotTarget = nullptr;
    // Cameras whose face maker this dialog switched off, in the order met.
    std::vector<OBSSource> m_faceMakerOffSources;
};
