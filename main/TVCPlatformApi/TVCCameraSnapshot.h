#pragma once
// The "take" dialog of the thumbnail button: the system's cameras in a list, a live preview of
// the chosen one, a three-second countdown on OK and then the preview's picture as a BMP file.
// A camera that a scene already captures is shared, not opened twice.

#include "TVCDialogView.h"

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>

#include <obs.hpp>

#include <atomic>
#include <mutex>

class QLabel;
class QPushButton;
class QTimer;
class TVCComboBox;
class TVCLoadingEvent;
class TVCQTDisplay;
struct PropertiesParam_t;

// The countdown window over the preview: 3, 2, 1, then timeout one second after 1.
class TVCTakeCameraSnapshotTakeTimerMask : public QDialog {
    Q_OBJECT

public:
    explicit TVCTakeCameraSnapshotTakeTimerMask(QWidget *parent = nullptr);
    // n > 0 shows n and goes on a second later; a negative value cancels.
    void setCountdown(int value);
    int countdown() const { return value; }
    QLabel *label() const { return maskLabel; }

signals:
    void timeout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void tick();

    QLabel *maskLabel = nullptr;
    QTimer *timer = nullptr;
    int value = 3;
};

class TVCTakeCameraSnapshot : public TVCDialogView {
    Q_OBJECT

public:
    // cameraId preselects a camera and receives the one opened.
    TVCTakeCameraSnapshot(QString &cameraId, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTakeCameraSnapshot() override;

    // Runs the dialog; the picture's file when accepted, else empty.
    QString getSnapshot();

    // Where a source of that size is drawn in a display of that size: fitted, centred.
    static QRect fitRect(const QSize &display, const QSize &source);
    // The BMP of a BGRA surface, written on the calling thread; empty when none is written.
    static QString saveSnapshot(const QImage &image);

    void done(int result) override;

private slots:
    void on_cameraList_currentIndexChanged(int index);
    void on_cameraSettingButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void onTimerEnd();
    void onSourceCaptureState();
    void onSourceImageStatus(bool status);
    void onProperties(const PropertiesParam_t &param);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm(const TVCDpiHelper &dpiHelper);
    void requestDevices();
    void removeLoadingView();
    void openCamera(const QString &deviceId);
    void closeCamera();
    void placeTimerMask();
    void cancelCountdown();
    void setControlsEnabled(bool enabled);
    void onSnapshotImage(const QImage &image);
    static void drawPreview(void *data, uint32_t cx, uint32_t cy);
    static void sourceCaptureState(void *data, calldata_t *params);
    static void sourceImageStatus(void *data, calldata_t *params);

    QLabel *descriptionLabel = nullptr;
    TVCQTDisplay *preview = nullptr;
    TVCComboBox *cameraList = nullptr;
    QPushButton *cameraSettingButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QWidget *uninitMask = nullptr;
    QLabel *maskText = nullptr;
    TVCTakeCameraSnapshotTakeTimerMask *timerMask = nullptr;
    bool captureFailed = false;
    std::atomic<bool> captureRequested{false};
    std::mutex sourceMutex;
    OBSSource source;
    QString imagePath;
    QString &cameraId;
    // Drawn into on the graphics thread only.
    gs_texrender_t *captureTarget = nullptr;
    TVCLoadingEvent *loadingEvent = nullptr;
    QPointer<QWidget> loadingView;
};
