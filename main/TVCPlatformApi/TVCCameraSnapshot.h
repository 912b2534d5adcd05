#pragma once
// The "take" dialog of the thumbnail button: the system's cameras in a list, a live preview of
// the chosen one, a three-second countdown on OK and then the preview's picture as a BMP file.
// A camera that a scene already captures is shared, not opened twice.

#include "TVCCameraPhotoDialog.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;
class QTimer;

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

class TVCTakeCameraSnapshot : public TVCCameraPhotoDialog {
    Q_OBJECT

public:
    // cameraId preselects a camera and receives the one opened.
    TVCTakeCameraSnapshot(QString &cameraId, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTakeCameraSnapshot() override;

    // Runs the dialog; the picture's file when accepted, else empty.
    QString getSnapshot();

    // The BMP of a BGRA surface, written on the calling thread; empty when none is written.
    static QString saveSnapshot(const QImage &image);

    void done(int result) override;

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void onTimerEnd();

protected:
    bool event(QEvent *event) override;
    void cameraChosen() override;
    void cameraLost() override;
    void snapshotTaken(const QImage &image) override;

private:
    void placeTimerMask();
    void cancelCountdown();
    void setControlsEnabled(bool enabled);

    TVCTakeCameraSnapshotTakeTimerMask *timerMask = nullptr;
    QString imagePath;
    QString &cameraId;
};
