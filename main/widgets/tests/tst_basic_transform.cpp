/*
 * Tests the transform window against real libobs scene items. Data runs in both directions:
 * editing a field changes the item at once, and signals from the scene refresh the fields or move
 * the window to another item. init() builds a new scene with a red and a blue item for each test
 * and makes it current, and cleanup() takes it down again, while libobs and the main window live
 * for the whole run. Calls on the test's own thread show their effect straight away; a scene
 * change raised on another thread has to be waited for.
 */
#include "TestEnvironment.h"

#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicTransform.h"

#include <obs.hpp>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWheelEvent>

#include <cmath>
#include <thread>

namespace {

// The module that provides color_source_v3, at the place where a 64-bit x86 Debian-style system
// installs it. initTestCase() fails if it is not there.
const char *kPluginDir = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
const char *kPluginData = "/usr/share/obs/obs-plugins/image-source";

// The caller owns the returned reference. Width and height go into the settings, so the source has
// its size from the start, and the tests derive their expected scales and bounds from it.
OBSSourceAutoRelease colour(const char *name, int width, int height)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "width", width);
    obs_data_set_int(settings, "height", height);
    return obs_source_create("color_source_v3", name, settings, nullptr);
}

vec2 position(obs_sceneitem_t *item)
{
    vec2 pos;
    obs_sceneitem_get_pos(item, &pos);
    return pos;
}

void setPosition(obs_sceneitem_t *item, float x, float y)
{
    vec2 pos;
    vec2_set(&pos, x, y);
    obs_sceneitem_set_pos(item, &pos);
}

void setScale(obs_sceneitem_t *item, float x, float y)
{
    vec2 scale;
    vec2_set(&scale, x, y);
    obs_sceneitem_set_scale(item, &scale);
}

// Sends one wheel notch, an angle delta of 120, straight to the widget. sendEvent() returns after
// the event was handled, so the caller can check the result immediately.
void wheelOver(QWidget *widget)
{
    QWheelEvent event(QPointF(5, 5), QPointF(widget->mapToGlobal(QPoint(5, 5))), QPoint(0, 120),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestBasicTransform : public QObject {
    Q_OBJECT

    TVCBasic *main = nullptr;
    // These three hold references and are released in cleanup(). The item pointers below are
    // borrowed from the scene, hold no reference, and are set again by init() before each test.
    OBSSceneAutoRelease scene;
    OBSSourceAutoRelease red;
    OBSSourceAutoRelease blue;
    obs_sceneitem_t *redItem = nullptr;
    obs_sceneitem_t *blueItem = nullptr;

    // Opens the window through the same slot as the menu action. A window that was replaced can
    // stay a child of the main view until the event loop deletes it, so the visible one is picked.
    // Returns null if there is none.
    TVCBasicTransform *open()
    {
        main->on_actionEditTransform_triggered();
        auto windows = main->findChildren<TVCBasicTransform *>();
        for (TVCBasicTransform *window : windows) {
            if (window->isVisible())
                return window;
        }
        return nullptr;
    }

    // Looks a control up by object name and type. A missing one ends the whole run, so callers use
    // the result without checking for null, and renaming a control in the window breaks the tests
    // here.
    template<typename T> static T *control(TVCBasicTransform *window, const char *name)
    {
        T *widget = window->findChild<T *>(QString::fromUtf8(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }

    static QWidget *content(TVCBasicTransform *window) { return window->content(); }

private slots:
    // The order matters: libobs first, then video, then the module with the colour source, and the
    // main view last, when everything it may use is running.
    void initTestCase()
    {
        QVERIFY(obs_startup("en-US", nullptr, nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        QCOMPARE(obs_open_module(&module, kPluginDir, kPluginData), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        tvc::test::registerTestSource("tvc_transform_empty");
        main = new TVCBasic;
    }

    void cleanupTestCase()
    {
        delete main;
        main = nullptr;
        // Drops the reference that output channel 0 may still hold, so that the source can be
        // freed before libobs shuts down.
        obs_set_output_source(0, nullptr);
        tvc::test::shutdownObs();
    }

    // Red is added before blue, and that order decides which item a newly opened window picks when
    // both are selected.
    void init()
    {
        scene = obs_scene_create("Transform Scene");
        red = colour("Red", 200, 100);
        blue = colour("Blue", 40, 30);
        redItem = obs_scene_add(scene, red);
        blueItem = obs_scene_add(scene, blue);
        main->SetCurrentScene(obs_scene_get_source(scene));
    }

    // The windows go first, while the scene they listen to still exists. Then the main view lets
    // go of the scene, and the test's own references are released last.
    void cleanup()
    {
        for (TVCBasicTransform *window : main->findChildren<TVCBasicTransform *>())
            delete window;
        main->SetCurrentScene(nullptr);
        obs_source_remove(obs_scene_get_source(scene));
        scene = nullptr;
        red = nullptr;
        blue = nullptr;
    }

    void disabledUntilSelectionFillsIt()
    {
        setPosition(redItem, 12.5f, 7.0f);
        TVCBasicTransform *window = open();
        QVERIFY(window);
        QVERIFY(!window->item());
        QVERIFY(!content(window)->isEnabled());

        obs_sceneitem_select(redItem, true);
        // The select signal is handled within the call, so no waiting is needed.
        QCOMPARE(window->item().Get(), redItem);
        QVERIFY(content(window)->isEnabled());
        QCOMPARE(control<QDoubleSpinBox>(window, "positionX")->value(), 12.5);
        QCOMPARE(control<QDoubleSpinBox>(window, "positionY")->value(), 7.0);
        QCOMPARE(control<QDoubleSpinBox>(window, "sizeX")->value(), 200.0);
        QCOMPARE(control<QDoubleSpinBox>(window, "sizeY")->value(), 100.0);

        // Selecting a second item switches to it.
        obs_sceneitem_select(blueItem, true);
        QCOMPARE(window->item().Get(), blueItem);
        QCOMPARE(control<QDoubleSpinBox>(window, "sizeX")->value(), 40.0);

        // A second window replaces the first.
        TVCBasicTransform *second = open();
        QVERIFY(second && second != window);
        // The replaced window is deleted by the event loop, so the count falls to one a little
        // later.
        QTRY_COMPARE(main->findChildren<TVCBasicTransform *>().size(), 1);
        QCOMPARE(second->item().Get(), redItem);
    }

    void editsReachTheItemAtOnce()
    {
        obs_sceneitem_select(redItem, true);
        TVCBasicTransform *window = open();
        QCOMPARE(window->item().Get(), redItem);

        control<QDoubleSpinBox>(window, "rotation")->setValue(45.5);
        QCOMPARE(obs_sceneitem_get_rot(redItem), 45.5f);
        control<QDoubleSpinBox>(window, "sizeX")->setValue(400);
        // The window shows a size while libobs stores a scale: 400 over the source's width of 200
        // gives 2.0.
        vec2 scale;
        obs_sceneitem_get_scale(redItem, &scale);
        QCOMPARE(scale.x, 2.0f);
        control<QSpinBox>(window, "cropTop")->setValue(9);
        obs_sceneitem_crop crop;
        obs_sceneitem_get_crop(redItem, &crop);
        QCOMPARE(crop.top, 9);
        control<QComboBox>(window, "align")->setCurrentIndex(8);
        // Index 8 is the last of the nine alignments, bottom right.
        QCOMPARE(obs_sceneitem_get_alignment(redItem), uint32_t(OBS_ALIGN_BOTTOM | OBS_ALIGN_RIGHT));

        // The wheel over a field scrolls the window, never the value.
        wheelOver(control<QDoubleSpinBox>(window, "rotation"));
        wheelOver(control<QSpinBox>(window, "cropTop"));
        QCOMPARE(obs_sceneitem_get_rot(redItem), 45.5f);
        obs_sceneitem_get_crop(redItem, &crop);
        QCOMPARE(crop.top, 9);

        // A move through libobs refreshes the fields.
        setPosition(redItem, -30.0f, 55.25f);
        QCOMPARE(control<QDoubleSpinBox>(window, "positionX")->value(), -30.0);
        QCOMPARE(control<QDoubleSpinBox>(window, "positionY")->value(), 55.25);
        // Filling the fields from the item must not write back to it, so the rotation set earlier
        // is still exact.
        QCOMPARE(obs_sceneitem_get_rot(redItem), 45.5f);

        // Flags that are none of the nine combinations show top-left.
        obs_sceneitem_set_alignment(redItem, OBS_ALIGN_LEFT | OBS_ALIGN_RIGHT);
        QCOMPARE(control<QComboBox>(window, "align")->currentIndex(), 0);
    }

    void boundsStartAtTheSourceSize()
    {
        obs_sceneitem_select(redItem, true);
        TVCBasicTransform *window = open();
        auto *type = control<QComboBox>(window, "boundsType");
        auto *width = control<QDoubleSpinBox>(window, "boundsWidth");
        QCOMPARE(type->currentIndex(), 0);
        QVERIFY(!width->isEnabled());

        // The list is in the order of the libobs enum, so a bounds type can be used directly as an
        // index.
        type->setCurrentIndex(OBS_BOUNDS_STRETCH);
        QCOMPARE(obs_sceneitem_get_bounds_type(redItem), OBS_BOUNDS_STRETCH);
        vec2 bounds;
        obs_sceneitem_get_bounds(redItem, &bounds);
        // The item had no bounds yet, so they start at the size of the source, 200 by 100, and not
        // at zero, which would make the item vanish.
        QCOMPARE(bounds.x, 200.0f);
        QCOMPARE(bounds.y, 100.0f);
        QCOMPARE(width->value(), 200.0);
        QVERIFY(width->isEnabled());

        type->setCurrentIndex(OBS_BOUNDS_NONE);
        QCOMPARE(obs_sceneitem_get_bounds_type(redItem), OBS_BOUNDS_NONE);
        QVERIFY(!width->isEnabled());
        QVERIFY(!control<QComboBox>(window, "boundsAlign")->isEnabled());
    }

    // An item inside a group belongs to the group's own scene. While the group is not selected the
    // window does not hear that scene's signals, but a search for a selected item still looks
    // inside it.
    void deselectFollowsIntoAnUnselectedGroup()
    {
        OBSSourceAutoRelease green = colour("Green", 10, 10);
        obs_sceneitem_t *greenItem = obs_scene_add(scene, green);
        obs_sceneitem_t *group = obs_scene_add_group(scene, "Group");
        obs_sceneitem_group_add_item(group, greenItem);
        obs_sceneitem_select(redItem, true);
        TVCBasicTransform *window = open();
        QCOMPARE(window->item().Get(), redItem);
        obs_sceneitem_select(greenItem, true);
        // The group's scene is not attached; the shown item stays.
        QCOMPARE(window->item().Get(), redItem);

        // Losing the shown item starts a new search. Red is no longer selected and blue never was,
        // which leaves the green item in the group.
        obs_sceneitem_select(redItem, false);
        QCOMPARE(window->item().Get(), greenItem);
        QCOMPARE(TVCBasicTransform::FirstSelectedItem(OBSScene(scene.Get())).Get(), greenItem);

        // Removing the shown item moves on, never to the removed one; with nothing else
        // selected the window is disabled.
        obs_sceneitem_select(blueItem, true);
        QCOMPARE(window->item().Get(), blueItem);
        obs_sceneitem_remove(blueItem);
        QCOMPARE(window->item().Get(), greenItem);
        obs_sceneitem_select(redItem, true);
        QCOMPARE(window->item().Get(), redItem);
        // Green is deselected before red is removed, so that the search after the removal finds
        // nothing.
        obs_sceneitem_select(greenItem, false);
        obs_sceneitem_remove(redItem);
        QVERIFY(!window->item());
        QVERIFY(!content(window)->isEnabled());
    }

    // Each item first gets values that differ from the defaults, so an item the reset passed over
    // would be noticed. The window shows one item, but the button acts on all selected ones.
    void resetResetsEverySelectedItem()
    {
        for (obs_sceneitem_t *item : {redItem, blueItem}) {
            setPosition(item, 20.0f, 30.0f);
            obs_sceneitem_set_rot(item, 90.0f);
            obs_sceneitem_set_bounds_type(item, OBS_BOUNDS_SCALE_INNER);
            obs_sceneitem_crop crop = {1, 2, 3, 4};
            obs_sceneitem_set_crop(item, &crop);
            obs_sceneitem_select(item, true);
        }
        TVCBasicTransform *window = open();
        QCOMPARE(control<QDoubleSpinBox>(window, "rotation")->value(), 90.0);
        control<QDialogButtonBox>(window, "buttonBox")->button(QDialogButtonBox::Reset)->click();

        for (obs_sceneitem_t *item : {redItem, blueItem}) {
            QCOMPARE(position(item).x, 0.0f);
            QCOMPARE(obs_sceneitem_get_rot(item), 0.0f);
            QCOMPARE(obs_sceneitem_get_bounds_type(item), OBS_BOUNDS_NONE);
            QCOMPARE(obs_sceneitem_get_alignment(item), uint32_t(OBS_ALIGN_TOP | OBS_ALIGN_LEFT));
            obs_sceneitem_crop crop;
            obs_sceneitem_get_crop(item, &crop);
            QCOMPARE(crop.left + crop.top + crop.right + crop.bottom, 0);
        }
        // The fields must follow the reset as well, without the window being opened again.
        QCOMPARE(control<QDoubleSpinBox>(window, "rotation")->value(), 0.0);
        QCOMPARE(control<QDoubleSpinBox>(window, "positionX")->value(), 0.0);
        QCOMPARE(control<QSpinBox>(window, "cropLeft")->value(), 0);
    }

    // This source has no size, so turning a size into a scale would divide by zero. The size edit
    // has to leave the scale at 1.5, while the position edit in the same window still reaches the
    // item.
    void zeroSizeSourceKeepsAFiniteScale()
    {
        OBSSourceAutoRelease empty = obs_source_create("tvc_transform_empty", "Empty", nullptr, nullptr);
        obs_sceneitem_t *item = obs_scene_add(scene, empty);
        setScale(item, 1.5f, 1.5f);
        obs_sceneitem_select(item, true);
        TVCBasicTransform *window = open();
        QCOMPARE(window->item().Get(), item);

        control<QDoubleSpinBox>(window, "sizeX")->setValue(300);
        control<QDoubleSpinBox>(window, "positionX")->setValue(5);
        vec2 scale;
        obs_sceneitem_get_scale(item, &scale);
        QVERIFY(std::isfinite(scale.x) && std::isfinite(scale.y));
        QCOMPARE(scale.x, 1.5f);
        QCOMPARE(position(item).x, 5.0f);
        obs_source_remove(empty);
    }

    void channelChangeFromAnotherThread()
    {
        TVCBasicTransform *window = open();
        QVERIFY(!window->item());
        OBSSceneAutoRelease other = obs_scene_create("Other Scene");
        OBSSourceAutoRelease yellow = colour("Yellow", 8, 8);
        obs_sceneitem_t *yellowItem = obs_scene_add(other, yellow);
        obs_sceneitem_select(yellowItem, true);

        // The lambda may capture by reference because the thread is joined before the captured
        // scene goes out of scope.
        std::thread raise([&other]() { obs_set_output_source(0, obs_scene_get_source(other)); });
        raise.join();
        // join() only proves that the channel was set. The window takes up the new scene later on
        // its own thread, which needs the event loop to run.
        QTRY_COMPARE(window->item().Get(), yellowItem);

        // The new scene is attached: its signals reach the window.
        obs_sceneitem_set_rot(yellowItem, 12.0f);
        QCOMPARE(control<QDoubleSpinBox>(window, "rotation")->value(), 12.0);
        obs_sceneitem_select(yellowItem, false);
        QVERIFY(!window->item());

        // A source that is not a scene detaches from every scene.
        obs_sceneitem_select(yellowItem, true);
        QCOMPARE(window->item().Get(), yellowItem);
        // Yellow is a plain colour source, so the channel now holds something without items.
        std::thread plain([&yellow]() { obs_set_output_source(0, yellow); });
        plain.join();
        QTRY_VERIFY(!window->item());
        // Selecting again would raise signals on the old scene. The window staying empty shows
        // that it no longer listens there.
        obs_sceneitem_select(yellowItem, false);
        obs_sceneitem_select(yellowItem, true);
        QVERIFY(!window->item());

        // Empties the channel, which still holds yellow, before the sources of this test are
        // released.
        obs_set_output_source(0, nullptr);
        obs_source_remove(obs_scene_get_source(other));
    }
};

TVC_TEST_MAIN_STUDIO(TestBasicTransform)
#include "tst_basic_transform.moc"
