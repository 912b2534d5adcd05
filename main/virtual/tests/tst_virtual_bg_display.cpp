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

namespace {

void send(QWidget *widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint global)
{
    QMouseEvent event(type, widget->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The preview drawn into a picture of cx x cy, as the display's draw callback draws it.
QImage drawnPreview(uint32_t cx, uint32_t cy, QRect *picture = nullptr)
{
    QImage image;
    obs_enter_graphics();
    gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    if (gs_texrender_begin(target, cx, cy)) {
        vec4 clear = {};
        gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
        gs_ortho(0.0f, float(cx), 0.0f, float(cy), -100.0f, 100.0f);
        const QRect drawn = TVCVirtualBackgroundDisplay::drawPreview(cx, cy);
        if (picture)
            *picture = drawn;
        gs_texrender_end(target);
        image = tvc::test::stagedImage(gs_texrender_get_texture(target));
    }
    gs_texrender_destroy(target);
    obs_leave_graphics();
    return image;
}

} // namespace

class tst_virtual_bg_display : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

private slots:
    void initTestCase() { QVERIFY(stage.start(1280, 720)); }
    void cleanupTestCase()
    {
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
        QTest::newRow("display narrower") << QSize(1920, 1080) << QSize(640, 480) << 0.3333f << QRect(0, 60, 640, 360);
        QTest::newRow("display wider") << QSize(640, 480) << QSize(960, 360) << 0.75f << QRect(240, 0, 480, 360);
        QTest::newRow("equal aspects") << QSize(1280, 720) << QSize(640, 360) << 0.5f << QRect(0, 0, 640, 360);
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
        QVERIFY(qAbs(l.scale - scale) < 1e-3f);
        QCOMPARE(QRect(l.x, l.y, l.drawW, l.drawH), viewport);
        QCOMPARE(QSize(l.pw, l.ph), viewport.size());
    }

    void dragsAreDistancesFromThePress()
    {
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
        QCOMPARE(order, (QStringList{"begin", "pressed", "moving", "released"}));
        QCOMPARE(moves, QList<QPoint>{QPoint(0, 0)});

        // The right button starts nothing.
        order.clear();
        moves.clear();
        send(&display, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, at);
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::RightButton, at + QPoint(5, 5));
        send(&display, QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, at);
        QVERIFY(order.isEmpty());

        // Moves report the whole distance; a right release ends a left drag.
        send(&display, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(10, -4));
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, at + QPoint(25, 3));
        send(&display, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, at + QPoint(30, 6));
        send(&display, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at + QPoint(50, 50));
        QCOMPARE(moves, (QList<QPoint>{QPoint(10, -4), QPoint(25, 3), QPoint(30, 6)}));
        QCOMPARE(order.last(), QStringLiteral("released"));
    }

    void drawsTheCurrentCameraFitted()
    {
        stage.newScene("Preview");
        TVCVirtualBgManager *manager = TVCVirtualBgManager::instance();
        QVERIFY(drawnPreview(64, 48).pixel(32, 24) == 0u);

        obs_sceneitem_t *item = stage.addColour("Wide", 1920, 1080);
        OBSDataAutoRelease colour = obs_data_create();
        obs_data_set_int(colour, "color", 0xFF0000FF);
        obs_source_update(obs_sceneitem_get_source(item), colour);
        // libobs applies a video source's update at its next tick.
        QTRY_VERIFY(tvc::test::near(tvc::test::renderOf(obs_sceneitem_get_source(item)).pixel(0, 0), 255, 0, 0));
        manager->syncItems({{"Wide", item}});
        manager->setCurrentItem(item);

        QRect picture;
        QImage image = drawnPreview(640, 480, &picture);
        QCOMPARE(picture, QRect(0, 0, 640, 360));
        QCOMPARE(qAlpha(image.pixel(320, 30)), 0);
        QVERIFY(tvc::test::near(image.pixel(320, 240), 255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(320, 450)), 0);

        // Edit mode frames the picture in yellow, inside it.
        manager->itemData().imageEditMode = true;
        manager->refreshPreviewState();
        image = drawnPreview(640, 480);
        QVERIFY(tvc::test::near(image.pixel(320, 60), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(1, 240), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(638, 240), 255, 255, 0));
        QVERIFY(tvc::test::near(image.pixel(320, 63), 255, 0, 0));
        QCOMPARE(qAlpha(image.pixel(320, 57)), 0);

        // The camera's size changed: the record learns it on the user-interface thread.
        obs_data_set_int(colour, "width", 640);
        obs_data_set_int(colour, "height", 480);
        obs_source_update(obs_sceneitem_get_source(item), colour);
        QTRY_COMPARE(obs_source_get_width(obs_sceneitem_get_source(item)), 640u);
        image = drawnPreview(640, 480, &picture);
        QCOMPARE(picture, QRect(0, 0, 640, 480));
        QCOMPARE(manager->itemData().sourceWidth, 1920);
        QTRY_COMPARE(manager->itemData().sourceWidth, 640);
        QCOMPARE(manager->itemData().sourceHeight, 480);
        manager->clearItems();
        manager->setCurrentItem(nullptr);
    }
};

TVC_TEST_MAIN_STUDIO(tst_virtual_bg_display)
#include "tst_virtual_bg_display.moc"
