/*
 * Checks how monitors, screen indexes and window rectangles are worked out, using a made-up pair
 * of monitors in place of the machine's own. init installs that pair before a test function runs
 * and cleanup goes back to the real screens, so a test may replace the list without touching the
 * next one. The first tests look up a monitor from a point, a rectangle, a widget or an adapter.
 * The later ones build on that lookup: the monitor a view lies on decides the area it is centred
 * in, pushed back into, maximized to or snapped to. Several placement functions rewrite the
 * rectangle passed in, so both the argument and the return value are compared.
 */
#include "TestEnvironment.h"

#include "DpiTestView.h"
#include "LogCapture.h"
#include "dpi-screens.h"

#include "Monitors.h"

#include <QScreen>

using tvc::platform::Monitor;
using tvc::platform::MonitorDesc;
using tvc::platform::WindowMessage;

namespace {

// The primary monitor at 96 DPI with a panel at the bottom, a second one right of it at 144 with
// a panel at the top.
QList<MonitorDesc> twoMonitors()
{
    // The two rectangles of a desc are the whole monitor and its work area. 900 - 860 leaves 40
    // rows for the bottom panel; on the second monitor the work area starts at y = 40 and 1024 -
    // 40 = 984 rows remain. The different origins, sizes and DPI values make a mix-up of the two
    // monitors show in the results.
    return {MonitorDesc{QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 860), 96, true},
            MonitorDesc{QRect(1600, 0, 1280, 1024), QRect(1600, 40, 1280, 984), 144, false}};
}

} // namespace

class TestScreens : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void platformMonitorsFollowTheScreensOrTheTestList();
    void monitorLookups();
    void screenIndexesAndRectangles();

    void centerGeometry_data();
    void centerGeometry();
    void normalGeometryFitsTheFreeArea_data();
    void normalGeometryFitsTheFreeArea();
    void showModesPlaceTheViewAndLog();
    void setGeometrySysFallsBackToTheWidget();

    void nativeEventSnapsMaximizedAndFullScreenViews_data();
    void nativeEventSnapsMaximizedAndFullScreenViews();
    void resizeEndKeepsTheTitleBarOnTheFreeArea_data();
    void resizeEndKeepsTheTitleBarOnTheFreeArea();
};

void TestScreens::init()
{
    // Qt Test calls init before each test function and, for functions with data, before each row,
    // so every row starts from the same two monitors.
    tvc::platform::setTestMonitors(twoMonitors());
}

void TestScreens::cleanup()
{
    // An empty list means no test monitors: the platform functions answer from the QScreen list
    // again.
    tvc::platform::setTestMonitors({});
}

void TestScreens::platformMonitorsFollowTheScreensOrTheTestList()
{
    QList<Monitor *> monitors = tvc::platform::monitors();
    QCOMPARE(monitors.size(), 2);
    QVERIFY(tvc::platform::hasTestMonitors());
    // A test monitor is only a description, so there is no QScreen behind its handle.
    QVERIFY(!tvc::platform::monitorScreen(monitors.at(0)));
    tvc::platform::MonitorInfo info;
    QVERIFY(tvc::platform::monitorInfo(monitors.at(1), &info));
    QCOMPARE(info.rect, QRect(1600, 0, 1280, 1024));
    QCOMPARE(info.workArea, QRect(1600, 40, 1280, 984));
    QCOMPARE(info.primary, false);
    QCOMPARE(tvc::platform::monitorDpi(monitors.at(1)), 144);

    // A handle of a monitor that went away names no monitor.
    Monitor *old = monitors.at(1);
    // Replacing the list invalidates the handles taken before. This desc also leaves out the work
    // area and the primary flag, for the two fallbacks checked further down.
    tvc::platform::setTestMonitors({MonitorDesc{QRect(0, 0, 1024, 768), QRect(), 120, false}});
    QVERIFY(!tvc::platform::monitorInfo(old, &info));
    // info still held the second monitor's values from the successful call above, so this shows
    // that a failed lookup clears the output instead of leaving stale data.
    QCOMPARE(info.rect, QRect(0, 0, 0, 0));
    QCOMPARE(tvc::platform::monitorDpi(old), 0);
    // monitorDpi reports 0 for a dead handle, but the scale factor falls back to 1.0. A factor of
    // 0 / 96 = 0 would shrink every length multiplied by it to nothing.
    QCOMPARE(getMonitorDpi(old), 1.0);
    // The work area defaults to the whole monitor; with no primary there is none.
    QCOMPARE(tvc::platform::monitorWorkArea(tvc::platform::monitors().at(0)), QRect(0, 0, 1024, 768));
    QVERIFY(!tvc::platform::primaryMonitor());
    // -1 is the index for no screen; callers must check it before they use it as a position in a
    // list.
    QCOMPARE(getPrimaryScreenIndex(), -1);

    // Back to the screens.
    tvc::platform::setTestMonitors({});
    monitors = tvc::platform::monitors();
    QCOMPARE(monitors.size(), QGuiApplication::screens().size());
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(tvc::platform::monitorScreen(tvc::platform::primaryMonitor()), screen);
    // The comparisons with the primary screen rely on the first handle being the primary one.
    QCOMPARE(tvc::platform::monitorRect(monitors.at(0)), screen->geometry());
    QCOMPARE(tvc::platform::monitorWorkArea(monitors.at(0)), screen->availableGeometry());
    QCOMPARE(tvc::platform::monitorDpi(monitors.at(0)), qRound(screen->logicalDotsPerInchX()));
    // A second call gives the same pointers, so a handle may be kept and compared for as long as
    // the monitor list stays the same.
    QCOMPARE(tvc::platform::monitors(), monitors); // handles are stable
    QVERIFY(tvc::platform::captionHeight() > 0);
}

void TestScreens::monitorLookups()
{
    const QList<Monitor *> monitors = tvc::platform::monitors();
    QCOMPARE(getPrimaryMonitor(), monitors.at(0));
    QCOMPARE(getMonitor(QPoint(1700, 10)), monitors.at(1));
    // The last pixel of the first monitor: 1600 - 1 and 900 - 1. It lies under the panel, below
    // the work area's last row 859, so the point lookup goes by the whole monitor.
    QCOMPARE(getMonitor(QPoint(1599, 899)), monitors.at(0));
    // A point on neither monitor yields the primary one, not null.
    QCOMPARE(getMonitor(QPoint(5000, 5000)), monitors.at(0));
    // The largest share of a rectangle wins; none at all means the primary monitor.
    QCOMPARE(tvc::platform::monitorFromRect(QRect(1500, 0, 300, 100)), monitors.at(1));
    // Columns 1400 to 1699 put 200 on the first monitor and 100 on the second. The rectangle
    // before it, from 1500, splits 100 to 200 and so goes the other way.
    QCOMPARE(tvc::platform::monitorFromRect(QRect(1400, 0, 300, 100)), monitors.at(0));
    QCOMPARE(tvc::platform::monitorFromRect(QRect(-900, -900, 10, 10)), monitors.at(0));
    QCOMPARE(getMonitorRect(monitors.at(1)), QRect(1600, 0, 1280, 1024));
    QCOMPARE(getMonitorAvailableRect(monitors.at(0)), QRect(0, 0, 1600, 860));
    // The factor is the DPI over 96: 144 / 96 = 1.5.
    QCOMPARE(getMonitorDpi(monitors.at(1)), 1.5);
    QCOMPARE(TVCDpiHelper::getDpi(monitors.at(0)), 1.0);

    QWidget loose;
    QCOMPARE(getMonitor(&loose), monitors.at(0));
    DpiTestView view;
    auto *child = new QWidget(&view);
    // Columns 1550 to 1599 are on the first monitor and 1600 to 1949 on the second, 50 against
    // 350. The top left corner alone would give the wrong monitor.
    view.setGeometry(1550, 100, 400, 300); // mostly on the second monitor
    QCOMPARE(getMonitor(child), monitors.at(1));
    // DpiTestView converts both to a widget and to an adapter; the cast selects the adapter
    // overload.
    QCOMPARE(getMonitor(static_cast<const TVCWidgetDpiAdapter *>(&view)), monitors.at(1));
}

void TestScreens::screenIndexesAndRectangles()
{
    QCOMPARE(getScreenIndex(QPoint(1700, 10)), 1);
    // Unlike getMonitor, the index lookup has no fallback to the primary monitor: a point outside
    // gives -1. getScreen on the same point does fall back.
    QCOMPARE(getScreenIndex(QPoint(-5, 10)), -1);
    QCOMPARE(getScreen(QPoint(-5, 10)), QGuiApplication::primaryScreen());
    QCOMPARE(getPrimaryScreenIndex(), 0);
    QCOMPARE(getScreenAvailableRect(QPoint(1700, 10)), QRect(1600, 40, 1280, 984));

    QWidget loose;
    // A plain widget with no adapter view above it has no index, yet getScreen and getScreenRect
    // still answer for it, with the primary screen and the primary monitor's rectangle.
    QCOMPARE(getScreenIndex(&loose), -1);
    QCOMPARE(getScreen(&loose), QGuiApplication::primaryScreen());
    QCOMPARE(getScreenRect(&loose), QRect(0, 0, 1600, 900));

    DpiTestView view;
    auto *child = new QWidget(&view);
    view.setGeometry(1700, 100, 400, 300);
    const TVCWidgetDpiAdapter *adapter = &view;
    QCOMPARE(getScreenIndex(adapter), 1);
    QCOMPARE(getScreenIndex(child), 1);
    QCOMPARE(getScreenRect(adapter), QRect(1600, 0, 1280, 1024));
    QCOMPARE(getScreenAvailableRect(child), QRect(1600, 40, 1280, 984));
    // A test monitor has no QScreen: the primary screen stands for it.
    QCOMPARE(getScreen(adapter), QGuiApplication::primaryScreen());
}

void TestScreens::centerGeometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<QRect>("expected");
    // Half of the spare room goes before the rectangle: (401 - 300) / 2 = 50 gives x = 10 + 50 =
    // 60, and (300 - 100) / 2 = 100 gives y = 120. The odd pixel is dropped, and the old position
    // plays no part.
    QTest::newRow("101 wider") << QRect(10, 20, 401, 300) << QRect(0, 0, 300, 100) << QRect(60, 120, 300, 100);
    QTest::newRow("odd offset") << QRect(-100, 0, 300, 301) << QRect(500, 500, 100, 100)
                                << QRect(0, 100, 100, 100);
    // The spare room is negative here, (300 - 500) / 2 = -100, but the corner stays at the area's
    // top left, so the start of the window remains reachable. The size is not reduced.
    QTest::newRow("larger than the area") << QRect(0, 0, 300, 200) << QRect(50, 50, 500, 400) << QRect(0, 0, 500, 400);
}

// The library function changes its second argument in place. It is called with a leading ::
// because this slot has the same name and would hide it.
void TestScreens::centerGeometry()
{
    QFETCH(QRect, available);
    QFETCH(QRect, normal);
    QFETCH(QRect, expected);
    ::centerGeometry(available, normal);
    QCOMPARE(normal, expected);
}

void TestScreens::normalGeometryFitsTheFreeArea_data()
{
    QTest::addColumn<bool>("withAdapter");
    QTest::addColumn<QRect>("normal");
    QTest::addColumn<QRect>("expected");
    // The free area is (0, 0) 1600 x 860.
    QTest::newRow("inside stays") << true << QRect(100, 100, 400, 300) << QRect(100, 100, 400, 300);
    // The right edge would be at 1400 + 400 = 1800, so x moves back to 1600 - 400 = 1200. The row
    // "below" does the same vertically: 860 - 300 = 560.
    QTest::newRow("partly right") << true << QRect(1400, 100, 400, 300) << QRect(1200, 100, 400, 300);
    QTest::newRow("above and left") << true << QRect(-50, -20, 400, 300) << QRect(0, 0, 400, 300);
    QTest::newRow("below") << true << QRect(100, 800, 400, 300) << QRect(100, 560, 400, 300);
    // With an adapter an oversized width is replaced: 1598 at x = 1 leaves one free pixel on
    // either side. The height fits, so y and height stay.
    QTest::newRow("too wide, default size") << true << QRect(300, 100, 2000, 300) << QRect(1, 100, 1598, 300);
    // Without an adapter there is no other size to take, so the rectangle keeps its 2000 pixels
    // and only moves until its left edge is on the area. The next row shows the same for the
    // height, with x untouched.
    QTest::newRow("too wide, no adapter") << false << QRect(300, 100, 2000, 300) << QRect(0, 100, 2000, 300);
    QTest::newRow("too high, no adapter") << false << QRect(300, 100, 200, 1000) << QRect(300, 0, 200, 1000);
}

void TestScreens::normalGeometryFitsTheFreeArea()
{
    QFETCH(bool, withAdapter);
    QFETCH(QRect, normal);
    QFETCH(QRect, expected);
    DpiTestView view;
    ::normalGeometry(withAdapter ? &view : nullptr, QRect(0, 0, 1600, 860), normal);
    QCOMPARE(normal, expected);
}

void TestScreens::showModesPlaceTheViewAndLog()
{
    DpiTestView view;
    view.setObjectName("probe");
    // This position puts the view on the second monitor, which is what makes the show functions
    // below use that monitor's areas.
    view.setGeometry(1700, 100, 300, 200);
    tvc::test::LogCapture capture;

    QRect normal(1700, 100, 300, 200);
    // Centred on the second work area: x = 1600 + (1280 - 300) / 2 = 2090 and y = 40 + (984 - 200)
    // / 2 = 432. The same result is written back to normal.
    QCOMPARE(centerShow(&view, normal), QRect(2090, 432, 300, 200));
    QCOMPARE(normal, QRect(2090, 432, 300, 200));
    QCOMPARE(view.geometry(), normal);
    QVERIFY(capture.contains("center show, className: QDialog, objectName: probe, screenAvailableGeometry: (1600, "
                             "40, 1280, 984), geometryOfNormal: (2090, 432, 300, 200)",
                             "ToplevelView"));

    // 2800 + 300 = 3100 passes the right edge at 2880, so x becomes 2880 - 300 = 2580.
    normal = QRect(2800, 100, 300, 200);
    QCOMPARE(normalShow(&view, normal), QRect(2580, 100, 300, 200));
    QCOMPARE(view.geometry(), QRect(2580, 100, 300, 200));

    normal = QRect(2580, 100, 300, 200);
    QCOMPARE(maximizeShow(&view, normal), QRect(1600, 40, 1280, 984));
    QCOMPARE(view.geometry(), QRect(1600, 40, 1280, 984));
    // Maximizing leaves the normal rectangle alone, so it is still there to restore the view to.
    QCOMPARE(normal, QRect(2580, 100, 300, 200));
    QVERIFY(capture.contains("maximize show, className: QDialog, objectName: probe, screenAvailableRect: (1600, 40, "
                             "1280, 984), geometryOfNormal: (2580, 100, 300, 200)",
                             "ToplevelView"));

    // The normal geometry is kept on the free area even while full screen.
    normal = QRect(2580, 0, 300, 200);
    QCOMPARE(fullscreenShow(&view, normal), QRect(1600, 0, 1280, 1024));
    QCOMPARE(view.geometry(), QRect(1600, 0, 1280, 1024));
    QCOMPARE(normal, QRect(2580, 40, 300, 200));
    QVERIFY(capture.contains("fullscreen show, className: QDialog, objectName: probe, screenRect: (1600, 0, 1280, 1024)",
                             "ToplevelView"));

    QCOMPARE(fullscreenShowForce(&view, normal), QRect(1600, 0, 1280, 1024));
    QCOMPARE(view.geometry(), QRect(1600, 0, 1280, 1024));
    QVERIFY(capture.contains("force fullscreen show, className: QDialog, objectName: probe", "ToplevelView"));
    // One line for each of the five show calls. The text of normalShow is not compared above, so
    // this count is what proves that it logs too.
    QCOMPARE(capture.lines("ToplevelView").size(), size_t(5));
    QCOMPARE(capture.lines("ToplevelView").front().file, std::string("dialog-view.cpp"));
}

void TestScreens::setGeometrySysFallsBackToTheWidget()
{
    DpiTestView view;
    auto *child = new QWidget(&view);
    // Given a child, the call moves the view that holds it, not the child itself. The loose widget
    // below has no such view and is moved directly.
    setGeometrySys(child, QRect(30, 40, 200, 100));
    QCOMPARE(view.geometry(), QRect(30, 40, 200, 100));
    QWidget loose;
    setGeometrySys(&loose, QRect(5, 6, 70, 80));
    QCOMPARE(loose.geometry(), QRect(5, 6, 70, 80));
}

void TestScreens::nativeEventSnapsMaximizedAndFullScreenViews_data()
{
    QTest::addColumn<bool>("maxState");
    QTest::addColumn<bool>("fullScreenState");
    QTest::addColumn<unsigned>("kind");
    QTest::addColumn<QSize>("reported");
    QTest::addColumn<QRect>("expected");
    const QRect start(1700, 100, 300, 200);
    QTest::newRow("normal view") << false << false << unsigned(WindowMessage::Size) << QSize(10, 10) << start;
    QTest::newRow("maximized") << true << false << unsigned(WindowMessage::Size) << QSize(10, 10)
                               << QRect(1600, 40, 1280, 984);
    // The reported size already matches the work area, so nothing is moved, although the view
    // itself is still 300 x 200. The decision rests on the size in the message, not on the view's
    // own.
    QTest::newRow("maximized, right size") << true << false << unsigned(WindowMessage::Size) << QSize(1280, 984)
                                           << start;
    QTest::newRow("full screen") << false << true << unsigned(WindowMessage::Size) << QSize(10, 10)
                                 << QRect(1600, 0, 1280, 1024);
    // 1280 x 984 would be right for a maximized view. With both flags set the full screen
    // rectangle is the goal, so the view is still corrected, to 1024 rows.
    QTest::newRow("both is full screen") << true << true << unsigned(WindowMessage::Size) << QSize(1280, 984)
                                         << QRect(1600, 0, 1280, 1024);
    // Only the Size message leads to a correction; with any other kind the geometry stays even
    // when the flags and the size would call for one.
    QTest::newRow("other message") << true << true << unsigned(WindowMessage::DpiChanged) << QSize(10, 10) << start;
}

void TestScreens::nativeEventSnapsMaximizedAndFullScreenViews()
{
    QFETCH(bool, maxState);
    QFETCH(bool, fullScreenState);
    QFETCH(unsigned, kind);
    QFETCH(QSize, reported);
    QFETCH(QRect, expected);
    DpiTestView view;
    view.setGeometry(1700, 100, 300, 200);
    WindowMessage message;
    message.kind = kind;
    message.width = reported.width();
    message.height = reported.height();
    int baseCalls = 0;
    long result = 0;
    const bool handled = toplevelViewNativeEvent(
        &view, tvc::platform::windowMessageEventType(), &message, &result,
        [&baseCalls](const QByteArray &, void *, long *) {
            ++baseCalls;
            return true;
        },
        maxState, fullScreenState);
    // The result is the one the base handler returned. That handler must run exactly once per
    // message, whether or not the view is snapped.
    QCOMPARE(handled, true);
    QCOMPARE(baseCalls, 1);
    QCOMPARE(view.geometry(), expected);
}

void TestScreens::resizeEndKeepsTheTitleBarOnTheFreeArea_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("titleBarHeight");
    QTest::addColumn<int>("top");
    // The second monitor's free area runs from y = 40 to y = 1023.
    QTest::newRow("inside") << QRect(1700, 300, 400, 300) << 30 << 300;
    QTest::newRow("above") << QRect(1700, 10, 400, 300) << 30 << 40;
    // The title bar must fit above the last free row: 1023 - 30 = 993. In the next row its height
    // is 0, so the top edge may go down to 1023 itself.
    QTest::newRow("title bar below") << QRect(1700, 1010, 400, 300) << 30 << 993;
    QTest::newRow("no title bar") << QRect(1700, 1030, 400, 300) << 0 << 1023;
}

void TestScreens::resizeEndKeepsTheTitleBarOnTheFreeArea()
{
    QFETCH(QRect, geometry);
    QFETCH(int, titleBarHeight);
    QFETCH(int, top);
    const QRect result = toplevelViewResizeEnd(geometry, QRect(0, 0, 400, titleBarHeight), QPoint(1800, 500));
    // Only the top edge may change. The rest of the window may hang below the free area, as in the
    // row "title bar below", where 993 + 300 is past 1023.
    QCOMPARE(result, QRect(QPoint(geometry.left(), top), geometry.size()));
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included below;
// without it the meta-object is undefined at link time.
TVC_TEST_MAIN(TestScreens)
#include "tst_screens.moc"
