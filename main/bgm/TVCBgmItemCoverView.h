/*
 * Callers fill the panel through the Set methods and listen to CoverPressed, which carries the
 * pointer's offset from where the press began. Both image widgets receive the same pixmap and
 * scale it only while painting.
 */
#pragma once
// The music dock's panel for the current song: its cover, blurred behind and sharp in front,
// with title, producer and a playing animation; dragging it moves the dock.

#include <QFrame>
#include <QLabel>
#include <QPixmap>

class QMovie;
class TVCScrollingLabel;

class TVCBgmItemCoverImage : public QLabel {
    Q_OBJECT
public:
    explicit TVCBgmItemCoverImage(QWidget *parent = nullptr, bool rounded = false);
    void SetPixmap(const QPixmap &pixmap);
    QPixmap Pixmap() const { return pixmap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap pixmap;
    // Chosen at construction: true clips the picture to rounded corners, false fills the plain
    // rectangle.
    bool rounded = false;
};

class TVCBgmItemCoverView : public QFrame {
    Q_OBJECT

public:
    explicit TVCBgmItemCoverView(QWidget *parent = nullptr);
    ~TVCBgmItemCoverView() override;

    void SetCoverPath(const QString &path);
    void SetCoverImage(const QImage &image);
    void SetTitleAndProducer(const QString &title, const QString &producer);
    void SetPlaying(bool on);
    void OnDpiChanged();
    QString CoverPath() const { return coverPath; }
    QString Title() const;
    QString Producer() const;
    bool IsPlaying() const;

public slots:
    // Recomputes the blur and all hand-placed geometry from the current width, so it can be called
    // repeatedly.
    void ResizeUI();

signals:
    void CoverPressed(QPoint point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPixmap(const QPixmap &pixmap);
    void placePlayingLabel();

    TVCBgmItemCoverImage *background = nullptr;
    TVCBgmItemCoverImage *cover = nullptr;
    QFrame *titleFrame = nullptr;
    QFrame *producerFrame = nullptr;
    TVCScrollingLabel *titleLabel = nullptr;
    TVCScrollingLabel *producerLabel = nullptr;
    QLabel *playingLabel = nullptr;
    // Not owned by a parent; the destructor releases it.
    QMovie *movie = nullptr;
    // Last non-empty path given to SetCoverPath; images set directly do not change it.
    QString coverPath;
    QString title;
    QString producer;
    // In the view's own coordinates, and meaningful only while pressed is true.
    QPoint pressPos;
    bool pressed = false;
};
