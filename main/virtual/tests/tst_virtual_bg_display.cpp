// The virtual background preview: where the camera goes in the display, the drags its mouse
// handlers report, and the current camera drawn by libobs (fitted, framed in edit mode).

#include "ItemsTestStage.h"
#include "ObsSourceImage.h"
#include "TVCApp.h"
#include "TVCVirtualBackgroundDisplay.h"
#include "TVCVirtualBgManager.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>

namespace {

// Takes the position in global coordinates and derives the widget's own from it, so the event
// carries both. sendEvent delivers synchronously: the handlers have run, and their directly
// connected signals have arrived, when this returns.
void send(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint global)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The preview drawn into a picture of cx x cy, as the display's draw callback draws it.
QImage drawnPreview(uint32_t cx, uint32_t cy, QRect *picture = nullptr)
{
    // Stays a null image if the render target cannot be begun; the caller's picture rectangle is
    // then left untouched.
    QImage image;
    // The gs_ calls below need the graphics context, which this thread holds until
    // obs_leave_graphics. Every path through the function reaches that call.
    obs_enter_graphics();
    gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    if (gs_texrender_begin(target, cx, cy)) {
        // Cleared to zero in all four channels, so a pixel the preview does not cover keeps alpha
        // 0. The tests tell the bars beside the picture from the picture by this.
        vec4 clear = {};
        gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
        // One unit is one pixel of the target, with the origin at the top left, so the rectangle
        // drawPreview returns can be compared directly with pixel positions in the image.
        gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
        const QRect drawn = TVCVirtualBackgroundDisplay::drawPreview(cx, cy);
        if (picture)
            *picture = drawn;
        gs_texrender_end(target);
        // The texture belongs to the render target, so its pixels are copied out before the target
        // is destroyed below.
        image = tvc::test::stagedImage(gs_texrender_get_texture(target));
    }
    gs_texrender_destroy(target);
    obs_leave_graphics();
    return image;
}

} // namespace

// One stage serves all tests. The manager is a singleton that outlives each test function, so the
// tests that fill it end by clearing its items and its current item; otherwise the next scene
// would start with entries of the last.
class tst_virtual_bg_display : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

private slots:
    void initTestCase() { QVERIFY(stage.start(1280, 720)); }
    void cleanupTestCase()
    {
        // The manager's items belong to the stage's scenes, so they are let go before the stage
        // stops.
        TVCVirtualBgManager::instance()->clearItems();
        TVCVirtualBgManager::instance()->setCurrentItem(nullptr);
        stage.stop();
    }

    void layout_data()
    {
        QTest::addColumn<QSize>("camera");
        QTest::addColumn<QSize>("display");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("viewport");
        // The smaller ratio wins: 640/1920 = 0.3333 against 480/1080 = 0.4444. The picture is then
        // 1080 x 0.3333 = 360 high, and the remaining 120 rows are split into 60 above and 60
        // below.
        QTest::newRow("display narrower") << QSize(1920, 1080) << QSize(640, 480) << 0.3333f << QRect(0, 60, 640, 360);
        // Here the height limits: 360/480 = 0.75 gives a picture 640 x 0.75 = 480 wide, with (960
        // - 480) / 2 = 240 columns on either side.
        QTest::newRow("display wider") << QSize(640, 480) << QSize(960, 360) << 0.75f << QRect(240, 0, 480, 360);
        QTest::newRow("equal aspects") << QSize(1280, 720) << QSize(640, 360) << 0.5f << QRect(0, 0, 640, 360);
        // A camera of 0 x 0 is laid out as if it were 1 x 1: the scale is the display's shorter
        // side, 200, and the square is centred at (300 - 200) / 2 = 50. Nothing is divided by
        // zero.
        QTest::newRow("camera without size") << QSize(0, 0) << QSize(300, 200) << 200.0f << QRect(50, 0, 200, 200);
    }
    void layout()
    {
        QFETCH(QSize, camera);
        QFETCH(QSize, display);
        QFETCH(float, scale);
        QFETCH(QRect, viewport);
        const VirtualBgPreviewLayout l = TVCVirtualBackgroundDisplay::previewLayout(
            uint32_t(camera.width()), uint32_t(camera.height()), uint32_t(display.width()), uint32_t(display.height()));
        // The expected scales are rounded to four places, hence the tolerance; the rectangle is in
        // whole pixels and must match exactly.
        QVERIFY(qAbs(l.scale - scale) < 1e-3f);
        QCOMPARE(QRect(l.x, l.y, l.drawW, l.drawH), viewport);
        QCOMPARE(QSize(l.pw, l.ph), viewport.size());
    }

    void dragsAreDistancesFromThePress()
    {
        // The display is never shown here: the mouse handlers are driven by sent events alone. The
        // signals write into one list, so their order relative to each other can be checked.
        TVCVirtualBackgroundDisplay display;
        display.resize(320, 180);
        QStringList order;
        QList<QPoint> moves;
        connect(&display, &TVCVirtualBackgroundDisplay::beginVBkgDrag, this, [&] { order << "begin"; });
        connect(&display, &TVCVirtualBackgroundDisplay::mousePressed, this, [&] { order << "pressed"; });
        connect(&display, &TVCVirtualBackgroundDisplay::dragVBkgMoving, this, [&](int cx, int cy) {
            order << "moving";
            moves << QPoint(cx, cy);
        });
        connect(&display, &TVCVirtualBackgroundDisplay::mouseReleased, this, [&] { order << "released"; });

        const QPoint at(100, 100);
        send(&display, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        send(&display, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        // A click without a move still reports a distance, (0, 0), because the release itself
        // sends a last "moving" before "released". The press sends "begin" before "pressed".
        QCOMPARE(order, (QStringList{"begin", "pressed", "moving", "released"}));
        QCOMPARE(moves, QList<QPoint>{QPoint(0, 0)});

        // The right button starts nothing.
        order.clear();
        moves.clear();
        send(&display, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
        // Qt gives a move no button of its own; the one held down is in the buttons argument only,
        // which is what the handler has to go by.
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, at + QPoint(5, 5));
        send(&display, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
        QVERIFY(order.isEmpty());

        // Moves report the whole distance; a right release ends a left drag.
        send(&display, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(10, -4));
        // Measured from the press at (100, 100), the pointer at (125, 103) is (25, 3) away. Steps
        // from the previous move would have given (15, 7).
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(25, 3));
        // The release reports its own position too, (30, 6), and ends the drag although the left
        // button is still among the held ones. The move after it must add nothing to the list.
        send(&display, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, at + QPoint(30, 6));
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at + QPoint(50, 50));
        QCOMPARE(moves, (QList<QPoint>{QPoint(10, -4), QPoint(25, 3), QPoint(30, 6)}));
        QCOMPARE(order.last(), QStringLiteral("released"));
    }

    void drawsTheCurrentCameraFitted()
    {
        stage.newScene("Preview");
        TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
        // No camera is current yet, so the target must keep the transparent black it was cleared
        // to.
        QVERIFY(drawnPreview(64, 48).pixel(32, 24) == 0u);

        obs_sceneitem_t *item = stage.addColour("Wide", 1920, 1080);
        OBSDataAutoRelease colour = obs_data_create();
        // libobs keeps colours with red in the lowest byte, so this value is opaque red, as the
        // wait below expects.
        obs_data_set_int(colour, "color", 0xFF0000FF);
        obs_source_update(obs_sceneitem_get_source(item), colour);
        // libobs applies a video source's update at its next tick.
        QTRY_VERIFY(tvc::test::near(tvc::test::renderOf(obs_sceneitem_get_source(item)).pixel(0, 0), 255, 0, 0));
        // The listing gives the item its record, and making it current lets the preview draw it.
        manager->syncItems({{"Wide", item}});
        manager->setCurrentItem(item);

        QRect picture;
        // 1920 x 1080 fits 640 x 480 at one third, giving rows 60 to 419. Rows 30 and 450 below
        // therefore lie in the bars and row 240 in the picture.
        QImage image = drawnPreview(640, 480, &picture);
        QCOMPARE(picture, QRect(0, 0, 640, 360));
        QCOMPARE(qAlpha(image.pixel(320, 30)), 0);
        QVERIFY(tvc::test::near(image.pixel(320, 240), 255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(320, 450)), 0);

        // Edit mode frames the picture in yellow, inside it.
        manager->itemData().imageEditMode = true;
        // Writing into the record does not reach the drawing, which reads a published copy;
        // without this call the frame would not appear.
        manager->refreshPreviewState();
        image = drawnPreview(640, 480);
        // The picture starts at row 60. Row 60 is yellow, row 63 is camera again and row 57 is
        // still bar, so the top edge is at most three pixels thick and lies wholly within the
        // picture. Columns 1 and 638 check the left and right edges.
        QVERIFY(tvc::test::near(image.pixel(320, 60), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(1, 240), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(638, 240), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(320, 63), 255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(320, 57)), 0);

        // The camera's size changed: the record learns it on the user-interface thread.
        obs_data_set_int(colour, "width", 640);
        obs_data_set_int(colour, "height", 480);
        obs_source_update(obs_sceneitem_get_source(item), colour);
        // The draw below must already see the new width, so the test waits for the tick that
        // applies it.
        QTRY_COMPARE(obs_source_get_width(obs_sceneitem_get_source(item)), 640u);
        image = drawnPreview(640, 480, &picture);
        QCOMPARE(picture, QRect(0, 0, 640, 480));
        // The draw used the new size at once, while the record still has the old one: the size was
        // handed over by a queued call, and no events have been processed since. The QTRY_COMPARE
        // that follows runs the event loop and lets it arrive.
        QCOMPARE(manager->itemData().sourceWidth, 1920);
        QTRY_COMPARE(manager->itemData().sourceWidth, 640);
        QCOMPARE(manager->itemData().sourceHeight, 480);
        manager->clearItems();
        manager->setCurrentItem(nullptr);
    }

    // Behind a removed background the pattern is repeated at its own pixel size.
    void removedBackgroundShowsThePattern()
    {
        stage.newScene("Removed");
        TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
        const QString file = TVCVirtualBackgroundDisplay::clearBackgroundFile();
        // A pattern that is already installed is used as it is. Only a file written here is
        // removed again.
        const bool ours = !QFile::exists(file);
        if (ours) {
            QImage checker(16, 16, QImage::Format_RGBA8888);
            checker.fill(QColor(200, 200, 200));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    checker.setPixelColor(x, y, QColor(90, 90, 90));
                    checker.setPixelColor(x + 8, y + 8, QColor(90, 90, 90));
                }
            // QImage::save does not create folders, so the path has to exist first.
            QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
            QVERIFY(checker.save(file));
        }
        const QImage pattern = QImage(file).convertToFormat(QImage::Format_RGBA8888);
        QVERIFY(!pattern.isNull());

        // A camera whose picture is all transparent, its background removed.
        obs_sceneitem_t *item = stage.addColour("Clear", 320, 180);
        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "color", 0x00000000);
        obs_source_update(obs_sceneitem_get_source(item), colour);
        QTRY_COMPARE(qAlpha(tvc::test::renderOf(obs_sceneitem_get_source(item)).pixel(0, 0)), 0);
        OBSDataAutoRelease priv = obs_source_get_private_settings(obs_sceneitem_get_source(item));
        // Written before the listing, because a new entry takes its record from the camera's
        // private settings.
        obs_data_set_int(priv, "background_select_type", 2);
        manager->syncItems({{"Clear", item}});
        manager->setCurrentItem(item);
        const QImage image = drawnPreview(320, 180);
        // Removed after the picture was drawn but before the comparisons, which leave the function
        // when they fail and would leave the file behind.
        if (ours)
            QFile::remove(file);
        // One point in the first tile, one in the tile to its right and one in the tile below.
        // With a pattern 16 wide, (17, 1) must show the pattern's pixel (1, 1).
        for (const QPoint &at : {QPoint(0, 0), QPoint(pattern.width() + 1, 1), QPoint(3, pattern.height() + 2)}) {
            const QRgb expected = pattern.pixel(at.x() % pattern.width(), at.y() % pattern.height());
            QVERIFY2(tvc::test::near(image.pixel(at), qRed(expected), qGreen(expected), qBlue(expected), 4),
                     qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        }
        TVCVirtualBackgroundDisplay::destroyClearBackgroundTexture();
        manager->clearItems();
        manager->setCurrentItem(nullptr);
    }

    // A real display: its draw callback runs on libobs's graphics thread, and the size it sees
    // reaches the record on this thread.
    void displayCallbackHandsTheSizeOver()
    {
        stage.newScene("Display");
        TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
        obs_sceneitem_t *item = stage.addColour("Shown", 320, 240);
        manager->syncItems({{"Shown", item}});
        manager->setCurrentItem(item);
        QCOMPARE(manager->itemData().sourceWidth, 320);

        TVCVirtualBackgroundDisplay display;
        display.resize(320, 180);
        // Counted up on the graphics thread and read on this one, hence atomic.
        std::atomic<int> draws{0};
        // It captures nothing, so it converts to the plain function pointer libobs takes. The same
        // function and data pointer are needed again to remove the callback.
        const auto draw = [](void *data, uint32_t cx, uint32_t cy) {
            TVCVirtualBackgroundDisplay::drawPreview(cx, cy);
            ++*static_cast<std::atomic<int> *>(data);
        };
        // Connected before show(), so that a display created while the widget is being shown is
        // not missed.
        connect(&display, &TVCQTDisplay::DisplayCreated, this,
                [&](TVCQTDisplay *shown) { obs_display_add_draw_callback(shown->GetDisplay(), draw, &draws); });
        display.show();
        QTRY_VERIFY(display.GetDisplay());
        // At least one draw has happened before the camera changes size, so the callback is known
        // to be running.
        QTRY_VERIFY(draws > 0);

        OBSDataAutoRelease size = obs_data_create();
        obs_data_set_int(size, "width", 200);
        obs_data_set_int(size, "height", 100);
        obs_source_update(obs_sceneitem_get_source(item), size);
        // The wait runs this thread's event loop, which the handed-over size needs in order to be
        // written into the record.
        QTRY_COMPARE(manager->itemData().sourceWidth, 200);
        QCOMPARE(manager->itemData().sourceHeight, 100);
        // The callback holds the address of the local counter, so it is taken off before the
        // counter goes out of scope.
        obs_display_remove_draw_callback(display.GetDisplay(), draw, &draws);
        manager->clearItems();
        manager->setCurrentItem(nullptr);
    }
};

TVC_TEST_MAIN_STUDIO(tst_virtual_bg_display)
#include "tst_virtual_bg_display.moc"
