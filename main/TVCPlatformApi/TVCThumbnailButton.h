#pragma once
// The thumbnail of a live-info dialog: the current picture cropped to the button's shape, or a
// placeholder icon; on hover a camera snapshot or an image file can replace it, cropped to the
// thumbnail's aspect and saved as a PNG in the program's private temporary folder.

#include <QLabel>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <utility>

class QPushButton;
class QWidget;
class TVCDpiHelper;

// A new file path "cropedImage-<seconds>[-n]<extension>" in the process's private temporary
// folder (0700, removed at exit); empty when the folder cannot be made.
QString tvc_croped_image_path(const QString &extension);
// That private temporary folder; empty when it cannot be made.
QString tvc_private_temp_dir();

class TVCSelectImageButton : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString lang READ getLang)

public:
    // (cropped picture, its file) -> (accepted, message shown when not)
    using SaveCallback = std::function<std::pair<bool, QString>(const QPixmap &, const QString &)>;

    TVCSelectImageButton(QWidget *parent, TVCDpiHelper dpiHelper);

    void setImagePath(const QString &path);
    QString getImagePath() const { return imagePath; }
    void setImageSize(const QSize &size) { imageSize = size; }
    QSize getImageSize() const { return imageSize; }
    // An invalid target size means the button's size.
    void setPixmap(const QPixmap &picture, const QSize &targetSize = QSize());
    // The picture last given or chosen, before its crop to the button.
    const QPixmap &getPixmap() const { return pixmap; }
    void setButtonEnabled(bool enabled);
    void setSaveCallback(const SaveCallback &callback) { saveCallback = callback; }
    QString getLang() const;

    // The folder the next file dialog opens in: the last chosen, else the user's pictures folder.
    static QString getImageDir();
    static void setImageDir(const QString &dir);

    // Lets a dialog that accepts smaller pictures skip the minimum-size check.
    bool skipSizeCheck = false;

signals:
    void imageSelected(const QString &imageFilePath);
    void takeButtonClicked();
    void selectButtonClicked();

public slots:
    void on_takeButton_clicked();
    void on_selectButton_clicked();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showMask();
    void hideMask();
    void centreIcon();
    // Saves the cropped picture and shows it; the warnings go over warningParent.
    void acceptCropped(const QPixmap &cropped, QWidget *warningParent);

    QLabel *imageLabel = nullptr;
    QWidget *maskBgWidget = nullptr;
    QPushButton *takeButton = nullptr;
    QPushButton *selectButton = nullptr;
    QLabel *iconLabel = nullptr;
    bool hovering = false;
    QString imagePath;
    QSize imageSize{440, 245};
    SaveCallback saveCallback;
    QPixmap pixmap;
};
