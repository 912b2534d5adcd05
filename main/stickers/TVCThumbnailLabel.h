#pragma once
// One reaction sticker in a page of the reaction panel: the thumbnail scaled into the tile, an
// eight-frame loading animation while the sticker is prepared, a selection border, and a disk
// cache of downloaded thumbnails kept per sticker version.

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>
#include <QUrl>

class TVCThumbnailLabel : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QSize loadingIconSize READ loadingIconSize WRITE setLoadingIconSize)
    Q_PROPERTY(double radio READ radio WRITE setRadio)

public:
    explicit TVCThumbnailLabel(QWidget *parent = nullptr);

    QSize loadingIconSize() const { return m_loadingIconSize; }
    void setLoadingIconSize(const QSize &size);
    double radio() const { return m_radio; }
    void setRadio(double radio);

    void setCacheFolder(const QString &folder) { cacheFolder = folder; }
    void setUrl(const QUrl &value) { url = value; }
    void setVersion(qint64 value) { version = value; }
    QUrl thumbnailUrl() const { return url; }

    void LoadThumbnail(const QString &path, bool fromNetwork, qint64 version);
    void SetSelected(bool selected);
    bool isSelected() const;
    QString GetCachePath() const;
    bool LoadFromCache();
    void UpdatePixmapRect();

    void setLoading(bool value);
    bool isLoading() const { return loading; }
    int loadingFrameNumber() const { return loadingFrame; }
    // One tick of the panel's shared 100 ms timer.
    void stepLoading();

    bool hasPixmap() const { return !pixmap.isNull(); }
    QRect pixmapArea() const { return pixmapRect; }

public slots:
    void RefreshDownload(QByteArray data);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showImage(const QImage &image);

    QPixmap pixmap;
    QRect pixmapRect;
    QRect loadingRect;
    QLabel *border = nullptr;
    QSvgRenderer renderer;
    bool loading = false;
    int loadingFrame = 1;
    QSize m_loadingIconSize;
    double m_radio = 1.0;
    QString cacheFolder;
    QUrl url;
    qint64 version = 0;
};
