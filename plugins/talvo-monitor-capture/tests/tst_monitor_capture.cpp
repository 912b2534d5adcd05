// Monitor and region capture on an X server of the test's own with two monitors (xrandr
// --setmonitor) and windows of known colours: the monitor list and its ids, the throttled refresh,
// frames read back from the sources, the fallback and its warning, the cursor, the shared and idle
// workers, the region's pieces, validity and back-off, and the rotation steps as functions.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTransform>
#include <QtTest>

#include "PrivateXServer.h"
#include "ObsTestStartup.h"
#include "ObsSourceImage.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "tracelog-testing.h"

// X11 after Qt: Xlib's macros (Bool, Status, CursorShape) break Qt's headers.
#include "monitor-duplicator-pool.h"
#include "monitor-info.h"
#include "talvo-monitor-source.h"
#include "talvo-region-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace {

// Counts the captured log records that contain the text, each record once. The match is by
// substring, so "method is invalid and choose GDI" finds the warnings of D3D11 and of WGC alike.
// Tests that expect an exact number clear the captured records first.
int linesWith(const char *text)
{
    int count = 0;
    for (const auto &record : tracelog::testing::captured())
        if (record.message.find(text) != std::string::npos)
            ++count;
    return count;
}

// Each later match overwrites the earlier one, so the newest record's time remains. Milliseconds
// are parsed too, because the callers measure gaps between two records. Without a match the
// returned time is invalid.
QDateTime lastTimeOf(const char *text)
{
    QDateTime when;
    for (const auto &record : tracelog::testing::captured())
        if (record.message.find(text) != std::string::npos)
            when = QDateTime::fromString(QString::fromStdString(record.time), Qt::ISODateWithMs);
    return when;
}

// The cast is unchecked: pass only sources of the type talvo_monitor_capture. The object still
// belongs to the source, so the pointer must not outlive it.
talvo_monitor_source *monitorOf(obs_source_t *source)
{
    return static_cast<talvo_monitor_source *>(obs_obj_get_data(source));
}

// A monitor made by hand for tvc_split_region, with no X server involved. Both monitors of that
// test get the same adapter and output, as only their rectangles are compared.
TVCMonitorInfo monitorAt(int left, int top, int width, int height)
{
    TVCMonitorInfo m;
    m.left = left;
    m.top = top;
    m.width = width;
    m.height = height;
    m.adapter = 0;
    m.output = 0;
    return m;
}

} // namespace

using tvc::test::near;
using tvc::test::renderOf;

// Qt Test runs the slots in the order of their declaration, and they build on each other:
// monitorList stores the two ids that later slots create their sources with, and idsKeptOnReorder,
// which rebuilds the layout, comes last. A slot run without monitorList finds both ids at 0.
class tst_monitor_capture : public QObject {
    Q_OBJECT

    tvc::test::PrivateXServer m_x;
    // Declared after the X server, hence destroyed before it, so the server is still there while
    // this member goes.
    tvc::test::ObsTestStartup m_obs;
    // Borrowed from m_obs in initTestCase and not closed here.
    Display *m_display = nullptr;
    int m_idA = 0;
    int m_idB = 0;

    // The server fills the window with its background pixel, so no drawing or expose handling is
    // needed. Override-redirect keeps a window manager from moving or framing it, and XSync
    // returns only once the server has handled the requests. The colour is used directly as the
    // pixel value, which fits the 24-bit screen.
    Window paint(int x, int y, int w, int h, unsigned long rgb)
    {
        XSetWindowAttributes attributes = {};
        attributes.override_redirect = True;
        attributes.background_pixel = rgb;
        const Window window = XCreateWindow(m_display, DefaultRootWindow(m_display), x, y, unsigned(w), unsigned(h), 0,
                                            CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(m_display, window);
        XSync(m_display, False);
        return window;
    }

    // Returns a source that already counts as showing; the caller lowers that count again with
    // obs_source_dec_showing before its reference goes. The monitor setting takes a hardware id,
    // not a place in the list.
    OBSSourceAutoRelease monitorSource(const char *name, int monitor, int method, bool cursor = false)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "monitor", monitor);
        obs_data_set_int(settings, "method", method);
        obs_data_set_bool(settings, "capture_cursor", cursor);
        OBSSourceAutoRelease source = obs_source_create("talvo_monitor_capture", name, settings, nullptr);
        // Makes the source count as shown although no view or output contains it.
        obs_source_inc_showing(source);
        return source;
    }

    // The rectangle is in coordinates of the virtual desktop and travels as a nested object under
    // region_select. The settings take their own reference to that object, so the local one may go
    // at the end. Showing is counted as in monitorSource.
    OBSSourceAutoRelease regionSource(const char *name, int left, int top, int width, int height)
    {
        OBSDataAutoRelease settings = obs_data_create();
        OBSDataAutoRelease region = obs_data_create();
        obs_data_set_int(region, "left", left);
        obs_data_set_int(region, "top", top);
        obs_data_set_int(region, "width", width);
        obs_data_set_int(region, "height", height);
        obs_data_set_obj(settings, "region_select", region);
        obs_data_set_bool(settings, "capture_cursor", false);
        OBSSourceAutoRelease source = obs_source_create("talvo_region_source", name, settings, nullptr);
        obs_source_inc_showing(source);
        return source;
    }

private slots:
    // The order matters: the server and its monitors must exist and DISPLAY must name the server
    // before libobs starts. The windows need the display that m_obs then hands out, and the log
    // capture begins before the sources are registered.
    void initTestCase()
    {
        QVERIFY(m_x.start(QStringLiteral("1280x480x24")));
        // The geometry reads width in pixels/millimetres x height in pixels/millimetres + x + y.
        // This monitor is tied to the output "screen", the next one to no output, and the asterisk
        // makes that one the primary.
        QVERIFY(m_x.xrandr({"--setmonitor", "A", "640/170x480/127+0+0", "screen"}));
        QVERIFY(m_x.xrandr({"--setmonitor", "*B", "640/170x480/127+640+0", "none"}));
        qputenv("DISPLAY", m_x.display().toLocal8Bit());
        QVERIFY(m_obs.start());
        m_display = m_obs.display();
        // Red fills the whole of A and blue the whole of B, so a pixel's colour tells which
        // monitor it was taken from.
        paint(0, 0, 640, 480, 0xff0000);
        paint(640, 0, 640, 480, 0x0000ff);
        // The pointer well away from the windows' middles.
        XTestFakeMotionEvent(m_display, -1, 5, 5, 0);
        XSync(m_display, False);

        // The canvas has the size of the whole desktop, both monitors side by side.
        QCOMPARE(tvc::test::resetTestVideo(1280, 480), OBS_VIDEO_SUCCESS);
        tvc::plugin::setLogModule("talvo-monitor-capture");
        tracelog::testing::startCapture();
        register_talvo_monitor_source();
        register_talvo_region_source();
    }

    // The watcher and the pooled workers end while libobs is still running, and m_obs stops last.
    // Channel 0 is emptied here as well, because a failed check in regionAcrossTwoMonitors returns
    // before that slot's own clean-up.
    void cleanupTestCase()
    {
        tracelog::testing::stopCapture();
        display_change_watch_stop();
        TVCMonitorDuplicatorPool::instance().clear();
        obs_set_output_source(0, nullptr);
        m_obs.stop();
    }

    // Primary first; names from the output, else the monitor; ids from the connector.
    void monitorList()
    {
        TVCMonitorList::instance().refresh(false);
        const std::vector<TVCMonitorInfo> all = TVCMonitorList::instance().get_all();
        QCOMPARE(all.size(), size_t(2));
        // B stands on the right but is the primary, so it comes before the monitor at x = 0.
        QCOMPARE(QString::fromStdString(all[0].name), QStringLiteral("B"));
        QVERIFY(all[0].is_primary);
        QCOMPARE(all[0].left, 640);
        QCOMPARE(QString::fromStdString(all[1].name), QStringLiteral("screen"));
        QCOMPARE(all[1].width, 640);
        QCOMPARE(all[1].adapter, 0);
        QCOMPARE(all[1].output, 0); // the CRTC of its output
        QCOMPARE(all[0].output, 1); // no CRTC: after the CRTCs
        QCOMPARE(all[0].hardware_id, tvc_connector_hardware_id("B"));
        QCOMPARE(all[1].hardware_id, tvc_connector_hardware_id("screen"));
        QVERIFY(all[0].hardware_id > 0 && all[1].hardware_id > 0 && all[0].hardware_id != all[1].hardware_id);
        // Kept for the later slots, which pass these ids to the sources they create.
        m_idB = all[0].hardware_id;
        m_idA = all[1].hardware_id;

        TVCMonitorInfo found;
        QVERIFY(TVCMonitorList::instance().find(m_idA, m_idA, found));
        QCOMPARE(found.left, 0);
        QVERIFY(TVCMonitorList::instance().find(1, 1, found)); // no such id: the position
        QCOMPARE(found.hardware_id, m_idA);
        // Neither an id 7 nor a position 7 exists in a list of two. The variable still held A with
        // output 0 from the search before, so the -1 below shows that a failed search resets its
        // result.
        QVERIFY(!TVCMonitorList::instance().find(7, 7, found));
        QCOMPARE(found.output, -1);
    }

    void connectorIdsAndNames_data()
    {
        QTest::addColumn<QString>("connector");
        QTest::newRow("HDMI-1") << "HDMI-1";
        QTest::newRow("DP-2") << "DP-2";
        QTest::newRow("empty") << "";
    }

    // The id has to be positive even for an empty name, equal when computed again, and different
    // once the name grows by one letter.
    void connectorIdsAndNames()
    {
        QFETCH(QString, connector);
        const int id = tvc_connector_hardware_id(connector.toStdString());
        QVERIFY(id > 0);
        QCOMPARE(id, tvc_connector_hardware_id(connector.toStdString()));
        QVERIFY(id != tvc_connector_hardware_id(connector.toStdString() + "x"));
    }

    // Builds an EDID block that is zero except for one 18-byte descriptor at offset 72. The name
    // starts after the descriptor's five header bytes and ends before the line feed, so neither
    // that nor the padding spaces may show up in the result.
    void edidName()
    {
        uint8_t edid[128] = {};
        const uint8_t descriptor[18] = {0, 0, 0, 0xFC, 0, 'T', 'a', 'l', 'v', 'o', ' ', '2', '7', 0x0A, ' ', ' ', ' ', ' '};
        memcpy(edid + 72, descriptor, sizeof descriptor);
        QCOMPARE(QString::fromStdString(tvc_edid_monitor_name(edid, sizeof edid)), QStringLiteral("Talvo 27"));
        // The descriptor ends at byte 90, so it lies wholly within the 100 bytes given. The name
        // is still empty, because less than a full block of 128 bytes is not read.
        QCOMPARE(QString::fromStdString(tvc_edid_monitor_name(edid, 100)), QString());
        // Byte 75 is 72 + 3, the descriptor's tag. With another tag the same text no longer counts
        // as the monitor's name.
        edid[75] = 0xFE;
        QCOMPARE(QString::fromStdString(tvc_edid_monitor_name(edid, sizeof edid)), QString());
    }

    // Frames of both methods read back from the source: the monitor's own colour.
    void pixelsOfBothMethods_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("fast path") << int(TVC_METHOD_D3D11);
        QTest::newRow("plain") << int(TVC_METHOD_GDI);
    }

    // Both methods must deliver the same blue frame and report themselves exactly once. The
    // samples are the middle and a point near the lower left corner, so a shifted or partly filled
    // frame is noticed too.
    void pixelsOfBothMethods()
    {
        QFETCH(int, method);
        tracelog::testing::clearCaptured();
        OBSSourceAutoRelease source = monitorSource(method == TVC_METHOD_GDI ? "plain B" : "fast B", m_idB, method);
        // The size is not there as soon as the source is created, so it is polled. The other
        // checks wait for it.
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 640u, 30000);
        QCOMPARE(obs_source_get_height(source), 480u);
        const char *reported = method == TVC_METHOD_GDI ? "Really using method: GDI, selected: GDI"
                                                         : "Really using method: D3D11, selected: D3D11";
        QImage frame;
        // Each try renders a frame first and then looks for the report, so the loop itself keeps
        // the source drawing. The frame checked below is the one from the last try.
        QTRY_VERIFY_WITH_TIMEOUT((frame = renderOf(source), linesWith(reported) == 1), 30000);
        QVERIFY2(near(frame.pixel(320, 240), 0, 0, 255), qPrintable(QString::number(frame.pixel(320, 240), 16)));
        QVERIFY(near(frame.pixel(10, 470), 0, 0, 255));
        // Until its worker has a frame the fast path draws plain frames, with one warning.
        QCOMPARE(linesWith("method is invalid and choose GDI"), method == TVC_METHOD_GDI ? 0 : linesWith("D3D11 method is invalid"));
        // At most one rather than exactly one: a worker that has its frame before the first draw
        // gives no reason to warn.
        QVERIFY(linesWith("method is invalid and choose GDI") <= 1);
        OBSDataAutoRelease summary = obs_source_get_props_params(source);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "monitor")), QStringLiteral("B"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(summary, "method")),
                 QString::fromUtf8(tvc_monitor_method_name(method)));
        obs_source_dec_showing(source);
    }

    // WGC has no counterpart: plain frames and one warning, however many frames.
    void wgcFallsBackWithOneWarning()
    {
        tracelog::testing::clearCaptured();
        OBSSourceAutoRelease source = monitorSource("wgc A", m_idA, TVC_METHOD_WGC);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 640u, 30000);
        // With the render after the loop this makes at least six draws, against which the single
        // warning is counted.
        for (int i = 0; i < 5; ++i)
            renderOf(source);
        const QImage frame = renderOf(source);
        QVERIFY(near(frame.pixel(320, 240), 255, 0, 0));
        QCOMPARE(linesWith("WGC method is invalid and choose GDI"), 1);
        QVERIFY(linesWith("Really using method: GDI, selected: WGC") >= 1);

        obs_properties_t *props = obs_source_properties(source);
        obs_property_t *method = obs_properties_get(props, "method");
        QVERIFY(!obs_property_list_item_disabled(method, 0)); // MIT-SHM is there
        QVERIFY(obs_property_list_item_disabled(method, 1));
        // The expected tip, like the PrimaryMonitor suffix below, is a lookup key and not a
        // translated text.
        QCOMPARE(QString::fromUtf8(obs_property_list_item_get_tips(method, 1)), QStringLiteral("MonitorCapture.Tips.WGC"));
        obs_property_t *monitors = obs_properties_get(props, "monitor");
        QCOMPARE(obs_property_list_item_count(monitors), size_t(2));
        QCOMPARE(QString::fromUtf8(obs_property_list_item_name(monitors, 0)), QStringLiteral("B: 640x480 PrimaryMonitor"));
        // An item's value is the hardware id. A is the second item because the primary B leads the
        // list.
        QCOMPARE(obs_property_list_item_int(monitors, 1), (long long)m_idA);

        // The view's choice reaches the source at its next tick, on the video thread.
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        obs_data_set_int(settings, "method", TVC_METHOD_GDI);
        talvo_monitor_source *self = monitorOf(source);
        // The property's callback alone carries the change, as nothing here calls
        // obs_source_update. That is why the method is polled below instead of being compared at
        // once.
        obs_property_modified(method, settings);
        QTRY_COMPARE_WITH_TIMEOUT(self->method, int(TVC_METHOD_GDI), 10000);
        obs_properties_destroy(props);
        obs_source_dec_showing(source);
    }

    // The pointer moved by XTest is drawn with its hot spot at its place.
    void cursorAtItsHotSpot()
    {
        // Desktop x = 900 is 900 - 640 = 260 in B's own coordinates, the value the expected
        // rectangle starts from.
        XTestFakeMotionEvent(m_display, -1, 900, 240, 0);
        XSync(m_display, False);
        XFixesCursorImage *cursor = XFixesGetCursorImage(m_display);
        QVERIFY(cursor);
        // Copied out first, since the image is freed on the next line but its size and hot spot
        // are needed until the end.
        const int w = cursor->width, h = cursor->height, hx = cursor->xhot, hy = cursor->yhot;
        XFree(cursor);
        OBSSourceAutoRelease source = monitorSource("cursor B", m_idB, TVC_METHOD_GDI, true);
        QTRY_COMPARE_WITH_TIMEOUT(obs_source_get_width(source), 640u, 30000);
        QRect changed;
        // Renders until some pixel is no longer blue. The rectangle is emptied on each try and
        // then grows around every differing pixel, so it ends as the bounding box of what was
        // drawn in the last frame alone.
        QTRY_VERIFY_WITH_TIMEOUT(
            ([&] {
                const QImage frame = renderOf(source);
                changed = QRect();
                for (int y = 0; y < frame.height(); ++y)
                    for (int x = 0; x < frame.width(); ++x)
                        if (!near(frame.pixel(x, y), 0, 0, 255))
                            changed |= QRect(x, y, 1, 1);
                return !changed.isEmpty();
            }()),
            30000);
        // The image's corner is the pointer less the hot spot: with a hot spot of (4, 4) it would
        // lie at (256, 236).
        const QRect image(260 - hx, 240 - hy, w, h);
        // Containment is asked for, not equality, because transparent pixels at the image's edge
        // leave the blue unchanged and make the box smaller.
        QVERIFY2(image.contains(changed), qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5,%6 %7x%8")
                                                         .arg(changed.x()).arg(changed.y()).arg(changed.width())
                                                         .arg(changed.height()).arg(image.x()).arg(image.y())
                                                         .arg(w).arg(h)));
        // Back to the place chosen in initTestCase, so that later slots find the pointer where
        // they expect it.
        XTestFakeMotionEvent(m_display, -1, 5, 5, 0);
        XSync(m_display, False);
        obs_source_dec_showing(source);
    }

    // Two sources of one monitor share one worker and its thread.
    void oneWorkerForTwoSources()
    {
        // Workers left by earlier slots would otherwise be counted in the pool's size below.
        TVCMonitorDuplicatorPool::instance().clear();
        OBSSourceAutoRelease first = monitorSource("first B", m_idB, TVC_METHOD_D3D11);
        OBSSourceAutoRelease second = monitorSource("second B", m_idB, TVC_METHOD_D3D11);
        // The sources do not hold a worker right after their creation, so both pointers are
        // awaited before they are compared.
        QTRY_VERIFY_WITH_TIMEOUT(monitorOf(first)->duplicator && monitorOf(second)->duplicator, 30000);
        QCOMPARE(monitorOf(first)->duplicator.get(), monitorOf(second)->duplicator.get());
        QCOMPARE(TVCMonitorDuplicatorPool::instance().size(), size_t(1));
        // A clone's id at the same output shares the worker while the first monitor still shows there.
        auto clone = TVCMonitorDuplicatorPool::instance().get_duplicator(0, 1, m_idB + 1, true);
        QCOMPARE(clone.get(), monitorOf(first)->duplicator.get());
        obs_source_dec_showing(first);
        obs_source_dec_showing(second);
    }

    // Asked for, a worker steps about every 10 ms; unasked for two seconds, once per 2 s.
    void idleWorkerStepsEveryTwoSeconds()
    {
        // Created directly and not through the pool, so no source or other test asks this worker
        // for frames.
        auto worker = std::make_shared<TVCDuplicatorInstance>(TVC_COPY_STAGING, 0, 0, m_idA);
        QElapsedTimer busy;
        busy.start();
        const uint64_t before = worker->steps();
        // One request every 20 ms for a second keeps the worker busy. At about 10 ms a step some
        // 100 steps fit in; asking for only 20 leaves room for a slow machine.
        while (busy.elapsed() < 1000) {
            worker->request_texture();
            QTest::qWait(20);
        }
        QVERIFY2(worker->steps() - before >= 20, QByteArray::number(qulonglong(worker->steps() - before)));
        QVERIFY(worker->core().frames_copied() >= 1);
        // Longer than the two seconds without a request after which the worker slows down, so the
        // count below starts in the idle state.
        QTest::qWait(2500);
        const uint64_t idleStart = worker->steps();
        // At one step per 2 s a window of 4.3 s holds two steps, or three if the first falls
        // within its first 0.3 s. One is accepted too, in case a step comes late.
        QTest::qWait(4300);
        const uint64_t idle = worker->steps() - idleStart;
        QVERIFY2(idle >= 1 && idle <= 3, QByteArray::number(qulonglong(idle)));
    }

    void splitRegion_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<QList<QRect>>("sources"); // in the monitors' own coordinates
        QTest::addColumn<QList<QRect>>("dests");
        // Monitors: (-640, 0, 640, 480) left of (0, 0, 1280, 720).
        QTest::newRow("inside the main one") << QRect(100, 100, 200, 100) << QList<QRect>{QRect(100, 100, 200, 100)}
                                             << QList<QRect>{QRect(0, 0, 200, 100)};
        // The region covers x -100 to 200 and y 400 to 600. The left monitor starts at -640, so
        // its part begins at -100 + 640 = 540 and ends at its lower edge, 480, which leaves 80
        // rows. The main monitor's part begins 100 columns into the region.
        QTest::newRow("negative left, both") << QRect(-100, 400, 300, 200)
                                             << QList<QRect>{QRect(540, 400, 100, 80), QRect(0, 400, 200, 200)}
                                             << QList<QRect>{QRect(0, 0, 100, 80), QRect(100, 0, 200, 200)};
        QTest::newRow("only the left one") << QRect(-600, 10, 100, 100) << QList<QRect>{QRect(40, 10, 100, 100)}
                                           << QList<QRect>{QRect(0, 0, 100, 100)};
        QTest::newRow("off every monitor") << QRect(2000, 0, 100, 100) << QList<QRect>{} << QList<QRect>{};
        // The main monitor's right edge is exclusive: its last column is 1279, so a region
        // starting at 1280 shares no pixel with it.
        QTest::newRow("touching edge only") << QRect(1280, 0, 10, 10) << QList<QRect>{} << QList<QRect>{};
    }

    void splitRegion()
    {
        QFETCH(QRect, region);
        QFETCH(QList<QRect>, sources);
        QFETCH(QList<QRect>, dests);
        const std::vector<TVCMonitorInfo> monitors = {monitorAt(-640, 0, 640, 480), monitorAt(0, 0, 1280, 720)};
        const auto pieces = tvc_split_region(monitors, region.x(), region.y(), region.width(), region.height());
        // Compared before the loop, because a mismatch ends the test here and the loop indexes the
        // expected lists by the pieces' numbers.
        QCOMPARE(int(pieces.size()), sources.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            const TVCRegionPiece &p = pieces[i];
            // QRect made from two points includes both corners while a piece's right and bottom
            // are exclusive, hence the - 1. A piece from 540 to 640 becomes 540 to 639, which is
            // 100 wide.
            QCOMPARE(QRect(QPoint(p.source_left, p.source_top), QPoint(p.source_right - 1, p.source_bottom - 1)),
                     sources[int(i)]);
            QCOMPARE(QRect(QPoint(p.dest_left, p.dest_top), QPoint(p.dest_right - 1, p.dest_bottom - 1)), dests[int(i)]);
        }
    }

    void rotationSteps_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPointF>("offset"); // for a frame of 300 x 200
        QTest::addColumn<QSize>("turned");
        QTest::newRow("0") << 0 << QPointF(0, 0) << QSize(300, 200);
        // Turned by 90 degrees about its origin, the frame covers x from -200 to 0 and y from 0 to
        // 300. Moving it 200 to the right brings it back to (0, 0).
        QTest::newRow("90") << 90 << QPointF(200, 0) << QSize(200, 300);
        QTest::newRow("180") << 180 << QPointF(300, 200) << QSize(300, 200);
        QTest::newRow("270") << 270 << QPointF(0, 300) << QSize(200, 300);
    }

    void rotationSteps()
    {
        QFETCH(int, rotation);
        QFETCH(QPointF, offset);
        QFETCH(QSize, turned);
        // Started at -1 so that the row without a turn shows that the function really writes its
        // zeros.
        float x = -1, y = -1;
        tvc_rotation_offset(rotation, 300, 200, &x, &y);
        QCOMPARE(QPointF(x, y), offset);
        int tw = 0, th = 0;
        tvc_rotated_size(rotation, 300, 200, &tw, &th);
        QCOMPARE(QSize(tw, th), turned);
        // The turn maps the frame's corners onto the turned frame.
        QTransform turn;
        // QTransform applies the call made last to the points first, so the frame is turned and
        // then moved. In the other order the offsets would not bring it back to the origin.
        turn.translate(x, y);
        turn.rotate(rotation);
        const QRectF mapped = turn.mapRect(QRectF(0, 0, 300, 200));
        QCOMPARE(mapped.topLeft().toPoint(), QPoint(0, 0));
        QCOMPARE(mapped.size().toSize(), turned);
        // One bit stands for each turn: 1, 2, 4 and 8 give 0, 90, 180 and 270 degrees.
        QCOMPARE(rotation_degrees(rotation == 0 ? 1 : rotation == 90 ? 2 : rotation == 180 ? 4 : 8), rotation);
    }

    // Across both monitors: plain frames first (the new workers have no frame yet), composed frames
    // 2 s later; red on the left, blue on the right either way.
    void regionAcrossTwoMonitors()
    {
        tracelog::testing::clearCaptured();
        // Covers x 320 to 960, half on each monitor, so the seam lies at x = 320 within the
        // region.
        OBSSourceAutoRelease source = regionSource("region", 320, 100, 640, 200);
        // As the source of output channel 0 it is drawn with each video frame, so it can move from
        // plain to composed frames without the test rendering it.
        obs_set_output_source(0, source);
        QTRY_VERIFY_WITH_TIMEOUT(linesWith("Region capture type is GDI.") == 1, 30000);
        const QImage plain = renderOf(source);
        QVERIFY(near(plain.pixel(10, 100), 255, 0, 0));
        QVERIFY(near(plain.pixel(630, 100), 0, 0, 255));
        QTRY_VERIFY_WITH_TIMEOUT(linesWith("Region capture type is GPU.") == 1, 30000);
        // Taken from the log's own time stamps, so the delay of the polling above does not enter
        // the measured gap. The bound lies 100 ms below the back-off to allow for timing.
        const qint64 backOff = lastTimeOf("Region capture type is GDI.").msecsTo(lastTimeOf("Region capture type is GPU."));
        QVERIFY2(backOff >= 1900, QByteArray::number(backOff));
        const QImage composed = renderOf(source);
        QVERIFY2(near(composed.pixel(10, 100), 255, 0, 0), qPrintable(QString::number(composed.pixel(10, 100), 16)));
        QVERIFY(near(composed.pixel(630, 100), 0, 0, 255));
        // Ten columns right of the seam and in the last row, where a wrongly placed or too short
        // second piece would show.
        QVERIFY(near(composed.pixel(330, 199), 0, 0, 255));
        OBSDataAutoRelease summary = obs_source_get_props_params(source);
        QCOMPARE(obs_data_get_int(summary, "left"), 320);
        QCOMPARE(obs_data_get_int(summary, "width"), 640);
        // The channel holds its own reference to the source, so it is emptied before the test
        // gives up its own.
        obs_set_output_source(0, nullptr);
        obs_source_dec_showing(source);
    }

    // Off every monitor: not valid, code 2, 0 x 0; empty: valid; too large: cut to the device's limit.
    void regionValidityAndClamp()
    {
        OBSSourceAutoRelease off = regionSource("off", 2000, 0, 100, 100);
        int code = 0;
        // Checked without waiting or rendering: the flag has to be right as soon as the source is
        // created.
        QVERIFY(!obs_source_get_capture_valid(off, &code));
        QCOMPARE(code, 2);
        QCOMPARE(obs_source_get_width(off), 0u);
        OBSSourceAutoRelease empty = regionSource("empty", 0, 0, 0, 0);
        QVERIFY(obs_source_get_capture_valid(empty, &code));
        QCOMPARE(code, 0);
        OBSSourceAutoRelease huge = regionSource("huge", 0, 0, 100000, 50);
        // The texture limit can only be asked for inside the graphics context.
        obs_enter_graphics();
        const int max = gs_texture_get_max_size();
        obs_leave_graphics();
        QVERIFY(max > 0);
        // The clamp changes the stored width itself, so the field is read directly.
        QCOMPARE(static_cast<talvo_region_source *>(obs_obj_get_data(huge))->width, max);
        // Undoes the showing count that regionSource raised for each of the three.
        for (obs_source_t *s : {off.Get(), empty.Get(), huge.Get()})
            obs_source_dec_showing(s);
    }

    // A burst of display changes: one refresh at once, the next one no sooner than 2 s after it.
    // The first change comes after the list's reading but before the watcher starts, so that the
    // watcher's first look at the screen already holds it.
    void burstRefreshesOnceAfterTwoSeconds()
    {
        TVCMonitorList::instance().refresh(false);
        tracelog::testing::clearCaptured();
        // RandR sends nothing for monitors a client sets: the watcher sees them by their set.
        QVERIFY(m_x.xrandr({"--setmonitor", "C", "320/85x240/63+0+240", "none"}));
        QVERIFY(display_change_watch_start());
        // Changes are handled only when check_display_change is called, so each try calls it and
        // then counts. A refresh is recognised by its one log line.
        QTRY_VERIFY2_WITH_TIMEOUT((check_display_change(), linesWith("monitor list count") == 1),
                                  qPrintable(QString::number(linesWith("monitor list count"))), 30000);
        const QDateTime first = lastTimeOf("monitor list count");
        // Three changes in quick succession, all meant to be covered by a single further refresh.
        QVERIFY(m_x.xrandr({"--delmonitor", "C"}));
        QVERIFY(m_x.xrandr({"--setmonitor", "C", "320/85x240/63+0+240", "none"}));
        QVERIFY(m_x.xrandr({"--delmonitor", "C"}));
        QTRY_VERIFY2_WITH_TIMEOUT((check_display_change(), linesWith("monitor list count") == 2),
                                  qPrintable(QString::number(linesWith("monitor list count"))), 30000);
        const qint64 gap = first.msecsTo(lastTimeOf("monitor list count"));
        // The bound is 10 ms below the 2 s to allow for small differences between the time stamps.
        QVERIFY2(gap >= 1990, QByteArray::number(gap));
        // Another second of checks, 20 times 50 ms, to show that none of the three changes is
        // still waiting to cause a third refresh.
        for (int i = 0; i < 20; ++i) {
            check_display_change();
            QTest::qWait(50);
        }
        QCOMPARE(linesWith("monitor list count"), 2);
    }

    // The primary changes sides: the list's order follows, the ids stay with their monitors.
    void idsKeptOnReorder()
    {
        // Both monitors are removed and set anew, with the same names, outputs and places but with
        // A as the primary.
        QVERIFY(m_x.xrandr({"--delmonitor", "B"}));
        QVERIFY(m_x.xrandr({"--delmonitor", "A"}));
        QVERIFY(m_x.xrandr({"--setmonitor", "*A", "640/170x480/127+0+0", "screen"}));
        QVERIFY(m_x.xrandr({"--setmonitor", "B", "640/170x480/127+640+0", "none"}));
        TVCMonitorList::instance().refresh(false);
        const std::vector<TVCMonitorInfo> all = TVCMonitorList::instance().get_all();
        QCOMPARE(all.size(), size_t(2));
        QCOMPARE(QString::fromStdString(all[0].name), QStringLiteral("screen"));
        // The ids come from the connector, not from the place in the list, so A keeps the id it
        // had as the second entry.
        QCOMPARE(all[0].hardware_id, m_idA);
        QCOMPARE(all[1].hardware_id, m_idB);
        TVCMonitorInfo found;
        // B has moved from the first place to the second, and the search by its id still finds the
        // monitor at x = 640.
        QVERIFY(TVCMonitorList::instance().find(m_idB, m_idB, found));
        QCOMPARE(found.left, 640);
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_monitor_capture)
#include "tst_monitor_capture.moc"
