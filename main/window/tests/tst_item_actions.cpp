// The main window's actions on scene items under real libobs: centring that keeps the other axis,
// nudges inside a rotated group, fits that enter groups, the order actions and removal with its
// questions.
#include "ItemsTestStage.h"
#include "TVCBasicFilters.h"
#include "ObsTestSource.h"
#include "TestEnvironment.h"
#include "obs-test-ext.h"

#include <QSignalSpy>
#include <QtTest>

#include <graphics/matrix4.h>
#include <graphics/vec3.h>

#include <cfloat>

namespace {

// The item's box on the canvas: for an item inside a group, through the group's transform too.
QRectF canvasBox(obs_sceneitem_t *item, obs_sceneitem_t *group = nullptr)
{
    // The box transform maps the unit square onto the item's box in its parent's space, so the
    // corners fed through it below are pairs of 0 and 1, not pixel sizes.
    matrix4 box;
    obs_sceneitem_get_box_transform(item, &box);
    if (group) {
        matrix4 outer;
        obs_sceneitem_get_draw_transform(group, &outer);
        // libobs matrices act on row vectors, so the left factor applies first: unit square to
        // group space, then group space to canvas. Swapping the factors would give wrong boxes as
        // soon as the group is rotated.
        matrix4_mul(&box, &box, &outer);
    }
    // The limits start inverted so that the first corner replaces all four. The result is the
    // upright extent of a possibly turned box: a 200 by 100 item at 90 degrees measures 100 by
    // 200.
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (const auto &corner : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}}) {
        vec3 p;
        vec3_set(&p, corner.first, corner.second, 0.0f);
        vec3_transform(&p, &p, &box);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

// The tolerance is an absolute hundredth of a canvas pixel, enough to absorb the float rounding
// that rotation brings.
bool close(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// Lists the top-level items from bottom to top, the order in which libobs enumerates them. A group
// appears under its own name and its children are left out. The callback returns true because
// false would end the walk early.
QStringList order(obs_scene_t *scene)
{
    QStringList names;
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
            return true;
        },
        &names);
    return names;
}

} // namespace

// The tests share one pattern: build items through the stage, set the selection, call the main
// window's slot directly, then read the outcome back from libobs instead of from the widgets.
// Selection is the only input most slots get, so each test sets it explicitly.
class tst_item_actions : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

private slots:
    void initTestCase()
    {
        // The expected numbers below depend on this canvas size: its centre is 640,360, and a
        // fitted item gets bounds of 1280 by 720.
        QVERIFY(stage.start(1280, 720));
        // As after a collection load: added items are selected and saves go through.
        stage.main->disableSaving = 0;
        // The interaction test creates sources with this id, so the type has to be registered
        // before any test runs.
        tvc::test::registerTestSource("browser_source", OBS_ICON_TYPE_BROWSER);
    }
    void cleanupTestCase() { stage.stop(); }
    // Qt Test calls this before each test function and each data row, so item counts and orders
    // start from a fresh scene every time.
    void init() { stage.newScene("Items"); }

    void centringMovesOnlyItsAxis_data()
    {
        QTest::addColumn<int>("mode"); // 0 both, 1 vertical, 2 horizontal
        QTest::addColumn<double>("rotation");
        // With top-left alignment the turned item covers x 200 to 300 and y 150 to 350. Vertical
        // centring must bring it to y 260 to 460 and leave x alone, which fails if the unrotated
        // height of 100 is used.
        QTest::newRow("vertical, rotated 90") << 1 << 90.0;
        QTest::newRow("horizontal, rotated 90") << 2 << 90.0;
        // At 30 degrees the item's position is no longer a corner of its upright box: the box is
        // about 223 by 187 and starts 50 pixels left of the position.
        QTest::newRow("vertical, rotated 30") << 1 << 30.0;
        QTest::newRow("horizontal, unrotated") << 2 << 0.0;
        QTest::newRow("both, rotated 45") << 0 << 45.0;
    }

    void centringMovesOnlyItsAxis()
    {
        QFETCH(int, mode);
        QFETCH(double, rotation);
        obs_sceneitem_t *item = stage.addColour("centred", 200, 100);
        vec2 pos;
        vec2_set(&pos, 300.0f, 150.0f);
        obs_sceneitem_set_pos(item, &pos);
        obs_sceneitem_set_rot(item, float(rotation));
        // Brings the box transform in line with the new position and rotation before it is
        // measured as the reference.
        obs_sceneitem_force_update_transform(item);
        stage.select({item});
        const QRectF before = canvasBox(item);

        if (mode == 0)
            stage.main->on_actionCenterToScreen_triggered();
        else if (mode == 1)
            stage.main->on_actionVerticalCenter_triggered();
        else
            stage.main->on_actionHorizontalCenter_triggered();
        obs_sceneitem_force_update_transform(item);
        const QRectF after = canvasBox(item);

        // Centring may only move the item. An unchanged size also means that comparing one edge is
        // enough for the axis that must stay put.
        QVERIFY(close(after.width(), before.width()) && close(after.height(), before.height()));
        const QString seen = QStringLiteral("%1,%2 %3x%4").arg(after.left()).arg(after.top()).arg(after.width()).arg(after.height());
        // Modes 0 and 1 move the item vertically, so its middle must land on 360, half the canvas
        // height. Mode 2 must leave the top edge where it was.
        if (mode != 2)
            QVERIFY2(close(after.center().y(), 360.0), qPrintable(seen));
        else
            QVERIFY2(close(after.top(), before.top()), qPrintable(seen));
        if (mode != 1)
            QVERIFY2(close(after.center().x(), 640.0), qPrintable(seen));
        else
            QVERIFY2(close(after.left(), before.left()), qPrintable(seen));
    }

    void nudgeInsideARotatedGroupMovesOnTheCanvas()
    {
        obs_sceneitem_t *inner = stage.addColour("grouped", 50, 30);
        stage.addColour("loose", 20, 20);
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Turned");
        obs_sceneitem_group_add_item(group, inner);
        vec2 pos;
        vec2_set(&pos, 400.0f, 200.0f);
        obs_sceneitem_set_pos(group, &pos);
        // With the group turned by 90 degrees, its x axis runs down the canvas and its y axis runs
        // left. A nudge of 10 to the right on the canvas is therefore a move of -10 along the
        // item's own y.
        obs_sceneitem_set_rot(group, 90.0f);
        obs_sceneitem_force_update_transform(group);
        // Added items arrive selected, so the selection is emptied first; otherwise the nudge
        // would move more than the grouped item.
        stage.select({});
        obs_sceneitem_select(inner, true);
        const QRectF before = canvasBox(inner, group);

        // Direction 3 is expected to move right on the canvas and direction 0, used further down,
        // to move up.
        stage.main->MoveSelectedItems(10, 3);
        obs_sceneitem_force_update_transform(inner);
        // The measurement combines both matrices, and a group's extent follows its children, so
        // the group is refreshed as well as the item that moved.
        obs_sceneitem_force_update_transform(group);
        const QRectF right = canvasBox(inner, group);
        QVERIFY2(close(right.left() - before.left(), 10.0) && close(right.top(), before.top()),
                 qPrintable(QStringLiteral("%1,%2").arg(right.left() - before.left()).arg(right.top() - before.top())));

        stage.main->MoveSelectedItems(5, 0);
        obs_sceneitem_force_update_transform(inner);
        obs_sceneitem_force_update_transform(group);
        const QRectF up = canvasBox(inner, group);
        // Measured from the box after the first nudge, so the two moves are judged separately. Up
        // is negative because canvas y grows downwards.
        QVERIFY(close(up.top() - right.top(), -5.0) && close(up.left(), right.left()));
    }

    void fitReachesSelectedItemsInsideGroups()
    {
        obs_sceneitem_t *inner = stage.addColour("inside", 50, 30);
        obs_sceneitem_t *outer = stage.addColour("outside", 50, 30);
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Box");
        obs_sceneitem_group_add_item(group, inner);
        stage.select({});
        obs_sceneitem_select(inner, true);
        stage.main->on_actionFitToScreen_triggered();
        QCOMPARE(int(obs_sceneitem_get_bounds_type(inner)), int(OBS_BOUNDS_SCALE_INNER));
        // The unselected item and the group that holds the selected one must keep having no
        // bounds; only the selected child is fitted.
        QCOMPARE(int(obs_sceneitem_get_bounds_type(outer)), int(OBS_BOUNDS_NONE));
        QCOMPARE(int(obs_sceneitem_get_bounds_type(group)), int(OBS_BOUNDS_NONE));
        vec2 bounds;
        obs_sceneitem_get_bounds(inner, &bounds);
        // The bounds are the size of the whole canvas, not of the group around the item.
        QCOMPARE(QPointF(bounds.x, bounds.y), QPointF(1280, 720));
    }

    void orderActionsMoveTheCurrentItem_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expected"); // bottom to top, "b" is current
        // The scene starts as a, b, c. With b in the middle, one step up and a move to the top end
        // in the same place, so both rows expect the same list.
        QTest::newRow("up") << "on_actionMoveUp_triggered" << QStringList{"a", "c", "b"};
        QTest::newRow("down") << "on_actionMoveDown_triggered" << QStringList{"b", "a", "c"};
        QTest::newRow("top") << "on_actionMoveToTop_triggered" << QStringList{"a", "c", "b"};
        QTest::newRow("bottom") << "on_actionMoveToBottom_triggered" << QStringList{"b", "a", "c"};
        QTest::newRow("menu up") << "on_actionSourceUp_triggered" << QStringList{"a", "c", "b"};
        QTest::newRow("menu down") << "on_actionSourceDown_triggered" << QStringList{"b", "a", "c"};
    }

    void orderActionsMoveTheCurrentItem()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, expected);
        stage.addColour("a");
        obs_sceneitem_t *b = stage.addColour("b");
        stage.addColour("c");
        stage.select({b});
        // Calling the slot by name lets one body serve every row. A name that matches no slot
        // makes the call return false and fails the test.
        QVERIFY(QMetaObject::invokeMethod(stage.main, action.toLatin1().constData()));
        QCOMPARE(order(stage.scene), expected);

        // Without a current item nothing moves.
        stage.sources()->clearSelection();
        QVERIFY(QMetaObject::invokeMethod(stage.main, action.toLatin1().constData()));
        QCOMPARE(order(stage.scene), expected);
    }

    void removingOneItemAsksAndCancelKeepsIt()
    {
        obs_sceneitem_t *kept = stage.addColour("kept");
        stage.addColour("other");
        stage.select({kept});
        {
            // Each answerer lives in its own block, so the Cancel one is gone before the Ok one
            // takes over.
            tvc::test::AlertAnswer cancel(QDialogButtonBox::Cancel);
            stage.main->on_actionRemoveSource_triggered();
            QCOMPARE(cancel.texts.size(), 1);
        }
        QCOMPARE(stage.itemCount(stage.scene), 2);
        {
            tvc::test::AlertAnswer ok(QDialogButtonBox::Ok);
            stage.main->on_actionRemoveSource_triggered();
            QCOMPARE(ok.texts.size(), 1);
        }
        QCOMPARE(order(stage.scene), QStringList{"other"});
    }

    // An item leaving the scene closes the filters window of its source, not that of another.
    void removedItemClosesItsFiltersWindow()
    {
        obs_sceneitem_t *gone = stage.addColour("gone");
        obs_sceneitem_t *stays = stage.addColour("stays");
        // This strong reference keeps the source alive after its only item is removed, so that it
        // can be added to the scene again below.
        OBSSource goneSource = obs_sceneitem_get_source(gone);
        stage.main->CreateFiltersWindow(obs_sceneitem_get_source(stays));
        // The guarded pointer becomes null if the window is deleted, so the later checks never
        // touch a dead window.
        QPointer<TVCBasicFilters> other = stage.main->FiltersWindow();
        QVERIFY(other);
        obs_sceneitem_remove(gone);
        // Lets work queued by the removal run first; a wrongly closed window could otherwise go
        // unnoticed.
        QCoreApplication::processEvents();
        QVERIFY(other && other->isVisible());

        obs_sceneitem_t *again = obs_scene_add(stage.scene, goneSource);
        stage.main->CreateFiltersWindow(goneSource);
        QPointer<TVCBasicFilters> window = stage.main->FiltersWindow();
        QVERIFY(window && window->isVisible());
        obs_sceneitem_remove(again);
        // Both hiding and deleting the window count as closed, and the check polls because either
        // may happen in a later turn of the event loop.
        QTRY_VERIFY(!window || !window->isVisible());
    }

    void removingSeveralAsksOnceWithTheirCount()
    {
        obs_sceneitem_t *first = stage.addColour("first");
        obs_sceneitem_t *second = stage.addColour("second");
        obs_sceneitem_t *grouped = stage.addColour("grouped");
        stage.addColour("unselected");
        obs_sceneitem_t *group = obs_scene_add_group(stage.scene, "Holder");
        obs_sceneitem_group_add_item(group, grouped);
        stage.select({first, second});
        obs_sceneitem_select(grouped, true);
        {
            tvc::test::AlertAnswer cancel(QDialogButtonBox::Cancel);
            stage.main->on_actionRemoveSource_triggered();
            QCOMPARE(cancel.texts.size(), 1);
            // The count spans levels: two items of the scene plus the one inside the group make 3.
            QVERIFY2(cancel.texts.first().contains(TVCApp::LocaleText("ConfirmRemove.TextMultiple").arg(3)),
                     qPrintable(cancel.texts.first()));
        }
        // The four top-level entries are first, second, unselected and Holder; the grouped item
        // belongs to the group's own scene.
        QCOMPARE(stage.itemCount(stage.scene), 4);
        {
            tvc::test::AlertAnswer ok(QDialogButtonBox::Ok);
            stage.main->on_actionRemoveSource_triggered();
            QCOMPARE(ok.texts.size(), 1);
        }
        // The group itself was not selected, so it stays in the scene even though its only child
        // has gone.
        QCOMPARE(order(stage.scene), (QStringList{"unselected", "Holder"}));
        QCOMPARE(stage.itemCount(obs_sceneitem_group_get_scene(group)), 0);
    }

    void interactionClosesTheOtherPages()
    {
        OBSSourceAutoRelease first = obs_source_create("browser_source", "first page", nullptr, nullptr);
        OBSSourceAutoRelease second = obs_source_create("browser_source", "second page", nullptr, nullptr);
        obs_sceneitem_t *firstItem = obs_scene_add(stage.scene, first);
        obs_sceneitem_t *secondItem = obs_scene_add(stage.scene, second);
        // Reads the string kept under "method" in the source's private data, or an empty one if
        // there is no data. The getter hands out a reference, which the auto-release wrapper gives
        // back.
        const auto method = [](obs_source_t *source) {
            OBSDataAutoRelease data = obs_source_get_private_data(source);
            return data ? QString::fromUtf8(obs_data_get_string(data, "method")) : QString();
        };
        stage.select({firstItem});
        stage.main->on_actionInteract_triggered();
        QCOMPARE(method(first), QStringLiteral("ShowInteract"));
        stage.select({secondItem});
        stage.main->on_actionInteract_triggered();
        // Starting interaction on the second page must have changed the first one's entry too. The
        // text is compared exactly, so it has to match what is stored letter for letter.
        QCOMPARE(method(first), QStringLiteral("HideInterct"));
        QCOMPARE(method(second), QStringLiteral("ShowInteract"));
    }

    void removingNothingAsksNothing()
    {
        stage.addColour("alone");
        stage.select({});
        tvc::test::AlertAnswer any(QDialogButtonBox::Yes);
        stage.main->on_actionRemoveSource_triggered();
        // The answerer records each question it meets, so an empty list shows that no dialog
        // appeared at all.
        QCOMPARE(any.texts.size(), 0);
        QCOMPARE(stage.itemCount(stage.scene), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_item_actions)
#include "tst_item_actions.moc"
