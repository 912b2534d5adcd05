#pragma once
// The picture of one beauty preset: a push button that paints an icon file clipped to rounded
// corners and veils it while disabled.

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class FilterItemIcon : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor layerColor READ layerColor WRITE setLayerColor)

public:
    explicit FilterItemIcon(QWidget *parent = nullptr);

    QColor layerColor() const { return layerColor_; }
    void setLayerColor(const QColor &color);
    // Loads the icon; a missing file keeps the shown picture, an unreadable one empties it.
    void SetPixmapPath(const QString &path);
    const QPixmap &pixmap() const { return picture; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor layerColor_{0, 0, 0, 80};
    QPixmap picture;
};
