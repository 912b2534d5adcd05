/*
 * Shows a thumbnail that, under the pointer, gives way to two buttons: one takes a camera
 * snapshot, the other picks an image file. Both routes pass through the crop dialog and meet in
 * acceptCropped, which saves a PNG in the process's temporary folder, lets saveCallback refuse it,
 * and only then shows it and emits imageSelected. A picture set from outside through setImagePath
 * or setPixmap is shown without that signal. The source picture and its path are kept so that a
 * resize can scale from the original.
 */
#include "TVCThumbnailButton.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCCameraSnapshot.h"
#include "TVCCropDialog.h"
#include "TVCDateTime.h"
#include "TVCDpiHelper.h"
#include "frontkit-channels.h"
#include "frontkit.h"

#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <util/config-file.h>

#include <memory>

namespace {

// 3840 x 2160 is the largest picture taken.
constexpr qint64 kMaxPixels = 3840LL * 2160LL;

// Null when there is no application object; the callers then do without stored settings.
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// Made on first use, mode 0700 under a unique name; removed with its files when the process ends.
QTemporaryDir &croppedImageDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/cropedImages-XXXXXX"));
    return dir;
}

// Warnings and the file dialog belong to the top-level view, or to the widget's own window when
// there is no such view.
QWidget *warningParent(QWidget *widget)
{
    QWidget *top = tvc_get_toplevel_view(widget);
    return top ? top : widget->window();
}

void warn(QWidget *parent, const QString &message)
{
    TVCAlertView::warning(parent, QObject::tr("Alert.Title"), message);
}

// Moves the button's text into a label beside an icon label, with stretches on both sides to
// centre the pair. The text must be set beforehand; it is cleared at the end so that it is not
// drawn twice.
void buttonWithIcon(QPushButton *button)
{
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *icon = new QLabel(button);
    icon->setObjectName(QStringLiteral("icon"));
    auto *text = new QLabel(button->text(), button);
    text->setObjectName(QStringLiteral("text"));
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    button->setText(QString());
}

} // namespace

// Empty when the folder could not be made, so callers have to check before building a path.
QString tvc_private_temp_dir()
{
    QTemporaryDir &dir = croppedImageDir();
    return dir.isValid() ? dir.path() : QString();
}

// Names carry the time in seconds, and a counter separates pictures from the same second:
// cropedImage-1700000000.png, then cropedImage-1700000000-1.png. The file is not created here, so
// the name is free only until someone writes it. The extension includes its dot.
QString tvc_croped_image_path(const QString &extension)
{
    const QString folder = tvc_private_temp_dir();
    if (folder.isEmpty())
        return QString();
    const QString stem = folder + QStringLiteral("/cropedImage-%1").arg(tvc_now_time_t());
    QString path = stem + extension;
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1").arg(n) + extension;
    return path;
}

TVCSelectImageButton::TVCSelectImageButton(QWidget *parent, TVCDpiHelper dpiHelper) : QLabel(parent)
{
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(84)});
    // The hover comes as Qt's hover events here, so the button needs no native window: under X11
    // without a compositor a translucent native child shows whatever lay behind it, and makes
    // its dialog's widgets native too.
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_TranslucentBackground);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCSelectImageButton"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    imageLabel = new QLabel(this);
    imageLabel->setObjectName(QStringLiteral("imageLabel"));
    maskBgWidget = new QWidget(this);
    maskBgWidget->setObjectName(QStringLiteral("maskBgWidget"));
    column->addWidget(imageLabel);
    column->addWidget(maskBgWidget);
    auto *maskColumn = new QVBoxLayout(maskBgWidget);
    maskColumn->setContentsMargins(0, 0, 0, 0);
    maskColumn->setSpacing(0);
    takeButton = new QPushButton(tr("SelectImageButton.Take"), maskBgWidget);
    takeButton->setObjectName(QStringLiteral("takeButton"));
    selectButton = new QPushButton(tr("SelectImageButton.Select"), maskBgWidget);
    selectButton->setObjectName(QStringLiteral("selectButton"));
    for (QPushButton *button : {takeButton, selectButton}) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        maskColumn->addWidget(button);
        buttonWithIcon(button);
    }

    // A child of the image label, so it disappears along with it when the mask shows. It is in no
    // layout, which is why centreIcon places it.
    iconLabel = new QLabel(imageLabel);
    iconLabel->setObjectName(QStringLiteral("icon"));
    iconLabel->lower();
    iconLabel->installEventFilter(this);
    setScaledContents(true);
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(takeButton),
                            static_cast<QWidget *>(selectButton)})
        widget->setMouseTracking(true);
    takeButton->installEventFilter(this);
    selectButton->installEventFilter(this);

    maskBgWidget->hide();
    // A hidden part gives up its space, so the image or the mask can fill the whole button.
    for (QWidget *widget : {maskBgWidget, static_cast<QWidget *>(imageLabel)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(false);
        widget->setSizePolicy(policy);
    }
    // Connects on_takeButton_clicked and on_selectButton_clicked through the object names given
    // above.
    QMetaObject::connectSlotsByName(this);
}

QString TVCSelectImageButton::getLang() const
{
    return tvc_get_current_language();
}

void TVCSelectImageButton::setImagePath(const QString &path)
{
    // Kept even when the file is missing: resizeEvent checks again and shows the picture if it has
    // appeared by then.
    imagePath = path;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        pixmap = QPixmap();
        imageLabel->setPixmap(QPixmap());
        iconLabel->show();
        return;
    }
    setPixmap(QPixmap(path));
}

// Scales the picture to cover the target, cuts out the middle and rounds the corners. Without a
// valid target size the button's current size is used. The unscaled picture is stored first, so
// even a button with no size yet can draw it on a later resize.
void TVCSelectImageButton::setPixmap(const QPixmap &picture, const QSize &targetSize)
{
    pixmap = picture;
    const QSize target = targetSize.isValid() ? targetSize : size();
    if (picture.isNull() || target.isEmpty()) {
        imageLabel->setPixmap(picture);
        iconLabel->show();
        return;
    }
    QPixmap scaled;
    QRect cut;
    // Compares the two aspect ratios by cross-multiplying, in 64 bits so that large pictures do
    // not overflow. A 400 x 200 picture for a 100 x 100 target gives 40000 > 20000: it is scaled
    // by height to 200 x 100 and the cut starts at x = 50. A relatively taller picture is scaled
    // by width and cut at top and bottom.
    if (qint64(picture.width()) * target.height() > qint64(picture.height()) * target.width()) {
        scaled = picture.scaledToHeight(target.height(), Qt::FastTransformation);
        cut = QRect((scaled.width() - target.width()) / 2, 0, target.width(), target.height());
    } else {
        scaled = picture.scaledToWidth(target.width(), Qt::FastTransformation);
        cut = QRect(0, (scaled.height() - target.height()) / 2, target.width(), target.height());
    }
    const QPixmap middle = scaled.copy(cut);
    QPixmap rounded(middle.size());
    rounded.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap it paints on is used.
        QPainter painter(&rounded);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        const qreal radius = TVCDpiHelper::calculate(this, 4.0);
        clip.addRoundedRect(QRectF(rounded.rect()), radius, radius);
        painter.setClipPath(clip);
        painter.drawPixmap(0, 0, middle);
    }
    imageLabel->setPixmap(rounded);
    iconLabel->hide();
}

// Only the icon's state changes, not the widget's own. showMask reads it, so a disabled button
// keeps its two choices hidden.
void TVCSelectImageButton::setButtonEnabled(bool enabled)
{
    iconLabel->setEnabled(enabled);
    tvc_flush_style(iconLabel);
}

QString TVCSelectImageButton::getImageDir()
{
    config_t *config = globalConfig();
    const char *stored = config ? config_get_string(config, "SelectImageButton", "ImageDir") : nullptr;
    if (stored && *stored)
        return QString::fromUtf8(stored);
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    const QString dir = pictures.isEmpty() ? QString() : pictures.constFirst();
    // Stores the fallback, so the next call finds it in the settings.
    setImageDir(dir);
    return dir;
}

void TVCSelectImageButton::setImageDir(const QString &dir)
{
    config_t *config = globalConfig();
    if (!config)
        return;
    config_set_string(config, "SelectImageButton", "ImageDir", dir.toUtf8().constData());
    // Written through a temporary file, so a failed write does not damage the settings; no backup
    // is kept.
    config_save_safe(config, "tmp", nullptr);
}

// Hover moves arrive repeatedly, and the flag lets only the first of them act. After a click has
// hidden the mask, it does not come back until the pointer has left and returned.
void TVCSelectImageButton::showMask()
{
    if (hovering)
        return;
    hovering = true;
    maskBgWidget->setVisible(iconLabel->isEnabled());
    imageLabel->setVisible(!maskBgWidget->isVisible());
}

void TVCSelectImageButton::hideMask()
{
    if (!hovering)
        return;
    hovering = false;
    maskBgWidget->hide();
    imageLabel->show();
}

// Needed after a size change of either the button or the icon, hence the calls from resizeEvent
// and eventFilter.
void TVCSelectImageButton::centreIcon()
{
    iconLabel->move((width() - iconLabel->width()) / 2, (height() - iconLabel->height()) / 2);
}

bool TVCSelectImageButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        showMask();
        break;
    case QEvent::HoverLeave:
        hideMask();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

bool TVCSelectImageButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == iconLabel && event->type() == QEvent::Resize)
        centreIcon();
    return QLabel::eventFilter(watched, event);
}

// Draws from the file, or else from the stored picture, and not from the scaled thumbnail, which
// would lose quality with each resize.
void TVCSelectImageButton::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    centreIcon();
    if (!imagePath.isEmpty() && QFileInfo::exists(imagePath))
        setPixmap(QPixmap(imagePath), event->size());
    else if (!pixmap.isNull())
        setPixmap(pixmap, event->size());
}

// The checks go from cheap to costly: size from the header, minimum, maximum, then decoding and
// cropping. A refusal or a cancelled dialog leaves the current picture as it was.
void TVCSelectImageButton::on_selectButton_clicked()
{
    maskBgWidget->hide();
    emit selectButtonClicked();
    setFocus();

    QWidget *top = warningParent(this);
    const QString file = QFileDialog::getOpenFileName(top, tr("Browse"), getImageDir(),
                                                      QStringLiteral("Image Files (*.jpg *.jpeg *.bmp *.png)"));
    if (file.isEmpty())
        return;
    // Remembered before the checks, so the next dialog opens here even if this file is refused.
    setImageDir(QFileInfo(file).absolutePath());

    // The size is read from the header, so that an oversized file is refused before it is decoded.
    QImageReader reader(file);
    const QSize size = reader.size();
    if (!size.isValid()) {
        warn(top, tr("SelectImage.Alert.Message.ErrorPhoto"));
        return;
    }
    // One side below the minimum is enough to refuse. skipSizeCheck lifts only this test, not the
    // upper limit.
    if (!skipSizeCheck && (size.width() < imageSize.width() || size.height() < imageSize.height())) {
        warn(top, tr("SelectImage.Alert.Message.PhotoTooSmall").arg(imageSize.width()).arg(imageSize.height()));
        return;
    }
    // The limit is on the area, not the sides: 4000 x 2000 is 8000000 pixels and passes, while
    // 4000 x 2100 is 8400000 and exceeds the 8294400 allowed.
    if (qint64(size.width()) * size.height() > kMaxPixels) {
        warn(top, tr("SelectImage.Alert.Message.PhotoTooLarge"));
        return;
    }
    const QImage image = reader.read();
    // A readable header does not mean that the rest of the file decodes.
    if (image.isNull()) {
        warn(top, tr("SelectImage.Alert.Message.ErrorPhoto"));
        return;
    }

    QPixmap cropped;
    if (tvc_crop_image(cropped, QPixmap::fromImage(image), imageSize, TVCCropImage::Ok | TVCCropImage::Cancel, this)
            != TVCCropImage::Ok
        || cropped.isNull())
        return;
    acceptCropped(cropped, top);
}

void TVCSelectImageButton::on_takeButton_clicked()
{
    maskBgWidget->hide();
    emit takeButtonClicked();
    setFocus();

    QString cameraId;
    // Going back from the crop dialog opens the camera again; any other result, or no snapshot,
    // ends the loop.
    for (;;) {
        QString snapshot;
        {
            // The block destroys the camera dialog before the crop dialog opens.
            TVCTakeCameraSnapshot dialog(cameraId, this);
            snapshot = dialog.getSnapshot();
        }
        if (snapshot.isEmpty())
            return;
        QPixmap cropped;
        const int code = tvc_crop_image_file(cropped, snapshot, imageSize, TVCCropImage::Ok | TVCCropImage::Back, this);
        // The snapshot is deleted however the cropping ended, as the result is already in memory.
        QFile::remove(snapshot);
        if (code == TVCCropImage::Back)
            continue;
        if (code == TVCCropImage::Ok && !cropped.isNull())
            acceptCropped(cropped, warningParent(this));
        return;
    }
}

// The picture is saved before the callback is asked, because the callback also receives the path.
// Without a callback it is accepted. If it is refused, the shown picture and path stay as they
// were, and the saved file remains until the folder is removed.
void TVCSelectImageButton::acceptCropped(const QPixmap &cropped, QWidget *parent)
{
    const QString path = tvc_croped_image_path(QStringLiteral(".png"));
    if (path.isEmpty() || !cropped.save(path, "PNG")) {
        warn(parent, tr("SelectImage.Alert.Message.ErrorPhoto"));
        return;
    }
    const auto [accepted, message] = saveCallback ? saveCallback(cropped, path) : std::make_pair(true, QString());
    if (!accepted) {
        warn(parent, message);
        return;
    }
    setPixmap(cropped, size());
    imagePath = path;
    // Emitted last, so a listener finds the new picture and path already in place.
    emit imageSelected(path);
}
