#pragma once
// The crop dialog: a fixed crop window in the middle of a dark preview over a larger image that
// the user drags and zooms; the image always covers the crop window, and OK keeps what lies
// under it.

#include "TVCDialogView.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

class QFrame;
class QLabel;
class QPushButton;
class QSlider;

class TVCCropImage : public TVCDialogView {
    Q_OBJECT

public:
    enum Button { Ok = 0x1000, Cancel = 0x2000, Back = 0x4000 };

    TVCCropImage(const QPixmap &source, const QSize &cropSize, QWidget *parent = nullptr,
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    // An unreadable file gives a null source.
    TVCCropImage(const QString &imagePath, const QSize &cropSize, QWidget *parent = nullptr,
                 TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCCropImage() override;

    void setButtons(int mask);
    QPixmap getResult() const { return resultPixmap; }

    // The rectangle the image takes to cover crop inside a preview of that size, centred where
    // it can be; empty when any of the three is empty.
    static QRect coverRect(const QSize &preview, const QSize &source, const QRect &crop);

    // Runs the dialog; on Ok the picture under the crop window goes to result. Returns the button.
    static int cropImage(QPixmap &result, const QPixmap &source, const QSize &cropSize, int buttons,
                         QWidget *parent);
    static int cropImage(QPixmap &result, const QString &imagePath, const QSize &cropSize, int buttons,
                         QWidget *parent);

private slots:
    void on_slider_valueChanged(int value);
    void on_smallButton_clicked();
    void on_largeButton_clicked();
    void on_backButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setupForm(const TVCDpiHelper &dpiHelper);
    int run(QPixmap &result, int buttons);
    void fitImage(const QRect &crop);
    void scheduleFit();
    int maxSliderValue() const;

    QFrame *preview = nullptr;
    QPushButton *smallButton = nullptr;
    QSlider *slider = nullptr;
    QPushButton *largeButton = nullptr;
    QPushButton *backButton = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QSize cropSize;
    QPixmap sourcePixmap;
    QPixmap resultPixmap;
    QLabel *imageLabel = nullptr;
    QFrame *cropFrame = nullptr;
    bool dragging = false;
    bool fitPending = false;
    QPoint lastMousePos;
    double scale = 1.0;
    double maxScale = 3.0;
};

int tvc_crop_image(QPixmap &result, const QPixmap &source, const QSize &targetSize, int buttons, QWidget *parent);
int tvc_crop_image_file(QPixmap &result, const QString &imagePath, const QSize &targetSize, int buttons,
                        QWidget *parent);
