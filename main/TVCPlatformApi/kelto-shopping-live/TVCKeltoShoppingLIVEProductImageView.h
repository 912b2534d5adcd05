#pragma once
// The thumbnail of a product row: one of the four variants the data manager makes at the view's
// size (plain or with the living badge, each normal or hovered), a placeholder until they come,
// and a left click that opens the product's page.

#include "TVCKeltoShoppingLIVEDataManager.h"

#include <QLabel>
#include <QPixmap>

class TVCKeltoShoppingLIVEProductImageView : public QLabel, public TVCKeltoShoppingLIVEImageProcessFinished {
    Q_OBJECT

public:
    explicit TVCKeltoShoppingLIVEProductImageView(QWidget *parent = nullptr);

    void setImage(const QString &productUrl, const QString &imageUrl, const QString &imagePath, bool showLivingBadge,
                  bool inLiveInfo);
    void setPixmaps(const QString &productUrl, const QPixmap &normal, const QPixmap &hovered, bool showLivingBadge,
                    bool inLiveInfo);
    void hoverEnter();
    void hoverLeave();
    void processFinished(bool ok, QThread *thread, const QString &url, const QPixmap &normal, const QPixmap &hovered,
                         const QPixmap &living, const QPixmap &livingHovered) override;

    QString getImageUrl() const { return imageUrl; }
    bool isHovered() const { return hovered; }
    // Whether the chosen pair is there to be painted (else the placeholder is).
    bool hasImages() const;

    // Opens the page of a product, http(s) only, logging the click under the row's module.
    static void openProductPage(const QString &url, bool fromLiveInfo, const char *control);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestImages(const QSize &size);

    bool showLivingBadge = false;
    bool hovered = false;
    bool inLiveInfo = false;
    QString productUrl;
    QString imageUrl;
    QString imagePath;
    QPixmap normalPixmap;
    QPixmap hoveredPixmap;
    QPixmap livingPixmap;
    QPixmap livingHoveredPixmap;
};
