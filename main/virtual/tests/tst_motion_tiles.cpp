// Motion tiles, their pool and thumbnails, and the tile grid that reuses them, over real
// picture files in a private user folder.

#include "TVCImageListView.h"
#include "TVCMotionButtons.h"
#include "TVCMotionItemView.h"
#include "TVCMotionThumbnailCache.h"

#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QSet>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A picture of three vertical bands (red, green, blue) or three horizontal ones.
QString writeBands(const QString &name, const QSize &size, bool vertical, bool transparent = false)
{
    // The format needs an alpha channel, or the transparent fill would not survive for the
    // pictures without bands.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!transparent) {
        QPainter painter(&image);
        const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            // The extra pixel covers what the division cuts off. At a width of 100 the bands start
            // at 0, 33 and 66 and are 34 wide, so the last one ends at column 99; with 33 that
            // column would stay transparent. Where bands overlap, the later one paints over the
            // earlier.
            if (vertical)
                painter.fillRect(QRect(i * size.width() / 3, 0, size.width() / 3 + 1, size.height()), colours[i]);
            else
                painter.fillRect(QRect(0, i * size.height() / 3, size.width(), size.height() / 3 + 1), colours[i]);
        }
    }
    const QString path = tvc::test::TestEnvironment::root() + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

// Without a thumbnail path the record gives a tile nothing to load, so tests that only count or
// move tiles start no picture work of their own.
MotionData record(const QString &id, const QString &thumbnail = QString(), bool canDelete = true)
{
    MotionData md;
    md.itemId = id;
    md.title = id;
    md.type = MotionType::Static;
    md.thumbnailPath = thumbnail;
    md.canDelete = canDelete;
    return md;
}

// The ids run from r0 upwards, so a shorter list is the beginning of a longer one: records(2)
// holds the same ids as the first two of records(5).
QList<MotionData> records(int count)
{
    QList<MotionData> list;
    for (int i = 0; i < count; ++i)
        list.append(record(QStringLiteral("r%1").arg(i)));
    return list;
}

// Counts answers that reached a receiver whose destructor had already run. It lives outside the
// receivers, so the count can still be read once they are gone.
int &calledAfterDeath()
{
    static int count = 0;
    return count;
}

// A receiver that is not a tile, to see the processor's pictures.
class Receiver : public QObject, public TVCResourcesThumbnailProcessFinished {
public:
    void thumbnailProcessFinished(QThread *thread, const QString &itemId, const QPixmap &normal,
                                  const QPixmap &selected) override
    {
        // The destructor enters the address in gone(), so finding it here means the call came
        // after the receiver's end.
        if (gone().contains(this))
            calledAfterDeath()++;
        calls++;
        // Two conditions in one: the thread handed in is the one running this call, and that one
        // is the application's main thread.
        onMainThread = thread == QThread::currentThread() && thread == qApp->thread();
        lastId = itemId;
        // Kept as images because the tests read single pixels, which a QPixmap does not offer.
        lastNormal = normal.toImage();
        lastSelected = selected.toImage();
    }
    // A new receiver may get the address of one destroyed earlier. Without this removal its first
    // answer would be counted as a call after death.
    Receiver() { gone().remove(this); }
    ~Receiver() override { gone().insert(this); }
    // Holds bare addresses that are compared but never followed, so entries may outlive the
    // objects they came from.
    static QSet<const void *> &gone()
    {
        static QSet<const void *> set;
        return set;
    }
    int calls = 0;
    bool onMainThread = false;
    QString lastId;
    QImage lastNormal;
    QImage lastSelected;
};

} // namespace

// The tile pool and the thumbnail cache last for the whole run and are shared by the tests. Pool
// counts are therefore compared with values read shortly before, not with fixed totals, and the
// thumbnail tests use record ids of their own so that no earlier picture answers for them.
class TestMotionTiles : public QObject {
    Q_OBJECT

private slots:
    void thumbnailsCropAndFrame_data();
    void thumbnailsCropAndFrame();
    void noThumbnailForAnEmptySizeOrRadius_data();
    void noThumbnailForAnEmptySizeOrRadius();
    void aNullSourcePictureLeavesTheFileToBeRead();
    void thumbnailForATileGivenBackIsDropped();
    void reservingTopsUpToTheIdleCount();
    void setItemsReusesTiles();
    void selectionIsRememberedUntilShown();
    void unselectableListIgnoresClicks();
    void deleteButtonOnlyForDeletableRecords();
    void hoverFollowsATileMovedUnderTheCursor();
    void buttonsFollowTheirStatus();
};

void TestMotionTiles::thumbnailsCropAndFrame_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("kind");
    // 300x100 into 60x60: scaled to 180x60, cropped 60 from each side: only green stays.
    QTest::newRow("wide, properties kind") << QSize(300, 100) << true << true;
    // The same the other way round: 100x300 is scaled to 60x180 and loses 60 rows at the top and
    // at the bottom, which leaves the green band.
    QTest::newRow("tall, dialog kind") << QSize(100, 300) << false << false;
}

void TestMotionTiles::thumbnailsCropAndFrame()
{
    QFETCH(QSize, source);
    QFETCH(bool, vertical);
    QFETCH(bool, kind);
    // The row's tag is part of the id and of the file name, so the second row cannot be answered
    // with the pictures the first one left in the cache.
    const QString id = QStringLiteral("bands-%1").arg(QTest::currentDataTag());
    const QString path = writeBands(id + QStringLiteral(".png"), source, vertical);
    Receiver receiver;
    TVCMotionThumbnailCache *cache = TVCMotionThumbnailCache::instance();
    cache->requestThumbnail(&receiver, record(id, path), QSize(60, 60), 1.0, kind);
    QTRY_COMPARE(receiver.calls, 1);
    QVERIFY(receiver.onMainThread);
    QCOMPARE(receiver.lastId, id);
    QCOMPARE(receiver.lastNormal.size(), QSize(60, 60));
    // Centre and the middle of every edge are green: the crop is centred.
    for (const QPoint &p : {QPoint(30, 30), QPoint(1, 30), QPoint(58, 30), QPoint(30, 1), QPoint(30, 58)})
        QCOMPARE(receiver.lastNormal.pixelColor(p), QColor(Qt::green));
    // Rounded corners are transparent; the selected picture has a yellow frame around it.
    QVERIFY(receiver.lastNormal.pixelColor(0, 0).alpha() < 40);
    // Taken at the middle of the top edge, since the corners are rounded away. The centre must
    // still show the picture, so the frame lies around it and does not cover it.
    QCOMPARE(receiver.lastSelected.pixelColor(30, 0), QColor(255, 255, 0));
    QCOMPARE(receiver.lastSelected.pixelColor(30, 30), QColor(Qt::green));

    // The same size again is served from the cache at once, with no job.
    cache->requestThumbnail(&receiver, record(id, path), QSize(60, 60), 1.0, kind);
    // Compared without waiting: the answer has to come inside requestThumbnail() itself, as no
    // event loop runs in between.
    QCOMPARE(receiver.calls, 2);
    // Another size of the same kind becomes that kind's geometry and is built anew.
    cache->requestThumbnail(&receiver, record(id, path), QSize(40, 30), 1.0, kind);
    // Still two right after the request, so the old 60x60 picture is not handed out in the
    // meantime; the third answer comes through the event loop.
    QCOMPARE(receiver.calls, 2);
    QTRY_COMPARE(receiver.calls, 3);
    QCOMPARE(receiver.lastNormal.size(), QSize(40, 30));
    QCOMPARE(cache->thumbnailGeometry(kind).size, QSize(40, 30));
    // The change of geometry also ends the use of the old pictures: the 60x60 ones are no longer
    // found under this id.
    QVERIFY(!cache->cachedThumbnails(id, QSize(60, 60), kind).ok);

    // A transparent thumbnail shows the kind's dark background.
    const QString clear = writeBands(id + QStringLiteral("-clear.png"), source, vertical, true);
    // A new id, because under the old one the cache already holds the banded picture at this size.
    cache->requestThumbnail(&receiver, record(id + QStringLiteral("-clear"), clear), QSize(40, 30), 1.0, kind);
    QTRY_COMPARE(receiver.calls, 4);
    // The point is the centre of 40x30, away from the frame and the rounded corners, so only the
    // background colour can show through.
    QCOMPARE(receiver.lastNormal.pixelColor(20, 15), kind ? QColor(39, 39, 39) : QColor(30, 30, 31));
}

void TestMotionTiles::noThumbnailForAnEmptySizeOrRadius_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty size") << QSize(0, 30) << 1.0 << QStringLiteral("thumb.png");
    // The size is usable here; the ratio of 0.0 is what brings the radius down to 0.
    QTest::newRow("radius 0") << QSize(40, 30) << 0.0 << QStringLiteral("thumb.png");
    // QSize does not count 1x1 as empty, yet the request must end in the same way as for the empty
    // size.
    QTest::newRow("1x1 tile") << QSize(1, 1) << 1.0 << QStringLiteral("thumb.png");
    QTest::newRow("file missing") << QSize(40, 30) << 1.0 << QStringLiteral("missing.png");
}

void TestMotionTiles::noThumbnailForAnEmptySizeOrRadius()
{
    QFETCH(QSize, size);
    QFETCH(double, dpi);
    QFETCH(QString, file);
    // Written for every row, so in the first three the file is there and only the size or the
    // ratio can be the cause. The last row names a file that is not written.
    writeBands(QStringLiteral("thumb.png"), QSize(40, 30), true);
    Receiver receiver;
    const QString path = tvc::test::TestEnvironment::root() + QLatin1Char('/') + file;
    TVCMotionThumbnailCache::instance()->requestThumbnail(&receiver, record(QStringLiteral("e-") + QTest::currentDataTag(), path),
                                                          size, dpi, true);
    // A request that cannot be met is still answered once, with two null pictures, so the
    // requester is not left waiting.
    QTRY_COMPARE(receiver.calls, 1);
    QVERIFY(receiver.lastNormal.isNull());
    QVERIFY(receiver.lastSelected.isNull());
    // The failure leaves no entry in the cache under this id.
    QVERIFY(!TVCMotionThumbnailCache::instance()->hasCachedThumbnail(receiver.lastId));
}

void TestMotionTiles::aNullSourcePictureLeavesTheFileToBeRead()
{
    TVCMotionThumbnailCache *cache = TVCMotionThumbnailCache::instance();
    const QString path = writeBands(QStringLiteral("later.png"), QSize(90, 30), true);
    // A null picture must not count as cached, or the request below would be answered with it and
    // the file never read.
    cache->cacheSourceThumbnail(QStringLiteral("later"), QImage());
    QVERIFY(!cache->hasCachedThumbnail(QStringLiteral("later")));
    Receiver receiver;
    cache->requestThumbnail(&receiver, record(QStringLiteral("later"), path), QSize(30, 30), 1.0, false);
    QTRY_COMPARE(receiver.calls, 1);
    // The 90x30 picture already has the right height and loses 30 columns on each side. Column 15
    // of the result is column 45 of the source, inside the green band from 30 to 59.
    QCOMPARE(receiver.lastNormal.pixelColor(15, 15), QColor(Qt::green));
    QVERIFY(cache->hasCachedThumbnail(QStringLiteral("later")));
    // A picture handed in is turned into both kinds' pictures at once, for the current sizes.
    cache->setThumbnailGeometry(QSize(30, 30), QMargins(2, 2, 2, 2), 3, true);
    cache->cacheSourceThumbnail(QStringLiteral("given"), QImage(path));
    // No wait here either: both kinds are built within cacheSourceThumbnail(). This kind has its
    // size from the call above, the other one from the request for "later", which was 30x30 too.
    QVERIFY(cache->cachedThumbnails(QStringLiteral("given"), QSize(30, 30), true).ok);
    QVERIFY(cache->cachedThumbnails(QStringLiteral("given"), QSize(30, 30), false).ok);
    // Removal takes only the id, with no kind, and afterwards nothing is found under it.
    cache->removeCachedThumbnails(QStringLiteral("given"));
    QVERIFY(!cache->hasCachedThumbnail(QStringLiteral("given")));
}

void TestMotionTiles::thumbnailForATileGivenBackIsDropped()
{
    const QString path = writeBands(QStringLiteral("stale.png"), QSize(64, 36), true);
    // Control: a tile still showing its record gets its pictures.
    TVCMotionItemView *kept = TVCMotionItemView::takeFromPool(record(QStringLiteral("kept"), path), false);
    // The wait proves that this kind of file and size does yield a picture. Otherwise the null
    // checks further down could pass simply because nothing was ever made.
    kept->setImageSize(QSize(48, 27));
    QTRY_VERIFY(!kept->normalPixmap().isNull());

    TVCMotionItemView *tile = TVCMotionItemView::takeFromPool(record(QStringLiteral("stale"), path), false);
    // No event loop runs from here until the marker is awaited. Answers are delivered on the main
    // thread, so this one is still outstanding when the tile goes back to the pool.
    tile->setImageSize(QSize(48, 27));
    TVCMotionItemView::giveBackToPool(tile);
    TVCMotionItemView *reused = TVCMotionItemView::takeFromPool(record(QStringLiteral("other")), false);
    // A receiver deleted before its answer comes is never called.
    auto *early = new Receiver;
    TVCMotionThumbnailCache::instance()->requestThumbnail(early, record(QStringLiteral("early"), path), QSize(48, 27), 1.0,
                                                       false);
    // Deleted with its request still open. If the answer were delivered to the old address,
    // calledAfterDeath() would count it.
    delete early;
    // Jobs run in order and their answers come back in order: once a later one is answered,
    // the given-back tile's answer has come and gone.
    Receiver marker;
    TVCMotionThumbnailCache::instance()->requestThumbnail(&marker, record(QStringLiteral("marker"), path), QSize(48, 27),
                                                       1.0, false);
    // Waiting runs the event loop, which delivers the earlier answers before the marker's.
    QTRY_COMPARE(marker.calls, 1);
    QCOMPARE(calledAfterDeath(), 0);
    QVERIFY(tile->normalPixmap().isNull());
    // Whatever tile came out of the pool shows "other", which has no thumbnail: nothing arrived.
    QVERIFY(reused->normalPixmap().isNull());
    // The job's pictures went to the cache all the same.
    QVERIFY(TVCMotionThumbnailCache::instance()->cachedThumbnails(QStringLiteral("stale"), QSize(48, 27), false).ok);
    // Given back so that both tiles are idle again for the tests that follow.
    TVCMotionItemView::giveBackToPool(reused);
    TVCMotionItemView::giveBackToPool(kept);
}

void TestMotionTiles::reservingTopsUpToTheIdleCount()
{
    // Make exactly 12 idle tiles: whatever is idle now, topped up to 12.
    TVCMotionItemView::reservePool(12, true);
    // Earlier tests may have left more than 12 idle tiles, and reserving does not remove any; the
    // loop below takes the surplus out.
    QVERIFY(TVCMotionItemView::idleCount() >= 12);
    QList<TVCMotionItemView *> taken;
    while (TVCMotionItemView::idleCount() > 12)
        taken.append(TVCMotionItemView::takeFromPool(record(QStringLiteral("x")), false));
    // Read only now that exactly 12 are idle, as the base for the counts below.
    const int live = TVCMotionItemView::liveTiles();
    const int blocks = TVCMotionItemView::blockCount();

    // Twelve idle tiles already cover a request for ten, so neither a tile nor a block is added.
    TVCMotionItemView::reservePool(10, true);
    QCOMPARE(TVCMotionItemView::liveTiles(), live);
    QCOMPARE(TVCMotionItemView::blockCount(), blocks);

    for (int i = 0; i < 8; ++i)
        taken.append(TVCMotionItemView::takeFromPool(record(QStringLiteral("y")), false));
    QCOMPARE(TVCMotionItemView::idleCount(), 4);
    // Eight of the twelve were taken, so four are idle. Topping up to ten makes six more tiles,
    // and they come as one new block.
    TVCMotionItemView::reservePool(10, true);
    QCOMPARE(TVCMotionItemView::liveTiles(), live + 6);
    QCOMPARE(TVCMotionItemView::blockCount(), blocks + 1);
    QCOMPARE(TVCMotionItemView::idleCount(), 10);

    // Not from another thread, and nothing for no count.
    TVCMotionItemView::reservePool(0, false);
    QThread *worker = QThread::create([] { TVCMotionItemView::reservePool(5, false); });
    worker->start();
    // The worker has to be finished before the count is read, or the comparison could run ahead of
    // its call.
    worker->wait();
    delete worker;
    QCOMPARE(TVCMotionItemView::liveTiles(), live + 6);
    for (TVCMotionItemView *tile : qAsConst(taken))
        TVCMotionItemView::giveBackToPool(tile);
}

void TestMotionTiles::setItemsReusesTiles()
{
    TVCImageListView list;
    // A child widget counts as visible only when its parent is shown, and the loop below checks
    // the tiles for that.
    list.show();
    const QList<MotionData> five = records(5);
    list.setItems(five);
    QCOMPARE(list.itemCount(), 5);
    QList<TVCMotionItemView *> first;
    for (int i = 0; i < 5; ++i) {
        first.append(list.tileAt(i));
        QCOMPARE(list.tileAt(i)->data().itemId, five.at(i).itemId);
        QVERIFY(list.tileAt(i)->isVisible());
    }

    // Shorter: the surplus goes back from the end; the others keep their place and get new records.
    const int idleBefore = TVCMotionItemView::idleCount();
    // The ids are new, so a tile that kept its old record would be noticed below.
    QList<MotionData> two = {record(QStringLiteral("a")), record(QStringLiteral("b"))};
    list.setItems(two);
    QCOMPARE(list.itemCount(), 2);
    QCOMPARE(list.tileAt(0), first.at(0));
    QCOMPARE(list.tileAt(1), first.at(1));
    QCOMPARE(list.tileAt(1)->data().itemId, QStringLiteral("b"));
    // Five tiles were in the list and two stay, so three more are idle.
    QCOMPARE(TVCMotionItemView::idleCount(), idleBefore + 3);
    // An idle tile must have no parent, or it would be destroyed together with the list. It must
    // be hidden as well, since a visible widget without a parent is a window of its own.
    for (int i = 2; i < 5; ++i) {
        QVERIFY(!first.at(i)->inUse());
        QVERIFY(!first.at(i)->parentWidget());
        QVERIFY(first.at(i)->isHidden());
    }
    // A tile given back no longer talks to the list.
    QSignalSpy clicks(first.at(4), &TVCMotionItemView::clicked);
    // The spy proves that the click reached the tile and was sent on. That the list still has no
    // selection then means that it is no longer connected, not that the click was lost.
    QTest::mouseClick(first.at(4), Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QVERIFY(list.selectedId().isEmpty());

    // Longer: new tiles come from the pool.
    list.setItems(five);
    QCOMPARE(list.itemCount(), 5);
    QCOMPARE(list.tileAt(0), first.at(0));
    // The three tiles handed back above are in use again, so the idle count is where it was.
    QCOMPARE(TVCMotionItemView::idleCount(), idleBefore);
    QCOMPARE(list.tileAt(4)->data().itemId, QStringLiteral("r4"));

    // The same list again only refreshes the tiles it has.
    QList<TVCMotionItemView *> now;
    for (int i = 0; i < 5; ++i)
        now.append(list.tileAt(i));
    const int live = TVCMotionItemView::liveTiles();
    // The order of the tiles, the idle count and the live count must all stay as they are: nothing
    // may pass through the pool and come back.
    list.setItems(list.shownItems());
    QCOMPARE(list.itemCount(), 5);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(list.tileAt(i), now.at(i));
    QCOMPARE(TVCMotionItemView::idleCount(), idleBefore);
    QCOMPARE(TVCMotionItemView::liveTiles(), live);

    // The list's end gives every tile back; none is deleted.
    list.clearItems();
    // idleBefore was read while all five tiles were in the list, so giving them back adds five,
    // and the live count does not move.
    QCOMPARE(TVCMotionItemView::idleCount(), idleBefore + 5);
    QCOMPARE(TVCMotionItemView::liveTiles(), live);
}

void TestMotionTiles::selectionIsRememberedUntilShown()
{
    TVCImageListView list;
    list.setItems(records(2));
    // The result says whether a tile with this id is shown now. The id is kept in spite of the
    // false, and setItems() applies it once a record with it arrives.
    QVERIFY(!list.setSelectedItem(QStringLiteral("later")));
    QCOMPARE(list.selectedId(), QStringLiteral("later"));
    QList<MotionData> three = records(2);
    three.append(record(QStringLiteral("later")));
    list.setItems(three);
    QVERIFY(list.tileAt(2)->isSelected());
    QVERIFY(!list.tileAt(0)->isSelected());
    // Another selection moves the frame.
    QVERIFY(list.setSelectedItem(QStringLiteral("r0")));
    QVERIFY(list.tileAt(0)->isSelected());
    QVERIFY(!list.tileAt(2)->isSelected());
    // Drops the remembered id along with the frame, so a later setItems() has nothing to select.
    list.clearSelection();
    QVERIFY(!list.tileAt(0)->isSelected());
    QVERIFY(list.selectedId().isEmpty());
}

void TestMotionTiles::unselectableListIgnoresClicks()
{
    TVCImageListView list;
    list.setItems(records(2));
    QVERIFY(list.setSelectedItem(QStringLiteral("r1")));
    // Turning selection off also removes the selection already made, both the frame and the id.
    list.setSelectable(false);
    QVERIFY(!list.tileAt(1)->isSelected());
    QVERIFY(list.selectedId().isEmpty());
    // Unlike an id that is merely not shown yet, this one is refused outright and not remembered.
    QVERIFY(!list.setSelectedItem(QStringLiteral("r0")));
    QVERIFY(list.selectedId().isEmpty());
}

void TestMotionTiles::deleteButtonOnlyForDeletableRecords()
{
    TVCImageListView list;
    list.resize(400, 300);
    list.setItems({record(QStringLiteral("catalogue"), QString(), false), record(QStringLiteral("own"))});
    list.show();
    QVERIFY(tvc::test::waitForWindowExposed(&list));
    for (int i = 0; i < 2; ++i) {
        // Sent by hand, so the result does not depend on where the real cursor is.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(list.tileAt(i), &enter);
        // Only the second record may be deleted, so the button must stay hidden on the first tile
        // even while hovered.
        QCOMPARE(list.tileAt(i)->closeButton()->isVisible(), i == 1);
    }
    QSignalSpy deleted(list.tileAt(1), &TVCMotionItemView::deleteFileButtonClicked);
    list.tileAt(1)->closeButton()->click();
    QCOMPARE(deleted.size(), 1);
    // The signal carries the whole record as its first argument, so the receiver need not ask the
    // tile for it.
    QCOMPARE(deleted.at(0).at(0).value<MotionData>().itemId, QStringLiteral("own"));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list.tileAt(1), &leave);
    QVERIFY(!list.tileAt(1)->closeButton()->isVisible());
}

void TestMotionTiles::hoverFollowsATileMovedUnderTheCursor()
{
    TVCImageListView list;
    list.setHoverRefreshEnabled(true);
    list.resize(400, 300);
    list.setItems(records(3));
    list.show();
    QVERIFY(tvc::test::waitForWindowExposed(&list));
    // The tile's position is used for the cursor, so the layout must have placed it first. An x
    // above 0 shows that it has left the origin.
    QTRY_VERIFY(list.tileAt(2)->geometry().isValid() && list.tileAt(2)->x() > 0);
    // The cursor rests over the third tile, with no move event: a relayout shows its delete button.
    const QPoint over = list.tileAt(2)->mapToGlobal(list.tileAt(2)->rect().center());
    QCursor::setPos(over);
    // One pixel is enough to cause a new layout while the cursor stays where it is.
    list.resize(401, 300);
    QTRY_VERIFY(list.tileAt(2)->closeButton()->isVisible());
    QVERIFY(!list.tileAt(0)->closeButton()->isVisible());
    QCursor::setPos(over + QPoint(1000, 1000));
    // Another width again, because resizing to the size it already has would cause no layout.
    list.resize(402, 300);
    QTRY_VERIFY(!list.tileAt(2)->closeButton()->isVisible());
}

void TestMotionTiles::buttonsFollowTheirStatus()
{
    TVCImageTextButton button;
    button.setText(QStringLiteral("Apply"));
    QCOMPARE(button.property("status").toString(), QStringLiteral("normal"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(&button, &enter);
    QCOMPARE(button.property("status").toString(), QStringLiteral("hover"));
    button.setButtonEnabled(false);
    QCOMPARE(button.property("status").toString(), QStringLiteral("disable"));
    // Entering, clicking and leaving would each be a chance to slip out of the disabled status; it
    // is compared once after all three.
    QCoreApplication::sendEvent(&button, &enter);
    QTest::mouseClick(&button, Qt::LeftButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QCOMPARE(button.property("status").toString(), QStringLiteral("disable"));

    TVCMotionAddButton add;
    // Reads the style sheet anew at every call, so each check sees the picture of that moment.
    const auto picture = [&]() { return add.addLabel()->styleSheet(); };
    QVERIFY(picture().contains(QStringLiteral("icon-addsource-default.svg")));
    QEvent hoverEnter(QEvent::HoverEnter);
    // This button is driven with HoverEnter and HoverLeave events, where the one above gets Enter
    // and Leave.
    QCoreApplication::sendEvent(&add, &hoverEnter);
    QVERIFY(picture().contains(QStringLiteral("icon-addsource-over.svg")));
    QTest::mousePress(&add, Qt::LeftButton);
    QVERIFY(picture().contains(QStringLiteral("icon-addsource-click.svg")));
    QTest::mouseRelease(&add, Qt::LeftButton);
    QEvent hoverLeave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(&add, &hoverLeave);
    QVERIFY(picture().contains(QStringLiteral("icon-addsource-default.svg")));
}

TVC_TEST_MAIN(TestMotionTiles)
#include "tst_motion_tiles.moc"
