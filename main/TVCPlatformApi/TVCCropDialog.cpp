/*
 * Lets the user drag and zoom a picture under a fixed crop window and returns what lies inside it.
 * The layout places the crop frame; its moves and resizes queue fitImage, which makes the picture
 * just cover the frame and sets the slider's range. Slider and drag then change only imageLabel's
 * geometry. They all keep the picture's rectangle around the crop frame, because OK grabs that
 * area from the label. run shows the dialog modally and hands the pixmap over on Ok.
 */
#include "TVCCropDialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Nearest integer, halves upward.
int roundUp(double value)
{
    // Gives 3 for 2.5 and -2 for -2.5, where std::lround would give -3, so negative offsets round
    // in the same direction as positive ones.
    return int(std::floor(value + 0.5));
}

// Where a side of length size starts, centred in the preview where it can be, but never leaving
// the crop window's side (start, length) uncovered: with an odd slack the layout may centre the
// crop window one pixel off the truncated centre.
int centredOver(int previewLength, int size, int start, int length)
{
    // Needs size >= length, or the limits cross. With a preview of 467, size and length 300 and
    // the crop at 84, the truncated centre is 83, but both limits are 84.
    return std::clamp((previewLength - size) / 2, start + length - size, start);
}

QFrame *shade(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 0.5)"));
    // Mouse events pass through to the picture below, so a drag can start in the shaded area too.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

} // namespace

TVCCropImage::TVCCropImage(const QPixmap &source, const QSize &cropSize_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), cropSize(cropSize_), sourcePixmap(source)
{
    setupForm(dpiHelper);
}

// An unreadable file gives a null pixmap; coverRect then returns an empty rectangle and fitImage
// leaves everything as it is.
TVCCropImage::TVCCropImage(const QString &imagePath, const QSize &cropSize_, QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCCropImage(QPixmap(imagePath), cropSize_, parent, dpiHelper)
{
}

TVCCropImage::~TVCCropImage() = default;

void TVCCropImage::setupForm(const TVCDpiHelper &dpiHelper)
{
    setObjectName(QStringLiteral("TVCCropImage"));
    setWindowTitle(tr("CropImage.Title"));
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(86)});
    setResizeEnabled(false);
    dpiHelper.setInitSize(this, QSize(466, 420));

    QWidget *body = content();
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    preview = new QFrame(body);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    column->addWidget(preview, 1);

    auto *zoomRow = new QHBoxLayout();
    zoomRow->setContentsMargins(20, 10, 20, 10);
    smallButton = new QPushButton(QStringLiteral("-"), body);
    smallButton->setObjectName(QStringLiteral("smallButton"));
    slider = new QSlider(Qt::Horizontal, body);
    slider->setObjectName(QStringLiteral("slider"));
    largeButton = new QPushButton(QStringLiteral("+"), body);
    largeButton->setObjectName(QStringLiteral("largeButton"));
    zoomRow->addWidget(smallButton);
    zoomRow->addWidget(slider, 1);
    zoomRow->addWidget(largeButton);
    column->addLayout(zoomRow);

    auto *line = new QWidget(body);
    line->setObjectName(QStringLiteral("lineWidget"));
    line->setFixedHeight(1);
    column->addWidget(line);

    auto *buttonRow = new QHBoxLayout();
    buttonRow->setContentsMargins(0, 19, 0, 19);
    buttonRow->setSpacing(10);
    backButton = new QPushButton(tr("CropImage.Back"), body);
    backButton->setObjectName(QStringLiteral("backButton"));
    okButton = new QPushButton(tr("OK"), body);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(tr("Cancel"), body);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttonRow->addStretch(1);
    buttonRow->addWidget(backButton);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    // Created before the shades and the crop frame, because later siblings are stacked on top. It
    // is in no layout, since its geometry is set by hand.
    imageLabel = new QLabel(preview);
    imageLabel->setFrameShape(QFrame::NoFrame);
    // The pixmap is stretched to the label's size, so zooming is only a change of geometry.
    imageLabel->setScaledContents(true);
    imageLabel->setPixmap(sourcePixmap);
    imageLabel->move(0, 0);
    imageLabel->setMouseTracking(true);
    imageLabel->installEventFilter(this);

    QFrame *left = shade(preview, "left");
    QFrame *top = shade(preview, "top");
    QFrame *right = shade(preview, "right");
    QFrame *bottom = shade(preview, "bottom");

    cropFrame = new QFrame(preview);
    cropFrame->setObjectName(QStringLiteral("middle"));
    // Sized through the DPI helper, so later code reads the frame's geometry and not cropSize.
    dpiHelper.setFixedSize(cropFrame, cropSize);
    dpiHelper.setStyleSheet(cropFrame, QStringLiteral("QFrame { border: /*hdpi*/ 1px solid #effc35; background-color: "
                                                      "rgba(216, 216, 216, 0); margin: 0; padding: 0; }"));
    cropFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    cropFrame->installEventFilter(this);
    preview->installEventFilter(this);

    // Equal stretch on opposite sides keeps the crop frame in the middle while the shades fill the
    // rest of the preview.
    auto *rows = new QHBoxLayout(preview);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *middle = new QVBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(top, 1);
    middle->addWidget(cropFrame, 0);
    middle->addWidget(bottom, 1);
    rows->addWidget(left, 1);
    rows->addLayout(middle);
    rows->addWidget(right, 1);

    // Connects the on_name_signal slots by object name, so the names set above are part of the
    // wiring, and the widgets must exist by now.
    QMetaObject::connectSlotsByName(this);
}

void TVCCropImage::setButtons(int mask)
{
    // The mask is made of the same constants that done() later uses as result codes.
    backButton->setVisible(mask & Back);
    okButton->setVisible(mask & Ok);
    cancelButton->setVisible(mask & Cancel);
}

// Finds the smallest rectangle of the source's proportions that covers the crop. A 1000x500 source
// over a 300x200 crop at (83, 50) in a 466x300 preview takes the second branch: the height is 200,
// the width 400, and x is (466 - 400) / 2 = 33.
QRect TVCCropImage::coverRect(const QSize &preview, const QSize &source, const QRect &crop)
{
    if (preview.isEmpty() || source.isEmpty() || crop.isEmpty())
        return QRect();
    // 64-bit products: sizes of large images overflow int.
    if (qint64(source.width()) * crop.height() < qint64(source.height()) * crop.width()) {
        const int h = std::max(roundUp(double(crop.width()) * source.height() / source.width()), crop.height());
        return QRect(crop.x(), centredOver(preview.height(), h, crop.y(), crop.height()), crop.width(), h);
    }
    const int w = std::max(roundUp(double(crop.height()) * source.width() / source.height()), crop.width());
    return QRect(centredOver(preview.width(), w, crop.x(), crop.width()), crop.y(), w, crop.height());
}

int TVCCropImage::maxSliderValue() const
{
    // Slider values are thousandths of the source's size: at 1000 the picture has its own size.
    return int(TVCDpiHelper::calculate(const_cast<TVCCropImage *>(this), maxScale) * 1000);
}

void TVCCropImage::fitImage(const QRect &crop)
{
    const QRect cover = coverRect(preview->size(), sourcePixmap.size(), crop);
    if (cover.isEmpty())
        return;
    // A refit discards the user's zoom and position and starts again from the covering size.
    imageLabel->setGeometry(cover);
    scale = double(cover.width()) / sourcePixmap.width();
    {
        // setRange may clamp the value and emit valueChanged, which would rescale the picture in
        // the middle of the fit.
        const QSignalBlocker blocker(slider);
        slider->setRange(int(scale * 1000), maxSliderValue());
    }
    slider->setValue(int(scale * 1000));
}

void TVCCropImage::scheduleFit()
{
    // Several layout events before the next turn of the event loop lead to a single fit.
    if (fitPending)
        return;
    fitPending = true;
    QMetaObject::invokeMethod(
        this,
        [this]() {
            fitPending = false;
            fitImage(cropFrame->geometry());
        },
        Qt::QueuedConnection);
}

void TVCCropImage::on_slider_valueChanged(int value)
{
    const QRect image = imageLabel->geometry();
    const QRect crop = cropFrame->geometry();
    if (image.isEmpty() || crop.isEmpty() || sourcePixmap.isNull())
        return;
    // The picture's point under the crop's centre is to stay there while zooming.
    const QPoint centre = crop.center() - image.topLeft();
    // The slider's whole thousandths can fall short: 899 wide at 333 gives 299 for a crop of 300,
    // so each side is raised to the crop's.
    const QSize size(std::max(roundUp(sourcePixmap.width() * value / 1000.0), crop.width()),
                     std::max(roundUp(sourcePixmap.height() * value / 1000.0), crop.height()));
    // Going from 400 to 800 wide gives f = -1. With the left edge at 33 and the centre 199 into
    // the picture, the new left is 33 - 199 = -166, and the doubled offset 398 lands on 232 as
    // before.
    const double f = 1.0 - double(size.width()) / image.width();
    QRect next(image.topLeft() + QPoint(roundUp(centre.x() * f), roundUp(centre.y() * f)), size);
    // Zooming out near an edge can uncover a side of the crop. The picture is at least as large as
    // the crop, so pulling one edge back cannot uncover the opposite one.
    if (!next.contains(crop)) {
        if (next.left() > crop.left())
            next.moveLeft(crop.left());
        if (next.top() > crop.top())
            next.moveTop(crop.top());
        if (next.right() < crop.right())
            next.moveRight(crop.right());
        if (next.bottom() < crop.bottom())
            next.moveBottom(crop.bottom());
    }
    imageLabel->setGeometry(next);
}

void TVCCropImage::on_smallButton_clicked()
{
    // scale is the covering scale from the last fit, not the current zoom, so this jumps straight
    // to the minimum.
    slider->setValue(int(scale * 1000));
}

void TVCCropImage::on_largeButton_clicked()
{
    slider->setValue(maxSliderValue());
}

void TVCCropImage::on_backButton_clicked()
{
    done(Back);
}

void TVCCropImage::on_okButton_clicked()
{
    const QRect crop = cropFrame->geometry();
    // The crop is mapped into the label's coordinates. The grab renders the label as zoomed, so
    // the result has the crop frame's size, not the source's resolution. It must be stored before
    // done() ends exec.
    resultPixmap = imageLabel->grab(QRect(crop.topLeft() - imageLabel->pos(), crop.size()));
    done(Ok);
}

void TVCCropImage::on_cancelButton_clicked()
{
    done(Cancel);
}

bool TVCCropImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cropFrame || watched == preview) {
        // Fitted once the layout has settled: the crop window's move can come before the
        // preview's final size.
        if ((event->type() == QEvent::Move && watched == cropFrame) || event->type() == QEvent::Resize)
            scheduleFit();
    } else if (watched == imageLabel) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            dragging = true;
            // Global positions are compared because the label moves under the pointer, which would
            // shift local ones.
            lastMousePos = static_cast<QMouseEvent *>(event)->globalPos();
            setCursor(Qt::PointingHandCursor);
            break;
        case QEvent::MouseButtonRelease:
            dragging = false;
            setCursor(Qt::ArrowCursor);
            break;
        case QEvent::MouseMove: {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            // Mouse tracking also sends moves without a pressed button, hence the dragging flag.
            if (dragging && global != lastMousePos) {
                const QRect candidate = imageLabel->geometry().translated(global - lastMousePos);
                // A step that would uncover the crop is refused as a whole, on both axes.
                if (candidate.contains(cropFrame->geometry()))
                    imageLabel->move(candidate.topLeft());
                lastMousePos = global;
            }
            break;
        }
        default:
            break;
        }
    }
    return TVCDialogView::eventFilter(watched, event);
}

int TVCCropImage::run(QPixmap &result, int buttons)
{
    setButtons(buttons);
    const int code = exec();
    // With any other code the caller's pixmap is left untouched.
    if (code == Ok)
        result = resultPixmap;
    return code;
}

int TVCCropImage::cropImage(QPixmap &result, const QPixmap &source, const QSize &cropSize, int buttons, QWidget *parent)
{
    // The dialog lives on the stack, and run blocks until it has been closed.
    TVCCropImage dialog(source, cropSize, parent);
    return dialog.run(result, buttons);
}

int TVCCropImage::cropImage(QPixmap &result, const QString &imagePath, const QSize &cropSize, int buttons,
                            QWidget *parent)
{
    TVCCropImage dialog(imagePath, cropSize, parent);
    return dialog.run(result, buttons);
}

int tvc_crop_image(QPixmap &result, const QPixmap &source, const QSize &targetSize, int buttons, QWidget *parent)
{
    return TVCCropImage::cropImage(result, source, targetSize, buttons, parent);
}

int tvc_crop_image_file(QPixmap &result, const QString &imagePath, const QSize &targetSize, int buttons,
                        QWidget *parent)
{
    return TVCCropImage::cropImage(result, imagePath, targetSize, buttons, parent);
}
