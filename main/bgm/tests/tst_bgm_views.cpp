// The playlist views offscreen: the model's roles, the drop rule of an internal drag, the painter's
// scale, frames and pictures, the view's row queries and cover clean-up, and a painted playlist.
#include "GetCoverThread.h"
#include "TVCBgmDragView.h"
#include "TVCBgmItemDelegate.h"
#include "TVCBgmItemViewModel.h"

#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fills one slot with a fixed 200 seconds. Songs are local unless the caller says otherwise, which
// matters for the deletion of covers.
TVCBgmItemData song(const QString &title, const QString &url, int type, bool local = true)
{
    TVCBgmItemData item;
    item.title = title;
    item.producer = QStringLiteral("Producer of ") + title;
    item.duration_type = type;
    item.is_local_file = local;
    item.SetUrl(url, type);
    item.SetDuration(type, 200);
    return item;
}

// Creates a one-byte file and reports whether that byte was accepted. The file is closed when the
// QFile goes out of scope.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

// The painter's scale, frame count and current frame are static and outlive any single view. Tests
// that change the scale or the count put them back to 1.0 and 8 before they end.
class TestBgmViews : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once, ahead of all the other tests.
    void initTestCase() { TVCBgmItemData::RegisterMetaTypes(); }

    void setData_data()
    {
        // Row, role and value go into the call, and result is what it must return. The rows column
        // is the row count afterwards, while status, disabled and cover always describe row 0,
        // whichever row was addressed. Role 256 carries a whole item, 258 the media status and 260
        // the cover path.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QString>("cover");
        const QVariant other = QVariant::fromValue(song(QStringLiteral("New"), QStringLiteral("/n.mp3"), 0));
        // Row 0 starts playing (2), enabled, without a cover, in a model of two rows.
        QTest::newRow("item replaces") << 0 << 256 << other << true << 2 << 0 << false << QString();
        // Row 5 does not exist in a model of two rows, so the item becomes a third row and row 0
        // keeps its status 2. A negative row is refused instead.
        QTest::newRow("item past the end appends") << 5 << 256 << other << true << 3 << 2 << false << QString();
        QTest::newRow("item at a negative row") << -1 << 256 << other << false << 2 << 2 << false << QString();
        QTest::newRow("invalid status disables") << 0 << 258 << QVariant(4) << true << 2 << 4 << true << QString();
        QTest::newRow("status as text") << 0 << 258 << QVariant(QStringLiteral("3")) << true << 2 << 3 << false << QString();
        // Text that is no number still counts as a successful set and turns the status from 2 to
        // 0.
        QTest::newRow("unconvertible status is 0") << 0 << 258 << QVariant(QStringLiteral("x")) << true << 2 << 0 << false
                                                 << QString();
        // For status and cover, a row past the end returns true although nothing changes, so the
        // result does not prove that a row was written.
        QTest::newRow("status past the end") << 7 << 258 << QVariant(4) << true << 2 << 2 << false << QString();
        QTest::newRow("cover path") << 0 << 260 << QVariant(QStringLiteral("/c.png")) << true << 2 << 2 << false
                                    << QStringLiteral("/c.png");
        QTest::newRow("cover past the end") << 9 << 260 << QVariant(QStringLiteral("/c.png")) << true << 2 << 2 << false
                                            << QString();
        QTest::newRow("other role") << 0 << 300 << QVariant(1) << false << 2 << 2 << false << QString();
    }

    void setData()
    {
        QFETCH(int, row);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QTVCBgmItemViewModelCheck(row, role, value);
    }

    // Dropping at offset px below the top of the target row.
    void dropRule_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("indicator");
        QTest::newRow("onto itself") << 2 << 2 << 10 << 2 << 1;
        QTest::newRow("first below the last") << 0 << 4 << 50 << 4 << 2;
        QTest::newRow("last above the first") << 4 << 0 << 10 << 0 << 1;
        // The dragged row leaves a gap above its target. Landing before row 3 therefore means
        // index 2 once row 0 is taken out.
        QTest::newRow("down, upper part") << 0 << 3 << 10 << 2 << 1;
        // Moving up shifts nothing above the target, so landing below row 1 is simply index 2.
        QTest::newRow("up, lower part") << 4 << 1 << 50 << 2 << 2;
        // The two rules split the 70 px row differently at its middle. At 35 px the destination
        // already counts as the lower part, giving row 2, while the indicator still draws the top
        // line. At 34 and 36 px they agree.
        QTest::newRow("35 px: top line, lower part") << 4 << 1 << 35 << 2 << 1;
        QTest::newRow("34 px: upper part") << 4 << 1 << 34 << 1 << 1;
        QTest::newRow("36 px: bottom line") << 4 << 1 << 36 << 2 << 2;
    }

    void dropRule()
    {
        QFETCH(int, source);
        QFETCH(int, target);
        QFETCH(int, offset);
        QFETCH(int, destination);
        QFETCH(int, indicator);
        // The last argument is the index of the last row, so these cases play out in a list of
        // five rows.
        QCOMPARE(TVCBgmDragView::DropDestination(source, target, offset, 4), destination);
        QCOMPARE(int(TVCBgmDragView::IndicatorAt(offset)), indicator);
    }

    void painterScaleAndFrames()
    {
        TVCBgmDragView view;
        view.SetDpi(1.5);
        QStyleOptionViewItem option;
        // A row is 70 px high at scale 1.0, so 1.5 gives 105. In the same way, Px turns 52 into
        // 78.
        QCOMPARE(view.itemDelegateObject()->sizeHint(option, QModelIndex()).height(), 105);
        QCOMPARE(TVCBgmItemDelegate::Px(52), 78);
        // Px is called on the class, not on this view's painter, so the scale has to be reset here
        // or later tests would measure with 1.5.
        view.SetDpi(1.0);
        QCOMPARE(view.itemDelegateObject()->sizeHint(option, QModelIndex()).height(), 70);

        TVCBgmItemDelegate::SetFrameCount(21);
        TVCBgmItemDelegate::ResetFrame(1);
        // The first advance after ResetFrame(1) shows frame 1, not 2. Twenty more reach 21, the
        // last frame, and the next one wraps round to 1.
        TVCBgmItemDelegate::AdvanceFrame();
        QCOMPARE(TVCBgmItemDelegate::Frame(), 1);
        for (int i = 0; i < 20; ++i)
            TVCBgmItemDelegate::AdvanceFrame();
        QCOMPARE(TVCBgmItemDelegate::Frame(), 21);
        TVCBgmItemDelegate::AdvanceFrame();
        QCOMPARE(TVCBgmItemDelegate::Frame(), 1);
        TVCBgmItemDelegate::SetFrameCount(8);
    }

    // A new painter for every refresh; the one it replaces is freed.
    void refreshFreesThePainter()
    {
        TVCBgmDragView view;
        // A QPointer turns null when its object is destroyed, which makes the old painter's end
        // observable without touching freed memory.
        QPointer<TVCBgmItemDelegate> first = view.itemDelegateObject();
        view.SetAllData({song(QStringLiteral("A"), QStringLiteral("/a.mp3"), 0)});
        QVERIFY(view.itemDelegateObject() != first.data());
        // The old painter need not be gone at once. QTRY_VERIFY keeps the event loop running while
        // it waits, so a deferred deletion gets its chance.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(view.findChildren<TVCBgmItemDelegate *>().size(), 1);
    }

    void rowQueries()
    {
        TVCBgmDragView view;
        TVCBgmItemData current = song(QStringLiteral("B"), QStringLiteral("/s.mp3"), 2);
        // The URL /s.mp3 takes types 0 and 2 here, so the lowest free type is 1. A URL that is not
        // in the list starts at 0.
        view.SetAllData({song(QStringLiteral("A"), QStringLiteral("/s.mp3"), 0), current,
                         song(QStringLiteral("C"), QStringLiteral("/c.mp3"), 0)});
        QCOMPARE(view.GetFreeDurationType(QStringLiteral("/s.mp3")), 1);
        QCOMPARE(view.GetFreeDurationType(QStringLiteral("/new.mp3")), 0);
        QVERIFY(view.IsItemExists(QStringLiteral("/s.mp3"), 2));
        QVERIFY(!view.IsItemExists(QStringLiteral("/s.mp3"), 1));
        // Filling the list makes no row current; that takes SetCurrentItem.
        QCOMPARE(view.GetCurrentRow(), -1);
        // The changed title does not stop the row from being found, as URL and type are unchanged.
        // The row then takes over the new data, title included.
        current.title = QStringLiteral("B, renamed");
        view.SetCurrentItem(current);
        QCOMPARE(view.GetCurrentRow(), 1);
        QCOMPARE(view.GetCurrentData().title, QStringLiteral("B, renamed"));
        QCOMPARE(view.GetRow(song(QStringLiteral("?"), QStringLiteral("/c.mp3"), 0)), 2);
        // Inserted songs lead in their own order.
        view.InsertFront({song(QStringLiteral("X"), QStringLiteral("/x.mp3"), 0),
                          song(QStringLiteral("Y"), QStringLiteral("/y.mp3"), 0)});
        QCOMPARE(view.GetData(0).title, QStringLiteral("X"));
        QCOMPARE(view.GetData(1).title, QStringLiteral("Y"));
        QCOMPARE(view.GetCount(), 5);
    }

    // Only covers the dock made, in its cover folder, for local songs, are deleted.
    void deletingCovers()
    {
        QTemporaryDir elsewhere;
        const QString made = GetCoverThread::NewCoverPath();
        const QString library = GetCoverThread::NewCoverPath();
        const QString outside = elsewhere.filePath(QStringLiteral("keep.png"));
        // All three files must exist beforehand, or the checks for deleted and kept covers would
        // prove nothing.
        for (const QString &path : {made, library, outside})
            QVERIFY(touch(path));
        TVCBgmItemData local = song(QStringLiteral("L"), QStringLiteral("/l.mp3"), 0);
        local.cover_path = made;
        TVCBgmItemData free = song(QStringLiteral("F"), QStringLiteral("https://x/f.mp3"), 3, false);
        free.cover_path = library;
        TVCBgmItemData foreign = song(QStringLiteral("O"), QStringLiteral("/o.mp3"), 0);
        foreign.cover_path = outside;
        TVCBgmDragView view;
        view.SetAllData({local, free, foreign});
        view.RemoveItem(local);
        QVERIFY(!QFile::exists(made));
        // Two songs are left, and both covers must stay: one belongs to a library song although it
        // lies in the cover folder, the other to a local song whose cover lies outside it.
        view.RemoveAll();
        QCOMPARE(view.GetCount(), 0);
        QVERIFY(QFile::exists(library));
        QVERIFY(QFile::exists(outside));
        // This file lies in the cover folder, not in the temporary directory that cleans up after
        // itself, so the test removes it by hand.
        QFile::remove(library);
    }

    // A painted playlist: playing, normal, invalid and a library song, the second row hovered.
    void paintedPlaylist()
    {
        TVCBgmDragView view;
        // Four rows of 70 px fit exactly, so nothing scrolls and row n starts at y = 70 * n, which
        // the pixel checks below rely on.
        view.resize(449, 4 * 70);
        TVCBgmItemData playing = song(QStringLiteral("Morning Light"), QStringLiteral("/m.mp3"), 0);
        playing.media_status = MediaStatusPlaying;
        TVCBgmItemData normal = song(QStringLiteral("Harbour Walk"), QStringLiteral("/h.mp3"), 0);
        TVCBgmItemData invalid = song(QStringLiteral("Lost Tape"), QStringLiteral("/t.mp3"), 0);
        invalid.media_status = MediaStatusInvalid;
        TVCBgmItemData free = song(QStringLiteral("Free Tune"), QStringLiteral("https://x/f.mp3"), 3, false);
        view.SetAllData({playing, normal, invalid, free});
        TVCBgmItemDelegate::SetFrameCount(21);
        TVCBgmItemDelegate::ResetFrame(1);
        // The first advance moves the animation to frame 1, so the picture shows a defined frame.
        TVCBgmItemDelegate::AdvanceFrame();
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        // A row deleted under the pointer leaves the next one painted hovered, once.
        view.SetRowData(1, RowStatusHovered, TVCBgmItemViewModel::RowStatusRole);
        // No events are processed between setting the hover and this grab, so the grab is the
        // paint that shows it. An earlier repaint would have used the hover up.
        const QImage image = view.viewport()->grab().toImage();
        // Painting itself puts the row back to normal, which is what makes the hover appear only
        // once.
        QCOMPARE(int(view.GetData(1).row_status), int(RowStatusNormal));
        const QString shot = QDir(tvc::test::treePath(TVC_BGM_SHOT_DIR)).filePath(QStringLiteral("bgm-playlist.png"));
        QVERIFY(image.save(shot));
        // The hovered row's background, the normal one's, and the playing title's yellow.
        QCOMPARE(image.pixelColor(5, 70 + 5), QColor(QStringLiteral("#272727")));
        QCOMPARE(image.pixelColor(5, 5), QColor(QStringLiteral("#1e1e1e")));
        bool yellow = false;
        // Text edges are blended with the background, so no exact colour is expected. One pixel in
        // the title's area with strong red and weak blue is enough, and the search stops there.
        for (int x = 52; x < 200 && !yellow; ++x)
            for (int y = 15; y < 35 && !yellow; ++y)
                yellow = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).blue() < 120;
        QVERIFY(yellow);
        TVCBgmItemDelegate::SetFrameCount(8);
    }

private:
    // QFETCH reads the current data row of the running test, so this helper can fetch the expected
    // columns itself while setData passes on only the input.
    void QTVCBgmItemViewModelCheck(int row, int role, const QVariant &value)
    {
        QFETCH(bool, result);
        QFETCH(int, rows);
        QFETCH(int, status);
        QFETCH(bool, disabled);
        QFETCH(QString, cover);
        // Each data row gets a new model, so no case sees the changes of the one before.
        TVCBgmItemViewModel model;
        TVCBgmItemData first = song(QStringLiteral("First"), QStringLiteral("/f.mp3"), 0);
        first.media_status = MediaStatusPlaying;
        model.SetAllData({first, song(QStringLiteral("Second"), QStringLiteral("/s.mp3"), 0)});
        // Rows past the end have no model index: the view sets them by row.
        QCOMPARE(row >= 0 && row < 2 ? model.setData(model.index(row), value, role) : model.SetRow(row, value, role),
                 result);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(int(model.GetData(0).media_status), status);
        QCOMPARE(model.GetData(0).is_disable, disabled);
        QCOMPARE(model.GetData(0).cover_path, cover);
    }
};

TVC_TEST_MAIN(TestBgmViews)
#include "tst_bgm_views.moc"
