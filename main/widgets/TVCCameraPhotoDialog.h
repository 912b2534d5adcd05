#pragma once
// What the camera photo dialogs share: the form (a line of text, a live preview, the camera list
// with the camera's own settings, OK and Cancel), the device list from the camera plug-in, the
// chosen camera opened or shared, its problems over the preview, and one snapshot of the drawn
// preview taken on the graphics thread.

#include "TVCDialogView.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QString>

#include <obs.hpp>

#include <atomic>
#include <mutex>

class QFrame;
class QLabel;
class QPushButton;
class TVCComboBox;
class TVCLoadingEvent;
class TVCQTDisplay;
struct PropertiesParam_t;

class TVCCameraPhotoDialog : public TVCDialogView {
    Q_OBJECT

public:
    // The dialog's own texts, translated by the dialog, and what its form does its own way.
    struct Form {
        const char *titleName = "title"; // the object name of the line above the preview
        QString title;
        QMargins titleMargins;
        bool titleWraps = false;
        int cameraRowBottom = 10;
        QString ok;
        QString cancel;
        QString wait;     // while the camera gives no picture yet
        QString noDevice; // no camera, and the list's only entry before the list comes
        QString loading;  // under the spinner while the list loads
        QString notFound; // capture states 2 and 4
        QString beUsing;  // capture state 3
        QString error;    // any other state
        QString sourceNamePrefix; // followed by a new braced UUID
    };

    ~TVCCameraPhotoDialog() override;

    // Where a picture of that size is drawn in a display of that size: fitted, centred.
    static QRect fitRect(const QSize &display, const QSize &picture);
    // A deep copy of 32-bit BGRA pixels (libobs format 5) as an ARGB image; null for any other
    // format or a missing buffer.
    static QImage canvasToImage(uint32_t width, uint32_t height, int format, const uint8_t *pixels,
                                uint32_t rowPitch);

    QString deviceId() const { return m_deviceId; }
    OBSSource source() const;

protected:
    TVCCameraPhotoDialog(const QString &deviceId, QWidget *parent, const TVCDpiHelper &dpiHelper);

    // Builds the form into the content area and asks for the device list once the dialog shows.
    // The dialog's slots are connected by object name afterwards (connectSlotsByName).
    void setupCameraForm(const TVCDpiHelper &dpiHelper, const Form &form);
    // A picture drawn over the preview, fitted into the camera's picture and left out of the
    // snapshot; loaded by the first drawn frame.
    void setPreviewOverlay(const QString &imageFile);
    // The next drawn frame becomes the snapshot, handed to snapshotTaken on this thread.
    void requestSnapshot() { m_snapshotRequested = true; }

    // UI thread. A camera is about to be opened (the preview shows the waiting text).
    virtual void cameraChosen() {}
    // UI thread. A camera source was opened and is being previewed.
    virtual void cameraOpened(obs_source_t *camera) { Q_UNUSED(camera) }
    // UI thread. The camera reported a capture state other than 0.
    virtual void cameraLost() {}
    // UI thread. The requested frame; null when it could not be read back.
    virtual void snapshotTaken(const QImage &image) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QLabel *titleLabel() const { return m_title; }
    TVCQTDisplay *preview() const { return m_preview; }
    TVCComboBox *cameraList() const { return m_cameraList; }
    QPushButton *cameraSettingButton() const { return m_settings; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QFrame *uninitMask() const { return m_uninitMask; }
    // No camera source could be made for the chosen device.
    bool openFailed() const { return m_openFailed; }
    // The capture state of the camera (0 is capturing); -1 without one.
    int captureState() const;

protected slots:
    void on_cameraList_currentIndexChanged(int index);
    void on_cameraSettingButton_clicked();
    void onSourceCaptureState();
    void onSourceImageStatus(bool status);

private:
    void loadCameraList();
    void onCameraPropertiesReady(obs_properties_t *properties);
    void showLoading();
    void hideLoading();
    void openCamera(const QString &deviceId);
    void closeCamera();
    static void drawPreview(void *data, uint32_t cx, uint32_t cy);
    static void drawOverlay(gs_texture_t *overlay, const QRect &area);
    static void sourceCaptureState(void *data, calldata_t *params);
    static void sourceImageStatus(void *data, calldata_t *params);

    Form m_form;
    QLabel *m_title = nullptr;
    TVCQTDisplay *m_preview = nullptr;
    TVCComboBox *m_cameraList = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QFrame *m_uninitMask = nullptr;
    QLabel *m_uninitMaskText = nullptr;
    QString m_deviceId;
    bool m_openFailed = false;
    // Replaced and cleared on the UI thread under m_sourceMutex, which the draw callback holds
    // while it renders, so that a camera switch never releases a source being drawn.
    mutable std::mutex m_sourceMutex;
    OBSSource m_source;
    std::atomic<bool> m_snapshotRequested{false};
    TVCLoadingEvent *m_loadingEvent = nullptr;
    QPointer<QWidget> m_loadingWidget;
    // Under m_sourceMutex; read by the draw callback.
    QByteArray m_overlayFile;
    // Made and used on the graphics thread only, and released there after the draw callback is
    // gone: another thread's obs_enter_graphics may not get the context on every platform.
    gs_texture_t *m_overlay = nullptr;
    bool m_overlayLoaded = false;
    gs_texrender_t *m_snapshotTarget = nullptr;
};
