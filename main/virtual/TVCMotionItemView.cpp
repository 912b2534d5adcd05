/*
 * Shows a record's thumbnail in a label widget and lends such widgets out from one process-wide
 * pool. takeFromPool marks a tile as in use and stores the record; giving the tile a real size
 * then asks the thumbnail cache for pictures, which arrive in thumbnailProcessFinished and are
 * drawn by paintEvent. giveBackToPool cuts the borrower's connections, unparents the tile and
 * makes it idle again. At the end of the application freePool calls borrowed tiles back before it
 * deletes anything. The pool functions share one static Pool without a lock, so they belong on the
 * main thread.
 */
#include "TVCMotionItemView.h"

#include "TVCImageListView.h"

#include "TVCDpiHelper.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Tiles made by one new[]. They can be released only together through delete[] on first, so a tile
// inside a block must not be deleted alone.
struct Block {
    TVCMotionItemView *first = nullptr;
    TVCMotionItemView *last = nullptr; // one past the last tile
};

struct Pool {
    QList<TVCMotionItemView *> idle;
    std::vector<Block> blocks;
    // Tiles taken and not given back: the image lists holding them give them back first.
    QList<TVCMotionItemView *> taken;
    bool exitHooked = false;
    bool freed = false;
};

Pool &pool()
{
    static Pool p;
    return p;
}

// Counted in the constructor and destructor, so it covers block tiles and tiles made on demand
// alike.
std::atomic<int> g_liveTiles{0};

// The tile may lie outside the array it is compared with, where the built-in pointer order is
// unspecified; std::less gives a total order. A block of 3 covers first to first + 2.
bool inBlock(const TVCMotionItemView *tile)
{
    for (const Block &block : pool().blocks) {
        if (std::less_equal<const TVCMotionItemView *>()(block.first, tile)
            && std::less<const TVCMotionItemView *>()(tile, block.last))
            return true;
    }
    return false;
}

bool onAppThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QSvgRenderer &badgeRenderer()
{
    static QSvgRenderer renderer(QStringLiteral(":/images/virtual/icon-motion-badge.svg"));
    return renderer;
}

} // namespace

TVCMotionItemView::TVCMotionItemView(QWidget *parent) : QLabel(parent)
{
    ++g_liveTiles;
    // An explicit hide keeps the tile invisible even when its parent is shown later, so whoever
    // places it must show it.
    hide();
    setObjectName(QStringLiteral("movieView"));
    setWindowTitle(QStringLiteral("ToolBox"));
    setCursor(Qt::ArrowCursor);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 4, 4, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setSpacing(0);
    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    row->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignTop);
    m_layout->addLayout(row);
    m_layout->addStretch(1);
    installEventFilter(this);
    m_closeButton->hide();
    // The record is read at click time, so a reused tile reports the one it shows now.
    connect(m_closeButton, &QPushButton::clicked, this, [this]() { emit deleteFileButtonClicked(m_data); });
}

TVCMotionItemView::~TVCMotionItemView()
{
    --g_liveTiles;
    // A tile can also die outside freePool, for example with its parent; leaving both lists keeps
    // dangling pointers out of the pool.
    pool().taken.removeOne(this);
    pool().idle.removeOne(this);
}

int TVCMotionItemView::liveTiles()
{
    return g_liveTiles.load();
}

void TVCMotionItemView::setData(const MotionData &md, bool kind)
{
    m_kind = kind;
    m_data = md;
    // takeFromPool fixes the size at 1x1 first, so a fresh tile asks for nothing here; a tile
    // already sized asks at once for its new record.
    if (minimumWidth() >= 2 && minimumHeight() >= 2)
        askForThumbnail(minimumSize());
}

void TVCMotionItemView::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void TVCMotionItemView::setBadgeHidden(bool hidden)
{
    m_badge = !hidden;
    update();
}

void TVCMotionItemView::setCloseButtonHidden(bool hidden)
{
    m_closeButton->setHidden(hidden);
}

void TVCMotionItemView::refreshHover(const QPoint &globalPos)
{
    // Needs no Enter or Leave event, so it also works when a tile moves under a resting pointer. A
    // record that cannot be deleted keeps the button hidden.
    m_closeButton->setVisible(rect().contains(mapFromGlobal(globalPos)) && m_data.canDelete);
}

void TVCMotionItemView::setImageSize(const QSize &size)
{
    if (size == m_imageSize)
        return;
    // Stored before the resize, because eventFilter compares the new size with it and would
    // otherwise request the same thumbnail twice.
    m_imageSize = size;
    setFixedSize(size);
    askForThumbnail(size);
}

void TVCMotionItemView::askForThumbnail(const QSize &size)
{
    if (size.width() < 2 || size.height() < 2)
        return;
    double dpi = 0;
    if (m_inUse)
        dpi = TVCDpiHelper::getDpi(this);
    TVCMotionThumbnailCache::instance()->requestThumbnail(this, m_data, size, dpi, m_kind);
}

void TVCMotionItemView::thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normal,
                                                 const QPixmap &selected)
{
    // Pictures for a tile given back, or now showing another record, are dropped.
    if (!m_inUse || itemId != m_data.itemId)
        return;
    m_normalPixmap = normal;
    m_selectedPixmap = selected;
    // The argument tells where the caller runs. Repainting has to happen in the tile's own thread,
    // so a call from elsewhere is queued.
    if (thread == this->thread())
        update();
    else
        QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

void TVCMotionItemView::keepConnections(QMetaObject::Connection clicked, QMetaObject::Connection deleted)
{
    // Kept so that giveBackToPool can cut just these two; the constructor's own connection to the
    // delete button must survive reuse.
    m_clickedConnection = clicked;
    m_deleteConnection = deleted;
}

bool TVCMotionItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: emit clicked(this); break;
        case QEvent::Enter: m_closeButton->setVisible(m_data.canDelete); break;
        case QEvent::Leave: m_closeButton->hide(); break;
        case QEvent::Resize:
            // setImageSize asked for its own size already.
            if (minimumWidth() >= 2 && minimumHeight() >= 2 && size() != m_imageSize)
                askForThumbnail(size());
            break;
        default: break;
        }
    }
    return QLabel::eventFilter(watched, event);
}

void TVCMotionItemView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Source mode replaces the old pixels with transparency instead of blending over them, so
    // nothing shines through a picture that is missing or partly transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QPixmap &picture = m_selected ? m_selectedPixmap : m_normalPixmap;
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
    if (m_badge && badgeRenderer().isValid()) {
        // The badge sits at the lower left. With side 23, margin 7 and a height of 100,
        // rect().bottom() is 99 and the badge starts at y 69.
        const int side = TVCDpiHelper::calculate(this, 23);
        const int margin = TVCDpiHelper::calculate(this, 7);
        badgeRenderer().render(&painter, QRectF(rect().left() + margin, rect().bottom() - side - margin, side, side));
    }
}

// ---- the pool

void TVCMotionItemView::reservePool(int count, bool topUp)
{
    // Widgets need a widget application; a plain core application reserves nothing.
    if (count <= 0 || !onAppThread() || pool().freed || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The first use hooks the pool's end, whoever reserves or takes first.
    cleanupPoolOnExit();
    // Topping up counts the idle tiles: a count of 20 with 5 idle adds a block of 15. Without it a
    // full block is added.
    if (topUp) {
        count -= pool().idle.size();
        if (count <= 0)
            return;
    }
    auto *tiles = new TVCMotionItemView[count];
    pool().blocks.push_back({tiles, tiles + count});
    for (int i = 0; i < count; ++i)
        pool().idle.append(tiles + i);
}

TVCMotionItemView *TVCMotionItemView::takeFromPool(const MotionData &md, bool kind)
{
    cleanupPoolOnExit();
    // An empty pool makes a single tile outside the blocks; it joins the idle ones when given
    // back.
    TVCMotionItemView *tile = pool().idle.isEmpty() ? new TVCMotionItemView : pool().idle.takeFirst();
    tile->m_inUse = true;
    tile->setFixedSize(1, 1);
    tile->m_imageSize = QSize(1, 1);
    tile->m_normalPixmap = QPixmap();
    tile->m_selectedPixmap = QPixmap();
    tile->m_selected = false;
    tile->setData(md, kind);
    tile->m_closeButton->hide();
    pool().taken.append(tile);
    return tile;
}

void TVCMotionItemView::giveBackToPool(TVCMotionItemView *tile)
{
    if (!tile)
        return;
    // Cleared first, so a thumbnail that arrives late is dropped.
    tile->m_inUse = false;
    tile->hide();
    // Without a parent the tile no longer dies with the list that borrowed it.
    tile->setParent(nullptr);
    tile->setFixedSize(1, 1);
    tile->m_imageSize = QSize(1, 1);
    QObject::disconnect(tile->m_clickedConnection);
    QObject::disconnect(tile->m_deleteConnection);
    tile->m_clickedConnection = {};
    tile->m_deleteConnection = {};
    pool().taken.removeOne(tile);
    if (pool().freed) {
        // After the pool was freed a tile made on demand is deleted at once.
        if (!inBlock(tile))
            delete tile;
        return;
    }
    // Giving a tile back twice must not list it twice, or two borrowers would get the same widget.
    if (!pool().idle.contains(tile))
        pool().idle.append(tile);
}

void TVCMotionItemView::cleanupPoolOnExit()
{
    Pool &p = pool();
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application the flag stays false, so a later call can still hook the end.
    if (p.exitHooked || !app)
        return;
    p.exitHooked = true;
    // aboutToQuit: the widgets and the application still live, so lists can give tiles back.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &TVCMotionItemView::freePool, Qt::DirectConnection);
    // An application that ends without its event loop frees the pool first thing in its
    // destructor, while its widgets still live.
    qAddPostRoutine(&TVCMotionItemView::freePool);
}

void TVCMotionItemView::freePool()
{
    Pool &p = pool();
    if (p.freed)
        return;
    // Tiles still in lists go back first, so that no tile is parented when it is deleted and no
    // list later gives back a tile that is gone.
    while (!p.taken.isEmpty()) {
        TVCMotionItemView *tile = p.taken.first();
        TVCImageListView *list = nullptr;
        for (QWidget *w = tile->parentWidget(); w && !list; w = w->parentWidget())
            list = qobject_cast<TVCImageListView *>(w);
        if (list)
            list->giveBackAllTiles();
        // Covers a tile with no list above it, or one its list did not return; every round thus
        // shrinks taken and the loop ends.
        if (p.taken.contains(tile))
            giveBackToPool(tile);
    }
    while (!p.idle.isEmpty()) {
        TVCMotionItemView *tile = p.idle.takeFirst();
        // A block tile just leaves the idle list here and is destroyed by delete[] below.
        if (!inBlock(tile))
            delete tile;
    }
    while (!p.blocks.empty()) {
        Block block = p.blocks.front();
        p.blocks.erase(p.blocks.begin());
        delete[] block.first;
    }
    p.idle.clear();
    // Set last: while tiles come back above, giveBackToPool must still put them among the idle
    // ones.
    p.freed = true;
}

int TVCMotionItemView::idleCount()
{
    return pool().idle.size();
}

int TVCMotionItemView::blockCount()
{
    return int(pool().blocks.size());
}
