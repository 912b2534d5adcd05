/*
 * Checks the region selector on two levels. Data tables feed its static geometry functions with
 * made-up screens, so those cases don't depend on the real display; the later tests open real
 * overlays, drive them with synthetic mouse events and press Escape through the X server. An
 * overlay must be exposed before it gets input. The overlay count and the Escape grab are shared
 * by the whole process, so a test has to close what it opens or the exact counts checked at the
 * end no longer hold.
 */
#include "GlobalEscapeKey.h"
#include "TVCRegionCapture.h"

#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QFrame>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Delivers the event synchronously, so the selector has handled it on return and callers can check
// its state at once. The position is local to the overlay and is also mapped to global
// coordinates; buttons is the state after the event, hence NoButton on a release.
void send(TVCRegionCapture &selector, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, selector.mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&selector, &event);
}

// The move already carries the end point, so the selection has its final size before the release
// arrives.
void drag(TVCRegionCapture &selector, QPoint from, QPoint to)
{
    send(selector, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(selector, QEvent::MouseMove, to, Qt::LeftButton);
    send(selector, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The key goes through the display rather than to a chosen widget, so it can arrive while another
// window has focus. False means that xdotool didn't start, took over 20 seconds or failed. True
// only says the key was sent: the overlay reacts later, when the event loop runs, so callers poll.
bool pressEscapeOnDisplay()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    return xdotool.waitForFinished(20000) && xdotool.exitCode() == 0;
}

using Screens = QList<QRect>;

} // namespace

// Qt Test runs the slots in declaration order and pairs each _data slot with the test of the same
// name.
class TstRegionCapture : public QObject {
    Q_OBJECT

private slots:
    void selection_data();
    void selection();
    void tipPlacement_data();
    void tipPlacement();
    void menuPlacement_data();
    void menuPlacement();
    void wholeRect();
    void dragConfirmAndCancel();
    void limitShowsInRed();
    void escapeWithAnotherWindowFocused();
    void twoOverlaysShareOneGrab();
};

void TstRegionCapture::selection_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("widthLimited");

    // The corners are sorted: x runs from 100 to 500 and y from 100 to 400, giving 400 by 300
    // whichever corner was pressed.
    QTest::newRow("up and left") << QPoint(500, 400) << QPoint(100, 100) << 4096 << QRect(100, 100, 400, 300) << false;
    QTest::newRow("down and right") << QPoint(100, 100) << QPoint(500, 400) << 4096 << QRect(100, 100, 400, 300)
                                    << false;
    // A cut selection stays anchored at the press point: dragging left from 6000 keeps the right
    // edge there, so the left edge becomes 6000 - 4096 = 1904 instead of 1000.
    QTest::newRow("5000 to the left") << QPoint(6000, 100) << QPoint(1000, 200) << 4096
                                      << QRect(6000 - 4096, 100, 4096, 100) << true;
    QTest::newRow("5000 to the right") << QPoint(0, 0) << QPoint(5000, 10) << 4096 << QRect(0, 0, 4096, 10) << true;
    // A limit of 0 switches the limit off.
    QTest::newRow("no limit") << QPoint(0, 0) << QPoint(5000, 10) << 0 << QRect(0, 0, 5000, 10) << false;
    QTest::newRow("negative coordinates") << QPoint(-100, -50) << QPoint(-300, 50) << 4096
                                          << QRect(-300, -50, 200, 100) << false;
    QTest::newRow("a click") << QPoint(30, 30) << QPoint(30, 30) << 4096 << QRect(30, 30, 0, 0) << false;
}

void TstRegionCapture::selection()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, cursor);
    QFETCH(int, limit);
    QFETCH(QRect, rect);
    QFETCH(bool, widthLimited);
    // The same limit applies to both directions, but the tallest row is 300 high, so the height is
    // never cut.
    const TVCRegionCapture::Selection s = TVCRegionCapture::selectionFor(press, cursor, limit, limit);
    QCOMPARE(s.rect, rect);
    QCOMPARE(s.widthLimited, widthLimited);
    QVERIFY(!s.heightLimited);
}

void TstRegionCapture::tipPlacement_data()
{
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QPoint>("tip");

    // The second screen lies left of the first and covers x from -1280 up to 0 and y from -200 up
    // to 824, so negative positions are valid.
    const Screens two = {QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)};
    QTest::newRow("below right") << two << QPoint(500, 500) << QPoint(505, 505);
    // The tip is 100 by 30 with a gap of 5. To the right it would end at 1900 + 5 + 100 = 2005,
    // past 1920, so it flips to the left and starts at 1795.
    QTest::newRow("right edge: below left") << two << QPoint(1900, 500) << QPoint(1900 - 100 - 5, 505);
    QTest::newRow("bottom edge: above right") << two << QPoint(500, 1070) << QPoint(505, 1070 - 30 - 5);
    QTest::newRow("corner: above left") << two << QPoint(1910, 1075) << QPoint(1910 - 105, 1075 - 35);
    QTest::newRow("left screen, negative") << two << QPoint(-1270, -190) << QPoint(-1265, -185);
    // Below the left screen's end at 824 and left of the other screen, the cursor is on neither,
    // and the tip goes above left.
    QTest::newRow("no screen") << two << QPoint(-1000, 900) << QPoint(-1105, 865);
}

void TstRegionCapture::tipPlacement()
{
    QFETCH(Screens, screens);
    QFETCH(QPoint, cursor);
    QFETCH(QPoint, tip);
    QCOMPARE(TVCRegionCapture::tipPosition(screens, cursor, QSize(100, 30), 5), tip);
}

void TstRegionCapture::menuPlacement_data()
{
    QTest::addColumn<Screens>("screens");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<QPoint>("menu");

    const Screens two = {QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)};
    // The menu is 80 by 40 and lines up with the selection's right edge: 500 - 80 = 420, placed 5
    // below the bottom at 400.
    QTest::newRow("below, right-aligned") << two << QRect(100, 100, 400, 300) << QPoint(500, 400)
                                          << QPoint(500 - 80, 405);
    // Below, the menu would end at 1070 + 5 + 40 = 1115, past 1080, so it moves beside the
    // selection with their bottoms level.
    QTest::newRow("bottom edge: to the right")
        << two << QRect(100, 700, 400, 370) << QPoint(500, 1070) << QPoint(505, 1070 - 40);
    // Neither below nor beside fits, since 1910 + 5 + 80 = 1995 exceeds 1920, so the menu sits
    // above the top edge: 600 - 40 - 5 = 555.
    QTest::newRow("bottom right corner: above")
        << two << QRect(1500, 600, 410, 470) << QPoint(1910, 1070) << QPoint(1910 - 80, 1070 - 40 - 470 - 5);
    QTest::newRow("negative screen") << two << QRect(-1200, -150, 300, 200) << QPoint(-900, 50)
                                     << QPoint(-980, 55);
    // The selection's right edge is at 2300, outside both screens, so the release point is used: x
    // is 1850 - 80 - 5 = 1765 and y is 300 - 40 = 260.
    QTest::newRow("corner off screen: at the release point")
        << two << QRect(1800, 100, 500, 200) << QPoint(1850, 300) << QPoint(1765, 260);
}

void TstRegionCapture::menuPlacement()
{
    QFETCH(Screens, screens);
    QFETCH(QRect, selection);
    QFETCH(QPoint, release);
    QFETCH(QPoint, menu);
    const std::optional<QPoint> at = TVCRegionCapture::menuPosition(screens, selection, release, QSize(80, 40), 5);
    QVERIFY(at);
    QCOMPARE(*at, menu);
    // With both the selection and the release point off the only screen there is no position, so
    // callers must test the optional before using it.
    QVERIFY(!TVCRegionCapture::menuPosition({QRect(0, 0, 100, 100)}, QRect(200, 200, 10, 10), QPoint(300, 300),
                                            QSize(80, 40), 5));
}

void TstRegionCapture::wholeRect()
{
    // The union runs from -1280 to 1920 and from -200 to 1080, which gives 3200 by 1280.
    QCOMPARE(TVCRegionCapture::wholeRect({QRect(0, 0, 1920, 1080), QRect(-1280, -200, 1280, 1024)}),
             QRect(-1280, -200, 3200, 1280));
    // Started from the origin: a screen away from it still leaves (0, 0) inside.
    QVERIFY(TVCRegionCapture::wholeRect({QRect(100, 100, 800, 600)}).contains(QPoint(0, 0)));
}

void TstRegionCapture::dragConfirmAndCancel()
{
    TVCRegionCapture selector;
    // The selector is on the stack, so closing it must not delete it.
    selector.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy chosen(&selector, &TVCRegionCapture::selectedRegion);
    selector.startCapture(4096, 4096);
    QVERIFY(tvc::test::waitForWindowExposed(&selector));

    // A click without a drag: no menu, no outline.
    drag(selector, QPoint(50, 50), QPoint(50, 50));
    QVERIFY(selector.menuFrame()->isHidden());
    QVERIFY(selector.findChild<QLabel *>(QStringLiteral("labelRect"))->isHidden());

    drag(selector, QPoint(500, 400), QPoint(100, 100));
    QCOMPARE(selector.selection(), QRect(100, 100, 400, 300));
    QVERIFY(selector.menuFrame()->isVisible());
    QVERIFY(selector.tipLabel()->isHidden());
    // Finishing the drag only offers the menu; the region is announced on confirm.
    QCOMPARE(chosen.count(), 0);

    selector.findChild<QPushButton *>(QStringLiteral("cancelBtn"))->click();
    QVERIFY(selector.selection().isNull());
    QVERIFY(selector.menuFrame()->isHidden());
    QVERIFY(selector.isVisible()); // open for another try

    drag(selector, QPoint(10, 20), QPoint(110, 70));
    selector.findChild<QPushButton *>(QStringLiteral("confirmBtn"))->click();
    QCOMPARE(chosen.count(), 1);
    // The signal carries global coordinates: the overlay's top left corner plus the local start of
    // the drag.
    QCOMPARE(chosen.first().first().toRect(), QRect(selector.geometry().topLeft() + QPoint(10, 20), QSize(100, 50)));
    QVERIFY(!selector.isVisible());
}

void TstRegionCapture::limitShowsInRed()
{
    TVCRegionCapture selector;
    selector.setAttribute(Qt::WA_DeleteOnClose, false);
    selector.startCapture(100, 100);
    QVERIFY(tvc::test::waitForWindowExposed(&selector));
    send(selector, QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton);
    send(selector, QEvent::MouseMove, QPoint(50, 350), Qt::LeftButton);
    // The drag is 250 wide and the limit 100, so the left edge stops at 300 - 100 = 200; the
    // height of 50 is within its limit and stays uncoloured in the tip.
    QCOMPARE(selector.selection(), QRect(200, 300, 100, 50));
    // Read before the release, because the tip is hidden once a drag ends.
    QCOMPARE(selector.tipLabel()->text(), QStringLiteral("<span style='color:red;'>100</span> X 50"));
    send(selector, QEvent::MouseButtonRelease, QPoint(50, 350), Qt::NoButton);
    selector.close();
}

void TstRegionCapture::escapeWithAnotherWindowFocused()
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(200, 100);
    // Created on the heap because this overlay deletes itself when it closes; the guard turning
    // null is how the test sees that.
    auto *selector = new TVCRegionCapture;
    QPointer<TVCRegionCapture> guard(selector);
    QSignalSpy chosen(selector, &TVCRegionCapture::selectedRegion);
    selector->startCapture(4096, 4096);
    QVERIFY(tvc::test::waitForWindowExposed(selector));
    QVERIFY(tvc::platform::GlobalEscapeKey::isGrabbed());
    other.show();
    other.activateWindow();
    QVERIFY(tvc::test::waitForWindowActive(&other));
    // Without focus the overlay gets no ordinary key events, so the Escape below can only reach it
    // through the grab.
    QVERIFY(!selector->hasFocus());

    QVERIFY(pressEscapeOnDisplay());
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000);
    QCOMPARE(chosen.count(), 0);
    QVERIFY(!tvc::platform::GlobalEscapeKey::isGrabbed());
    QCOMPARE(TVCRegionCapture::registeredCount(), 0);
}

void TstRegionCapture::twoOverlaysShareOneGrab()
{
    QPointer<TVCRegionCapture> first = new TVCRegionCapture;
    QPointer<TVCRegionCapture> second = new TVCRegionCapture;
    first->startCapture(4096, 4096);
    second->startCapture(4096, 4096);
    // Both overlays are registered, in the order they were started, and that order decides which
    // one Escape closes.
    QCOMPARE(TVCRegionCapture::registeredCount(), 2);
    QVERIFY(tvc::platform::GlobalEscapeKey::isGrabbed());

    // Esc closes the newest; the grab stays for the first one.
    QVERIFY(tvc::test::waitForWindowExposed(second.data()));
    QVERIFY(pressEscapeOnDisplay());
    QTRY_VERIFY_WITH_TIMEOUT(!second, 20000);
    QVERIFY(first);
    QCOMPARE(TVCRegionCapture::registeredCount(), 1);
    QVERIFY(tvc::platform::GlobalEscapeKey::isGrabbed());

    first->close();
    // Deletion on close is deferred to the event loop, hence the polling. The grab must end with
    // the last overlay.
    QTRY_VERIFY(!first);
    QVERIFY(!tvc::platform::GlobalEscapeKey::isGrabbed());
    QCOMPARE(TVCRegionCapture::registeredCount(), 0);
}

TVC_TEST_MAIN(TstRegionCapture)
#include "tst_region_capture.moc"
