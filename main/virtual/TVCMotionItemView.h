#pragma once
// One motion record as a tile of an image list: its thumbnail, a yellow frame while selected, a
// motion badge and a delete button on hover. Tiles come from a process-wide pool that the image
// lists borrow from and give back to; the pool is freed once when the application quits.

#include "MotionData.h"
#include "TVCMotionThumbnailCache.h"

#include <QLabel>
#include <QMetaObject>
#include <QPixmap>

class QPushButton;
class QVBoxLayout;

class TVCMotionItemView : public QLabel, public TVCResourcesThumbnailProcessFinished {
    Q_OBJECT
    Q_PROPERTY(QSize imageSize READ imageSize WRITE setImageSize)

public:
    explicit TVCMotionItemView(QWidget *parent = nullptr);
    ~TVCMotionItemView() override;

    void setData(const MotionData &md, bool kind);
    const MotionData &data() const { return m_data; }
    bool kind() const { return m_kind; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setBadgeHidden(bool hidden);
    bool isBadgeShown() const { return m_badge; }
    void setCloseButtonHidden(bool hidden);
    // The delete button shows exactly while globalPos lies inside the tile.
    void refreshHover(const QPoint &globalPos);
    QSize imageSize() const { return m_imageSize; }
    void setImageSize(const QSize &size);
    bool inUse() const { return m_inUse; }
    QPixmap normalPixmap() const { return m_normalPixmap; }
    QPixmap selectedPixmap() const { return m_selectedPixmap; }
    QPushButton *closeButton() const { return m_closeButton; }

    void thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normalPixmap,
                                  const QPixmap &selectedPixmap) override;

    // The connections an image list makes to the tile; cut when the tile goes back.
    void keepConnections(QMetaObject::Connection clicked, QMetaObject::Connection deleted);

    // ---- the pool (main thread only)
    static void reservePool(int count, bool topUp);
    static TVCMotionItemView *takeFromPool(const MotionData &md, bool kind);
    static void giveBackToPool(TVCMotionItemView *tile);
    // Frees the pool when the application quits or, without a quit, as it is destroyed (Qt still
    // running); safe to call more than once.
    static void cleanupPoolOnExit();
    static void freePool();
    static int idleCount();
    static int blockCount();
    // Tiles alive now (tests count them).
    static int liveTiles();

signals:
    void clicked(TVCMotionItemView *view);
    void deleteFileButtonClicked(MotionData data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void askForThumbnail(const QSize &size);

    MotionData m_data;
    bool m_inUse = false;
    bool m_kind = false;
    bool m_selected = false;
    bool m_badge = false;
    QPixmap m_normalPixmap;
    QPixmap m_selectedPixmap;
    QMetaObject::Connection m_clickedConnection;
    QMetaObject::Connection m_deleteConnection;
    QSize m_imageSize{1, 1};
    QVBoxLayout *m_layout = nullptr;
    QPushButton *m_closeButton = nullptr;
};
