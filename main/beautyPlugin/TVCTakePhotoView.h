#pragma once
// The face maker's model-photo dialog: a live camera preview with the face-position mask drawn
// over it, one snapshot of the drawn preview (without the mask) for review, and the approved
// image handed out through snapshotFinished.

#include "TVCCameraPhotoDialog.h"

#include <QImage>
#include <QString>

#include <obs.hpp>

#include <vector>

class QLabel;

class TVCTakePhotoView : public TVCCameraPhotoDialog {
    Q_OBJECT

public:
    TVCTakePhotoView(const QString &deviceId, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCTakePhotoView() override;

    // The mask picture: the program's built-in one unless another file was set (before a dialog
    // is made).
    static QString maskImagePath();
    static void setMaskImagePath(const QString &path);

signals:
    void snapshotFinished(QImage image);

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void onSnapshotFinished(QImage image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void cameraChosen() override;
    void cameraOpened(obs_source_t *camera) override;
    void snapshotTaken(const QImage &image) override;

private:
    void setLiveMode();
    bool reviewMode() const;

    QLabel *m_snapshotLabel = nullptr;
    QImage m_snapshotImage;
    // Cameras whose face maker this dialog switched off, in the order met.
    std::vector<OBSSource> m_faceMakerOffSources;
};
