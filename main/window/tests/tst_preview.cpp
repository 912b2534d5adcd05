// The main window's preview and context menus under real libobs on X11: a drawn frame read back
// from the display window, the transforms and nudges, the output resize with its refusals and
// its rollback, the colour, deinterlacing and scale-filter submenus and the monitor lists of a
// two-screen X server.
#include "ColorSelect.h"
#include "LogCapture.h"
#include "ObsTestSource.h"
#include "ObsTestVideo.h"
#include "SourceTree.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TVCAddSourceView.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicFilters.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCBasicSourceSelect.h"
#include "TVCColorDialogView.h"
#include "TVCSceneItemView.h"
#include "obs-ext.h"
#include "paths.h"
#include "Registry.h"
#include "TestWindowWait.h"

#include <obs.hpp>
#include <graphics/matrix4.h>
#include <util/config-file.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidgetAction>

#include <cmath>

namespace {

// Shared library and data folder of the stock module that provides color_source_v3. initTestCase
// opens it by hand, and the coloured items in the tests below come from it.
const char *kImageModule = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";
const char *kImageData = "/usr/share/obs/obs-plugins/image-source";
// Name of the environment variable that marks the process started by monitorMenusListEveryScreen.
// While it is set, initTestCase, init and cleanupTestCase return at once, so the child has no
// libobs set-up, no host window and no scene to rely on.
const char *kTwoScreensChild = "TVC_PREVIEW_TWO_SCREENS";

// The colour is packed as ABGR, with alpha in the top byte and red in the lowest: 0xff0000ff is
// opaque red, 0xff00ff00 opaque green. The caller owns the returned reference; a scene the source
// is added to holds one of its own.
OBSSourceAutoRelease colour(const char *name, uint32_t abgr, int cx = 64, int cy = 64)
{
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_int(settings, "color", abgr);
    obs_data_set_int(settings, "width", cx);
    obs_data_set_int(settings, "height", cy);
    return obs_source_create("color_source_v3", name, settings, nullptr);
}

QString T(const char *key)
{
    return TVCApp::LocaleText(key);
}

// Builds an expected menu in the form texts() reports a real one: "-" stays as it is and stands
// for a separator, anything else is a locale key and is translated.
QStringList keys(std::initializer_list<const char *> list)
{
    QStringList texts;
    for (const char *key : list)
        texts << (strcmp(key, "-") == 0 ? QStringLiteral("-") : T(key));
    return texts;
}

// Looks among the direct entries only and compares the translated title. The result is null when
// there is no such submenu, which entry() accepts as its menu.
QMenu *submenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QStringList texts(QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// A null menu counts as one without entries. On a miss the warning prints what the menu did
// contain, joined by "|", and null is returned; callers that trigger the result directly therefore
// rely on the entry being there.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    qWarning("no entry \"%s\" in %s", qPrintable(text), menu ? qPrintable(texts(menu).join('|')) : "no menu");
    return nullptr;
}

// Hidden alerts are left out, so one that has closed but is not yet deleted is not reported again.
// The counting in AlertAnswer depends on that.
QList<TVCAlertView *> visibleAlerts()
{
    QList<TVCAlertView *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<TVCAlertView *>(widget); alert && alert->isVisible())
            alerts << alert;
    }
    return alerts;
}

// Answers every alert that shows while it lives with the button, counting them.
class AlertAnswer {
public:
    // The tests read the count as soon as the call under test returns, so the answer has to come
    // from within that call. The timer does this: it fires in the event loop that runs while the
    // alert is open. The lambda holds this, which is fine because the timer is a member and dies
    // with the object.
    explicit AlertAnswer(QDialogButtonBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button]() {
            for (TVCAlertView *alert : visibleAlerts()) {
                ++count;
                // An alert without the wanted button is closed with that button's code as its
                // result. Otherwise a plain notice would stay open and hold up the call that
                // showed it.
                if (auto *box = alert->findChild<QDialogButtonBox *>(); box && box->button(button))
                    box->button(button)->click();
                else
                    alert->done(int(button));
            }
        });
        m_timer.start(20);
    }
    int count = 0;

private:
    QTimer m_timer;
};

// Compares channel by channel with a tolerance of 8 and ignores alpha. For the grey 0x4c, which is
// 76, each channel may lie between 68 and 84.
bool near(QRgb pixel, QRgb expected)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= 8 && std::abs(qGreen(pixel) - qGreen(expected)) <= 8
           && std::abs(qBlue(pixel) - qBlue(expected)) <= 8;
}

} // namespace

// All tests share one host window, one TVCBasic in it and one scene. initTestCase builds them
// once, and init runs before every test and every data row to empty the scene and reset studio
// mode and the preview lock. Other state, such as canvas and output size, preview scaling or
// copiedFiltersName, is not reset there, so a test that changes it has to put it back. QVERIFY and
// QCOMPARE return from the function on failure, hence the habit of restoring first and comparing
// afterwards.
class tst_preview : public QObject {
    Q_OBJECT

    QWidget *host = nullptr;
    TVCBasic *main = nullptr;
    // Holds the reference that keeps the scene alive. The scene pointer below is only borrowed
    // from it and must not be used once this is released.
    OBSSourceAutoRelease sceneSource;
    obs_scene_t *scene = nullptr;

    TVCBasicForm *ui() const { return main->form(); }

    // The scene's items as the source list shows them, the named ones selected.
    void reloadAndSelect(const QStringList &names)
    {
        // The list is rebuilt from the scene first, because items added straight through libobs
        // have no rows until then.
        ui()->sources->ReloadItems(scene);
        ui()->sources->clearSelection();
        for (int row = 0; row < ui()->sources->count(); ++row) {
            OBSSceneItem item = ui()->sources->Get(row);
            const bool chosen = names.contains(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
            // The selection lives in two places, as a flag on the libobs item and in the list's
            // selection model. Both are set for every row, chosen or not, so that actions reading
            // either one see the same items.
            obs_sceneitem_select(item, chosen);
            const QModelIndex index = ui()->sources->model()->index(row, 0);
            ui()->sources->selectionModel()->select(index, chosen ? QItemSelectionModel::Select
                                                                  : QItemSelectionModel::Deselect);
            // With several names chosen, the last matching row ends up as the current one.
            if (chosen)
                ui()->sources->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Current);
        }
    }

    // Adds an opaque red source. The local source reference goes when the function returns and the
    // scene item keeps its own, so the returned pointer is borrowed and valid only as long as the
    // item stays in the scene. The list does not show it before reloadAndSelect.
    obs_sceneitem_t *addItem(const char *name, int cx = 64, int cy = 64)
    {
        OBSSourceAutoRelease source = colour(name, 0xff0000ff, cx, cy);
        return obs_scene_add(scene, source);
    }

    // The list is reloaded after the scene is emptied, so that no row is left for an item that has
    // gone.
    void emptyScene()
    {
        tvc::test::emptyTestScene(scene);
        ui()->sources->ReloadItems(scene);
    }

    // Returns -1 for an unknown name. That is also the row the tests pass to withSourceMenu for
    // empty space, so a misspelt name opens the other menu instead of failing here.
    int rowOf(const char *name) const
    {
        for (int row = 0; row < ui()->sources->count(); ++row) {
            if (strcmp(obs_source_get_name(obs_sceneitem_get_source(ui()->sources->Get(row))), name) == 0)
                return row;
        }
        return -1;
    }

    // Builds the source context menu of the row, looks at it with inspect and closes it.
    void withSourceMenu(int row, const std::function<void(QMenu *)> &inspect)
    {
        // Set by the hook and checked at the end, as otherwise a menu that never came up would let
        // all checks inside inspect pass unrun. A failure here ends only this helper, though it
        // marks the running test as failed.
        bool seen = false;
        main->setContextMenuHook([&](QMenu *menu) {
            seen = true;
            inspect(menu);
            // The close is queued and so runs after the hook has returned. With the menu as its
            // context it is dropped if the menu is deleted first.
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        main->BuildSourceContextMenu(row, false, main);
        // The hook refers to locals of this function, so it has to be gone before they are.
        main->setContextMenuHook(nullptr);
        QVERIFY(seen);
    }

    // Reads the preview off the screen: other tests' windows share the X server, so its window is
    // raised first.
    QImage grabPreview() const
    {
        ui()->preview->window()->raise();
        QCoreApplication::processEvents();
        // Takes the pixels from the X server instead of asking the widget to paint itself, because
        // libobs draws into the native window and Qt's own painting would not contain that frame.
        return ui()->preview->screen()->grabWindow(ui()->preview->winId()).toImage();
    }

    // The preset sits in the item's private settings, not in those of its source. A missing key
    // reads as 0, so 0 stands both for a cleared colour and for one never set.
    static qint64 colorPreset(obs_sceneitem_t *item)
    {
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        return obs_data_get_int(settings, "color-preset");
    }

    // Empty when no colour was ever stored, which the cancelled case of
    // customColourIsStoredOrUndone checks.
    static QString colorText(obs_sceneitem_t *item)
    {
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        return QString::fromUtf8(obs_data_get_string(settings, "color"));
    }

private slots:
    void initTestCase()
    {
        // The child process runs a single test that makes its own window, so nothing of the
        // fixture is built there.
        if (qEnvironmentVariableIsSet(kTwoScreensChild))
            return;
        auto *app = static_cast<TVCApp *>(qApp);
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(app->InitGlobalConfig());
        // Names the profile folder created above. It is set ahead of InitBasicConfig further down.
        config_set_string(app->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(320, 180), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        // Opening only loads the library; the init call after it registers the source types.
        // Before that color_source_v3 does not exist and addItem could not make anything.
        QCOMPARE(obs_open_module(&module, kImageModule, kImageData), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        // Asynchronous video that never delivers a frame: one declaring stock's sRGB bit (the same
        // value as the program's own no-deinterlacing flag), one that the program marks with it.
        tvc::test::registerTestSource("tvc_async_srgb", OBS_ICON_TYPE_UNKNOWN, OBS_SOURCE_ASYNC_VIDEO | OBS_SOURCE_SRGB);
        tvc::test::registerTestSource("tvc_async_progressive", OBS_ICON_TYPE_UNKNOWN, OBS_SOURCE_ASYNC_VIDEO);
        // This flag goes through the program's own extension call, not into the libobs output
        // flags, which for this type say asynchronous video and nothing else. The deinterlacing
        // test needs the two kept apart.
        obs_ext_source_type_set_output_flags("tvc_async_progressive", OBS_EXT_SOURCE_NO_DEINTERLACE);

        host = new QWidget;
        host->resize(900, 700);
        // The layout below makes the window a child of host, so deleting host in cleanupTestCase
        // deletes it too. The main pointer does not own it.
        main = new TVCBasic(host, TVCDpiHelper());
        auto *layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(main);
        QVERIFY(main->InitBasicConfig());
        // The same 320 x 180 as the first video reset, for canvas and output alike. Many
        // expectations below, such as the stretch bounds and the sizes after a refused resize, are
        // built on these numbers.
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCX", 320);
        config_set_uint(main->GetProfileConfig(), "Video", "BaseCY", 180);
        config_set_uint(main->GetProfileConfig(), "Video", "OutputCX", 320);
        config_set_uint(main->GetProfileConfig(), "Video", "OutputCY", 180);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        main->InitPrimitives();

        // The name matters: the scene menu tests pass "Preview Scene" as the copied scene and
        // expect it to be found.
        sceneSource = obs_source_create("scene", "Preview Scene", nullptr, nullptr);
        scene = obs_scene_from_source(sceneSource);
        main->SetCurrentScene(sceneSource);
        host->show();
        QVERIFY(tvc::test::waitForWindowExposed(host));
        // The preview's display may come later than the window's first exposure. Tests use
        // GetDisplay() without a null check, so the fixture waits for it here.
        QVERIFY(tvc::test::waitFor([&] { return ui()->preview->GetDisplay() != nullptr; }));
    }

    void cleanupTestCase()
    {
        if (qEnvironmentVariableIsSet(kTwoScreensChild))
            return;
        // The window goes first, while libobs and the scene it shows still exist. Then the scene
        // reference is dropped, then the one held by output channel 0, and libobs is shut down
        // last.
        delete host;
        host = nullptr;
        main = nullptr;
        scene = nullptr;
        sceneSource = nullptr;
        // If initTestCase failed before libobs was started, there is nothing to shut down.
        if (!obs_initialized())
            return;
        obs_set_output_source(0, nullptr);
        tvc::test::shutdownObs();
    }

    // Runs before every data row as well, so item pointers from an earlier row are no longer
    // valid.
    void init()
    {
        if (qEnvironmentVariableIsSet(kTwoScreensChild))
            return;
        emptyScene();
        main->studioMode = false;
        ui()->preview->SetLocked(false);
    }

    // ---- the preview

    void frameShowsTheDrawnCanvas_data()
    {
        QTest::addColumn<bool>("studio");
        QTest::addColumn<bool>("systemReady");
        QTest::addColumn<QRgb>("expected");
        // The current scene is red; the main output shows green: each path shows its own source.
        QTest::newRow("normal: the main output") << false << true << qRgb(0, 255, 0);
        QTest::newRow("studio: the current scene") << true << true << qRgb(255, 0, 0);
        QTest::newRow("studio before start-up ends: the main output") << true << false << qRgb(0, 255, 0);
    }

    // Puts red in the current scene and green on output channel 0, so the colour in the middle of
    // the preview tells which of the two was drawn. Studio mode alone is not enough for the
    // current scene: as the third row shows, the system must also be marked as initialised.
    void frameShowsTheDrawnCanvas()
    {
        QFETCH(bool, studio);
        QFETCH(bool, systemReady);
        QFETCH(QRgb, expected);
        obs_sceneitem_t *red = addItem("red canvas", 320, 180);
        QVERIFY(red);
        OBSSourceAutoRelease greenScene = obs_source_create("scene", "green output", nullptr, nullptr);
        OBSSourceAutoRelease green = colour("green", 0xff00ff00, 320, 180);
        obs_scene_add(obs_scene_from_source(greenScene), green);
        obs_set_output_source(0, greenScene);
        main->studioMode = studio;
        obs_set_system_initialized(systemReady);

        const TVCBasic::PreviewGeometry geometry = main->previewGeometrySnapshot();
        QVERIFY(geometry.scale > 0.0f);
        QCOMPARE(geometry.x, main->previewPosX());
        // The middle of the 320 x 180 canvas, scaled and moved to where the preview draws it. With
        // an offset of 20 and a scale of 2.5, x would be 20 + 400 = 420.
        const QPoint centre(geometry.x + int(160 * geometry.scale), geometry.y + int(90 * geometry.scale));
        // Left of the canvas the display's own grey shows.
        const QPoint outside(geometry.x / 2, centre.y());
        // There must be a strip to the left of the canvas wide enough to sample. At the smallest
        // offset let through, 5, the outside point lies in column 2.
        QVERIFY(geometry.x > 4);
        QImage frame;
        // Frames are drawn on libobs's own thread, so the change of source shows up some time
        // later and the screen is read again until both points match. The last frame is kept
        // outside the lambda for the failure message.
        const bool drawn = tvc::test::waitFor([&] {
            frame = grabPreview();
            return !frame.isNull() && near(frame.pixel(centre), expected) && near(frame.pixel(outside), qRgb(0x4c, 0x4c, 0x4c));
        });
        // Restored before the check, since a failing QVERIFY2 leaves the function and the next
        // tests would find the green scene on the output.
        obs_set_output_source(0, sceneSource);
        obs_set_system_initialized(false);
        QVERIFY2(drawn, qPrintable(QStringLiteral("centre %1 outside %2")
                                       .arg(frame.isNull() ? 0 : frame.pixel(centre), 0, 16)
                                       .arg(frame.isNull() ? 0 : frame.pixel(outside), 0, 16)));
        QCOMPARE(main->previewCanvasCX(), int(320 * geometry.scale));
    }

    void disablingSwitchesDisplayAndPlaceholder()
    {
        // In studio mode DisablePreview changes nothing: the flag stays true and the display stays
        // enabled. The toggle then does switch the preview off, and the last part, outside studio
        // mode, checks that EnablePreview brings the display back and hides the placeholder.
        main->studioMode = true;
        main->previewEnabled = true;
        main->DisablePreview();
        QVERIFY(main->previewEnabled);
        QVERIFY(obs_display_enabled(ui()->preview->GetDisplay()));
        // The toggle does not look at studio mode.
        main->TogglePreview();
        QVERIFY(!main->previewEnabled);
        QVERIFY(!obs_display_enabled(ui()->preview->GetDisplay()));
        QVERIFY(ui()->previewDisabledWidget->isVisible());
        main->studioMode = false;
        main->EnablePreview();
        QVERIFY(obs_display_enabled(ui()->preview->GetDisplay()));
        QVERIFY(!ui()->previewDisabledWidget->isVisible());
        QVERIFY(ui()->preview->isVisible());
    }

    // A turn past 360 degrees in either direction is brought back by one full turn: 300 + 90 = 390
    // becomes 30, and -390 becomes -30. Exactly 360 becomes 0. Negative angles keep their sign, so
    // 0 - 90 stays -90 and is not turned into 270.
    void rotationWrapsWithinATurn_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<bool>("clockwise");
        QTest::addColumn<float>("expected");
        QTest::newRow("300 + 90") << 300.0f << true << 30.0f;
        QTest::newRow("-300 - 90") << -300.0f << false << -30.0f;
        QTest::newRow("270 + 90") << 270.0f << true << 0.0f;
        QTest::newRow("0 - 90") << 0.0f << false << -90.0f;
    }

    void rotationWrapsWithinATurn()
    {
        QFETCH(float, start);
        QFETCH(bool, clockwise);
        QFETCH(float, expected);
        obs_sceneitem_t *item = addItem("turning");
        addItem("bystander");
        obs_sceneitem_set_rot(item, start);
        reloadAndSelect({"turning"});
        if (clockwise)
            main->on_actionRotate90CW_triggered();
        else
            main->on_actionRotate90CCW_triggered();
        QCOMPARE(obs_sceneitem_get_rot(item), expected);
    }

    void flipsAndRotationsKeepTheTopLeft_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("flip horizontal") << 0;
        QTest::newRow("flip vertical") << 1;
        QTest::newRow("rotate 90") << 2;
    }

    // The item is 40 x 20 at (50, 30). Negating the scale alone would mirror it around its
    // position and make it cover x from 10 to 50, so the flip must also move the position to 90
    // for the left edge to stay at 50. A quarter turn likewise makes the box 20 wide and 40 high
    // but must leave its top left corner in place.
    void flipsAndRotationsKeepTheTopLeft()
    {
        QFETCH(int, operation);
        obs_sceneitem_t *item = addItem("flipped", 40, 20);
        vec2 pos;
        vec2_set(&pos, 50.0f, 30.0f);
        obs_sceneitem_set_pos(item, &pos);
        reloadAndSelect({"flipped"});
        vec2 scale;
        obs_sceneitem_get_scale(item, &scale);
        if (operation == 0)
            main->on_actionFlipHorizontal_triggered();
        else if (operation == 1)
            main->on_actionFlipVertical_triggered();
        else
            main->on_actionRotate90CW_triggered();
        vec2 after;
        obs_sceneitem_get_scale(item, &after);
        if (operation == 0)
            QCOMPARE(after.x, -scale.x);
        // The box transform maps the unit square onto the item's area in the scene. All four
        // corners are needed, because after a flip or a turn the corner (0, 0) is no longer the
        // top left one; the smallest x and y are.
        matrix4 box;
        obs_sceneitem_get_box_transform(item, &box);
        float minX = 1e9f;
        float minY = 1e9f;
        for (const auto &corner : {std::pair{0.f, 0.f}, {1.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}}) {
            vec3 p;
            vec3_set(&p, corner.first, corner.second, 0.0f);
            vec3_transform(&p, &p, &box);
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
        }
        QVERIFY2(std::abs(minX - 50.0f) < 0.01f && std::abs(minY - 30.0f) < 0.01f,
                 qPrintable(QStringLiteral("%1,%2").arg(minX).arg(minY)));
    }

    // Each nudge moves by one canvas pixel, with y growing downwards, so two to the right and one
    // up give (2, -1). The locked item is selected too and still stays, which shows that its own
    // lock is respected.
    void nudgesMoveOnlyWhatMayMove()
    {
        obs_sceneitem_t *free = addItem("free");
        obs_sceneitem_t *locked = addItem("locked");
        obs_sceneitem_t *unselected = addItem("unselected");
        obs_sceneitem_set_locked(locked, true);
        reloadAndSelect({"free", "locked"});
        const auto posOf = [](obs_sceneitem_t *item) {
            vec2 pos;
            obs_sceneitem_get_pos(item, &pos);
            return QPointF(pos.x, pos.y);
        };
        main->NudgeRight();
        main->NudgeRight();
        main->NudgeUp();
        QCOMPARE(posOf(free), QPointF(2, -1));
        QCOMPARE(posOf(locked), QPointF(0, 0));
        QCOMPARE(posOf(unselected), QPointF(0, 0));
        // Now the preview as a whole is locked, and even the free item keeps the place it had.
        // init unlocks it again for the next test.
        ui()->preview->SetLocked(true);
        main->NudgeDown();
        main->NudgeLeft();
        QCOMPARE(posOf(free), QPointF(2, -1));
    }

    void fitAndStretchFillTheCanvas()
    {
        obs_sceneitem_t *item = addItem("fitted", 32, 32);
        reloadAndSelect({"fitted"});
        // Stretching works through the item's bounds: the 32 x 32 source gets a box of the full
        // 320 x 180 canvas, anchored at the top left, and fills it without keeping its
        // proportions.
        main->on_actionStretchToScreen_triggered();
        obs_transform_info info;
        obs_sceneitem_get_info(item, &info);
        QCOMPARE(int(info.bounds_type), int(OBS_BOUNDS_STRETCH));
        QCOMPARE(info.bounds.x, 320.0f);
        QCOMPARE(info.bounds.y, 180.0f);
        QCOMPARE(info.alignment, uint32_t(OBS_ALIGN_LEFT | OBS_ALIGN_TOP));
    }

    // The alerts column is the number of alerts the attempt brings up. A size that cannot be used
    // leads to one, while a running output stops the attempt before any alert.
    void resizeRefusesWhatCannotBeACanvas_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<int>("cy");
        QTest::addColumn<bool>("videoActive");
        QTest::addColumn<int>("alerts");
        QTest::newRow("2 x 2") << 2 << 2 << false << 1;
        QTest::newRow("over the texture limit") << 40000 << 100 << false << 1;
        QTest::newRow("while an output runs: not even asked") << 200 << 100 << true << 0;
    }

    void resizeRefusesWhatCannotBeACanvas()
    {
        QFETCH(int, cx);
        QFETCH(int, cy);
        QFETCH(bool, videoActive);
        QFETCH(int, alerts);
        addItem("odd size", cx, cy);
        reloadAndSelect({"odd size"});
        const auto rawCallback = [](void *, struct video_data *) {};
        // A raw video callback makes libobs count its video as active, which stands in for a
        // running output without an encoder or a stream. The lambda captures nothing and so
        // converts to the same function pointer for adding and removing.
        if (videoActive)
            obs_add_raw_video_callback(nullptr, rawCallback, nullptr);
        AlertAnswer yes(QDialogButtonBox::Yes);
        main->ResizeOutputSizeOfSource();
        // Removed ahead of the comparisons, so that a failing one does not leave the video active
        // for later tests.
        if (videoActive)
            obs_remove_raw_video_callback(rawCallback, nullptr);
        QCOMPARE(yes.count, alerts);
        // Even with every alert answered Yes, both the profile and the running libobs video must
        // keep the fixture's size.
        QCOMPARE(config_get_uint(main->GetProfileConfig(), "Video", "BaseCX"), 320ULL);
        QCOMPARE(config_get_uint(main->GetProfileConfig(), "Video", "OutputCY"), 180ULL);
        obs_video_info ovi;
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(ovi.base_width, 320U);
    }

    void resizeTakesTheSourceSize()
    {
        obs_sceneitem_t *item = addItem("sized", 200, 100);
        reloadAndSelect({"sized"});
        AlertAnswer yes(QDialogButtonBox::Yes);
        // The profile, the canvas and the output all take the size of the selected source, 200 x
        // 100, after a single question.
        main->ResizeOutputSizeOfSource();
        QCOMPARE(yes.count, 1);
        obs_video_info ovi;
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(ovi.base_width, 200U);
        QCOMPARE(ovi.output_height, 100U);
        QCOMPARE(config_get_uint(main->GetProfileConfig(), "Video", "OutputCX"), 200ULL);
        obs_transform_info info;
        obs_sceneitem_get_info(item, &info);
        // The item itself is changed as well: it gets bounds that fit it inside the new canvas
        // while keeping its proportions.
        QCOMPARE(int(info.bounds_type), int(OBS_BOUNDS_SCALE_INNER));
        // Back to the fixture's canvas.
        for (const char *key : {"BaseCX", "OutputCX"})
            config_set_uint(main->GetProfileConfig(), "Video", key, 320);
        for (const char *key : {"BaseCY", "OutputCY"})
            config_set_uint(main->GetProfileConfig(), "Video", key, 180);
        // Writing the profile does not change the running video; the reset applies it. init does
        // not restore sizes, so this has to happen here.
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
    }

    void failingResetRestoresTheSizes()
    {
        addItem("doomed", 200, 100);
        reloadAndSelect({"doomed"});
        // The device-failure switch of test mode fails the next video reset once.
        const QString key = tvc_product_registry_key();
        // Both values are set before the resize and removed right after it, ahead of the first
        // comparison. A failed check therefore cannot leave test mode switched on for the tests
        // that follow.
        QVERIFY(tvc::platform::setRegistryValue(key, QStringLiteral("TestMode"), QStringLiteral("true")));
        QVERIFY(tvc::platform::setRegistryValue(key, QStringLiteral("CreateDeviceFailPop"), QStringLiteral("true")));
        AlertAnswer yes(QDialogButtonBox::Yes);
        main->ResizeOutputSizeOfSource();
        tvc::platform::removeRegistryValue(key, QStringLiteral("TestMode"));
        tvc::platform::removeRegistryValue(key, QStringLiteral("CreateDeviceFailPop"));
        // The question, then the failure notice.
        QCOMPARE(yes.count, 2);
        QCOMPARE(config_get_uint(main->GetProfileConfig(), "Video", "BaseCX"), 320ULL);
        QCOMPARE(config_get_uint(main->GetProfileConfig(), "Video", "OutputCY"), 180ULL);
        obs_video_info ovi;
        // Succeeds only while libobs has video, so this also shows that video was brought up again
        // after the failed reset, at the old size.
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(ovi.base_width, 320U);
        QCOMPARE(ovi.base_height, 180U);
    }

    // A check mark depends on whether scaling is fixed and on what the amount equals. Amount 1 is
    // canvas size, and output size is output width over canvas width: 160 / 320 = 0.5. With an
    // output of 320 both are 1, so both are checked; 1.125 matches neither. Without fixed scaling
    // only the window entry is checked, whatever the amount.
    void scalingChecksFollowThePreview_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("outputCX");
        QTest::addColumn<QList<bool>>("checks"); // window, canvas, output
        QTest::newRow("fitted to the window") << false << 1.0f << 320 << QList<bool>{true, false, false};
        QTest::newRow("canvas size, output as large") << true << 1.0f << 320 << QList<bool>{false, true, true};
        QTest::newRow("output size only") << true << 0.5f << 160 << QList<bool>{false, false, true};
        QTest::newRow("some zoom") << true << 1.125f << 320 << QList<bool>{false, false, false};
    }

    void scalingChecksFollowThePreview()
    {
        QFETCH(bool, fixed);
        QFETCH(float, amount);
        QFETCH(int, outputCX);
        QFETCH(QList<bool>, checks);
        config_t *profile = main->GetProfileConfig();
        config_set_uint(profile, "Video", "OutputCX", uint64_t(outputCX));
        // Keeps the canvas proportions: an output width of 160 gives 160 * 180 / 320 = 90.
        config_set_uint(profile, "Video", "OutputCY", uint64_t(outputCX * 180 / 320));
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        ui()->preview->SetFixedScaling(fixed);
        ui()->preview->SetScalingAmount(amount);
        main->on_scalingMenu_aboutToShow();
        // The marks are copied before the preview and the output are put back and are compared
        // last, so a mismatch cannot leave another scaling or output size behind.
        const QList<bool> seen = {ui()->actionScaleWindow->isChecked(), ui()->actionScaleCanvas->isChecked(),
                                  ui()->actionScaleOutput->isChecked()};
        ui()->preview->SetFixedScaling(false);
        ui()->preview->SetScalingLevel(0);
        config_set_uint(profile, "Video", "OutputCX", 320);
        config_set_uint(profile, "Video", "OutputCY", 180);
        QCOMPARE(main->ResetVideo(), OBS_VIDEO_SUCCESS);
        QCOMPARE(seen, checks);
    }

    // ---- the context menus

    void addEntryAddsTheChosenType()
    {
        emptyScene();
        // The type dialog, then the naming dialog, answered as each comes up.
        bool okDisabledFirst = false;
        bool typeOffered = false;
        bool typesSeen = false;
        // Triggering Add leads into modal dialogs, so the test cannot answer them in sequence from
        // its own code. The timer looks at whichever modal dialog is active on each tick and acts
        // on its type.
        QTimer answer;
        answer.setInterval(10);
        connect(&answer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *types = qobject_cast<TVCAddSourceView *>(modal)) {
                // The type dialog may still be the active one on a later tick; the flag makes sure
                // it is answered only once.
                if (typesSeen)
                    return;
                typesSeen = true;
                auto *ok = types->findChild<QPushButton *>("buttonOK");
                // Checked before anything is clicked: without a chosen type there is no id and OK
                // must be disabled.
                okDisabledFirst = !ok->isEnabled() && types->GetSelectSourceId().isEmpty();
                for (auto *button : types->findChildren<QPushButton *>()) {
                    // The button is found by the source id it carries, so the test does not depend
                    // on its label.
                    if (button->property("sourceId").toString() == "color_source_v3") {
                        typeOffered = true;
                        button->click();
                    }
                }
                ok->click();
            } else if (auto *naming = qobject_cast<TVCBasicSourceSelect *>(modal)) {
                naming->nameEdit()->setText("Backdrop");
                naming->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            }
        });
        answer.start();
        withSourceMenu(-1, [&](QMenu *menu) { entry(menu, T("Add"))->trigger(); });
        answer.stop();
        QVERIFY(okDisabledFirst);
        QVERIFY(typeOffered);
        // The name was typed into the second dialog, so finding the item under it proves that both
        // dialogs were completed and the source landed in this scene.
        obs_sceneitem_t *added = obs_scene_find_source(scene, "Backdrop");
        QVERIFY(added);
        QCOMPARE(QString(obs_source_get_id(obs_sceneitem_get_source(added))), QString("color_source_v3"));
    }

    void colourPresetFramesItsButton()
    {
        obs_sceneitem_t *item = addItem("tinted");
        {
            OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
            // Stored presets are one higher than the number of the button: 0 means no colour, 1 a
            // custom one, and 2 to 9 the buttons preset1 to preset8. The 4 set here therefore has
            // to frame preset3.
            obs_data_set_int(settings, "color-preset", 4);
        }
        reloadAndSelect({"tinted"});
        // Nothing to inspect: building the menu is what fills colorSelect and colorMenu, and both
        // are read after the menu has closed.
        withSourceMenu(rowOf("tinted"), [&](QMenu *) {});
        QVERIFY(main->colorSelect);
        for (int i = 1; i <= 8; ++i) {
            auto *button = main->colorSelect->findChild<QPushButton *>(QStringLiteral("preset%1").arg(i));
            QVERIFY(button);
            QVERIFY2(button->styleSheet().contains(i == 3 ? "solid black" : "solid transparent"), qPrintable(button->styleSheet()));
        }
        // A preset is neither no colour nor a custom one, so both of these entries must be
        // unchecked.
        QVERIFY(!entry(main->colorMenu, T("Clear"))->isChecked());
        QVERIFY(!entry(main->colorMenu, T("CustomColor"))->isChecked());
        QCOMPARE(main->colorMenu->styleSheet(), TVCBasic::ColorMenuStyleSheet());
        QVERIFY(TVCBasic::ColorMenuStyleSheet().startsWith("*[bgColor=\"1\"]{background-color:rgba(255,68,68,33%);}"));
    }

    void presetAndClearReachEverySelectedRow()
    {
        std::vector<obs_sceneitem_t *> items = {addItem("one"), addItem("two"), addItem("three"), addItem("other")};
        reloadAndSelect({"one", "two", "three"});
        // The menu is opened on one row, but the colour has to reach all three selected items and
        // leave the fourth alone.
        withSourceMenu(rowOf("one"), [&](QMenu *) {});
        auto *preset5 = main->colorSelect->findChild<QPushButton *>("preset5");
        // Emits the button's released signal by name, with no press and no mouse position
        // involved. As the fifth button it stores 6.
        QMetaObject::invokeMethod(preset5, "released");
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(colorPreset(items[size_t(i)]), 6LL);
            QCOMPARE(ui()->sources->RowColor(items[size_t(i)]), QColor(68, 68, 255, 140));
        }
        QCOMPARE(colorPreset(items[3]), 0LL);
        QVERIFY(preset5->styleSheet().contains("solid black"));

        // The menu is built anew before Clear is used, so the entry belongs to a menu that already
        // reflects the preset.
        withSourceMenu(rowOf("one"), [&](QMenu *) {});
        entry(main->colorMenu, T("Clear"))->trigger();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(colorPreset(items[size_t(i)]), 0LL);
            // The default look: the theme's row colours.
            QCOMPARE(ui()->sources->RowColor(items[size_t(i)]), QColor(0x27, 0x27, 0x27));
        }
    }

    void groupAndUngroupFromTheMenu()
    {
        addItem("first");
        addItem("second");
        reloadAndSelect({"first", "second"});
        // The entry is triggered inside the hook, while the menu is open. A missing entry is only
        // logged by entry(); the wait for a group row below then fails the test.
        withSourceMenu(rowOf("first"), [&](QMenu *menu) {
            if (QAction *group = entry(menu, T("Basic.Main.GroupItems")))
                group->trigger();
        });
        // The group is found by its kind, because its name is generated and not known beforehand.
        const auto groupRow = [this]() {
            for (int row = 0; row < ui()->sources->count(); ++row) {
                if (obs_sceneitem_is_group(ui()->sources->Get(row)))
                    return row;
            }
            return -1;
        };
        // The list need not have its group row when the menu call returns, so the test waits for
        // it, and likewise for the row to vanish after ungrouping.
        QVERIFY(tvc::test::waitFor([&]() { return groupRow() >= 0; }));
        // The new group's name is offered for editing; it stays as proposed.
        QVERIFY(tvc::test::waitFor([&]() { return ui()->sources->IsRenaming(groupRow()); }));
        // Editing has to end before the list is reloaded and the group is selected for the second
        // menu.
        ui()->sources->ExitEditMode(false);

        OBSSceneItem group = ui()->sources->Get(groupRow());
        reloadAndSelect({QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(group)))});
        withSourceMenu(groupRow(), [&](QMenu *menu) {
            if (QAction *ungroup = entry(menu, T("Basic.Main.Ungroup")))
                ungroup->trigger();
        });
        QVERIFY(tvc::test::waitFor([&]() { return groupRow() < 0; }));
        for (const char *name : {"first", "second"}) {
            OBSSceneItem item = obs_scene_find_source(scene, name);
            QVERIFY2(item, name);
            // Inside a group an item belongs to the group's own scene. Getting the outer scene
            // back here shows that both items really moved out when the group was dissolved.
            QCOMPARE(obs_sceneitem_get_scene(item), scene);
        }
    }

    void customColourIsStoredOrUndone_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void customColourIsStoredOrUndone()
    {
        QFETCH(bool, accept);
        obs_sceneitem_t *item = addItem("custom");
        reloadAndSelect({"custom"});
        // Kept for the cancelled case, where the row must return to exactly this colour.
        const QColor before = ui()->sources->RowColor(item);
        withSourceMenu(rowOf("custom"), [&](QMenu *) {});
        entry(main->colorMenu, T("CustomColor"))->trigger();
        // The trigger returns with the dialog still open, so the test finds it by object name and
        // drives it directly, with no timer as in addEntryAddsTheChosenType.
        TVCColorDialogView *dialog = main->findChild<TVCColorDialogView *>("sourceColorDialog");
        QVERIFY(dialog);
        // With no colour stored, the dialog starts at red with alpha 0x55, that is 85 of 255 or
        // one third. The name is in ARGB order, alpha first.
        QCOMPARE(dialog->currentColor().name(QColor::HexArgb), QString("#55ff0000"));
        dialog->setCurrentColor(QColor(255, 0, 0));
        // The row shows the colour while it is picked.
        QCOMPARE(ui()->sources->RowColor(item), QColor(255, 0, 0));
        if (accept)
            dialog->colorDialog()->accept();
        else
            dialog->reject();
        // Deleted at once, so that the next data row's findChild cannot come across this dialog
        // instead of its own.
        delete dialog;
        if (accept) {
            // The stored text also has alpha first. Preset 1 marks the colour as custom, which
            // sets it apart from the buttons' values starting at 2.
            QCOMPARE(colorText(item).toUpper(), QString("#FFFF0000"));
            QCOMPARE(colorPreset(item), 1LL);
        } else {
            // The row showed red while the colour was picked, so cancelling has to undo that and
            // leave no colour in the item's settings.
            QCOMPARE(ui()->sources->RowColor(item), before);
            QVERIFY(colorText(item).isEmpty());
        }
    }

    void deinterlacingOnlyForInterlaceableVideo_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("offered");
        QTest::newRow("asynchronous video with stock's sRGB bit") << "tvc_async_srgb" << true;
        QTest::newRow("asynchronous video the program marks progressive") << "tvc_async_progressive" << false;
        QTest::newRow("image (colour source)") << "color_source_v3" << false;
    }

    void deinterlacingOnlyForInterlaceableVideo()
    {
        QFETCH(QString, id);
        QFETCH(bool, offered);
        OBSSourceAutoRelease source = obs_source_create(id.toUtf8().constData(), "interlaced?", nullptr, nullptr);
        QVERIFY(source);
        // Set before the menu is built, so that the check mark below has something other than the
        // default to show.
        obs_source_set_deinterlace_mode(source, OBS_DEINTERLACE_MODE_BLEND_2X);
        obs_scene_add(scene, source);
        reloadAndSelect({"interlaced?"});
        // Filled inside the hook and used after the menu has closed. It stays null when the
        // Advanced submenu has no deinterlacing entry, and that is how the offered column is
        // checked.
        QMenu *deinterlace = nullptr;
        withSourceMenu(rowOf("interlaced?"), [&](QMenu *menu) {
            QMenu *advanced = submenu(menu, T("Basic.MainMenu.Advance"));
            QVERIFY(advanced);
            deinterlace = submenu(advanced, T("Deinterlacing"));
        });
        QCOMPARE(deinterlace != nullptr, offered);
        if (!offered)
            return;
        // The modes come first and the field orders after the separator. The two groups are
        // checked independently, so Blend2x and TopFieldFirst are both marked at the same time.
        QCOMPARE(texts(deinterlace), keys({"Disable", "Deinterlacing.Discard", "Deinterlacing.Retro", "Deinterlacing.Blend",
                                            "Deinterlacing.Blend2x", "Deinterlacing.Linear", "Deinterlacing.Linear2x",
                                            "Deinterlacing.Yadif", "Deinterlacing.Yadif2x", "-",
                                            "Deinterlacing.TopFieldFirst", "Deinterlacing.BottomFieldFirst"}));
        QVERIFY(entry(deinterlace, T("Deinterlacing.Blend2x"))->isChecked());
        QVERIFY(entry(deinterlace, T("Deinterlacing.TopFieldFirst"))->isChecked());
        QVERIFY(!entry(deinterlace, T("Deinterlacing.Blend"))->isChecked());
        // Created before the trigger, since it has to be there when the line is written.
        tvc::test::LogCapture log;
        entry(deinterlace, T("Deinterlacing.Yadif"))->trigger();
        QCOMPARE(int(obs_source_get_deinterlace_mode(source)), int(OBS_DEINTERLACE_MODE_YADIF));
        // Matched literally: the old mode appears without a dot in its name, the new one as the
        // locale key with the dot. The wait allows for a line that arrives a little after the
        // trigger returns.
        const QString line = "Modify deinterlace mode for [interlaced?] with old mode[DeinterlaceBlend2x] -> new "
                             "mode[Deinterlacing.Yadif]";
        QVERIFY2(tvc::test::waitFor([&] { return log.contains(line, "main/main-frame"); }, 3000),
                 qPrintable(log.messages("main/main-frame").join('\n')));
    }

    void scaleFilterMenuListsBilinearFirst()
    {
        obs_sceneitem_t *item = addItem("filtered");
        obs_sceneitem_set_scale_filter(item, OBS_SCALE_BICUBIC);
        reloadAndSelect({"filtered"});
        withSourceMenu(rowOf("filtered"), [&](QMenu *) {});
        QMenu *filters = main->scaleFilteringMenu;
        QVERIFY(filters);
        QCOMPARE(texts(filters), keys({"Disable", "ScaleFiltering.Point", "ScaleFiltering.Bilinear", "ScaleFiltering.Bicubic",
                                         "ScaleFiltering.Lanczos", "ScaleFiltering.Area"}));
        QList<int> values;
        for (QAction *action : filters->actions())
            values << action->property("mode").toInt();
        // The libobs values do not follow the menu order: bicubic is 2 and bilinear 3, but
        // bilinear is listed first. Each action carries its value in the "mode" property, so the
        // position in the menu must not be used as the filter.
        QCOMPARE(values, (QList<int>{0, 1, 3, 2, 4, 5}));
        QVERIFY(entry(filters, T("ScaleFiltering.Bicubic"))->isChecked());
        entry(filters, T("ScaleFiltering.Bilinear"))->trigger();
        QCOMPARE(int(obs_sceneitem_get_scale_filter(item)), int(OBS_SCALE_BILINEAR));
    }

    void resizeEntryFollowsOutputsAndSize_data()
    {
        QTest::addColumn<int>("cx");
        QTest::addColumn<bool>("videoActive");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle, sized") << 100 << false << true;
        QTest::newRow("an output runs") << 100 << true << false;
        QTest::newRow("zero width") << 0 << false << false;
    }

    // The entry stays in the menu in all three cases; only its enabled state changes, either
    // because video is active or because the source has no width.
    void resizeEntryFollowsOutputsAndSize()
    {
        QFETCH(int, cx);
        QFETCH(bool, videoActive);
        QFETCH(bool, enabled);
        addItem("resizable", cx, 50);
        reloadAndSelect({"resizable"});
        const auto rawCallback = [](void *, struct video_data *) {};
        if (videoActive)
            obs_add_raw_video_callback(nullptr, rawCallback, nullptr);
        QAction *resize = nullptr;
        bool resizeEnabled = false;
        withSourceMenu(rowOf("resizable"), [&](QMenu *menu) {
            resize = entry(submenu(menu, T("Basic.MainMenu.Advance")), T("ResizeOutputSizeOfSource"));
            // The state is read while the menu is open. Afterwards the action pointer is only
            // tested for null and not dereferenced.
            resizeEnabled = resize && resize->isEnabled();
        });
        if (videoActive)
            obs_remove_raw_video_callback(rawCallback, nullptr);
        QVERIFY(resize);
        QCOMPARE(resizeEnabled, enabled);
    }

    void emptySpaceMenuHasOnlyTheCommonEntries()
    {
        QStringList top;
        // Starts as true, so the check below can only pass if the hook ran and found the action
        // disabled.
        bool pasteFilters = true;
        // Row -1 asks for the menu of empty space, with no item behind it, so entries that need a
        // source, such as the colour or scale filter menus, must be absent.
        withSourceMenu(-1, [&](QMenu *menu) {
            top = texts(menu);
            pasteFilters = ui()->actionPasteFilters->isEnabled();
        });
        QCOMPARE(top, keys({"Add", "-", "Copy", "PasteReference", "PasteDuplicate", "-", "Basic.MainMenu.Advance"}));
        QVERIFY(!pasteFilters);
    }

    void sceneMenuPastesOnlyExistingFilters_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<bool>("pasteEnabled");
        QTest::newRow("nothing copied") << QString() << false;
        QTest::newRow("copied scene deleted") << "Gone Scene" << false;
        QTest::newRow("copied scene exists") << "Preview Scene" << true;
    }

    void sceneMenuPastesOnlyExistingFilters()
    {
        QFETCH(QString, copied);
        QFETCH(bool, pasteEnabled);
        // Only the name of the scene is remembered, so the menu has to look it up again. A name
        // with no scene behind it disables pasting just as an empty one does.
        main->copiedFiltersName = copied;
        TVCSceneItemView tile(QStringLiteral("Preview Scene"), sceneSource);
        QStringList top;
        // Starts as the opposite of what is expected, so a missing Paste Filters entry fails the
        // comparison instead of passing by chance.
        bool paste = !pasteEnabled;
        main->setContextMenuHook([&](QMenu *menu) {
            top = texts(menu);
            if (QAction *action = entry(menu, T("Paste.Filters")))
                paste = action->isEnabled();
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        main->OnScenesCustomContextMenuRequested(&tile);
        main->setContextMenuHook(nullptr);
        // init does not clear this, and later tests expect nothing copied.
        main->copiedFiltersName.clear();
        QCOMPARE(top, keys({"Copy.Scene", "Rename", "Delete", "-", "Filters", "Copy.Filters", "Paste.Filters", "-",
                            "Projector", "-", "ShowInMultiview", "TransitionOverride"}));
        QCOMPARE(paste, pasteEnabled);
    }

    // The tile's entries reach the window: Filters opens the scene's filters window, Copy Filters
    // keeps the scene's name for a paste.
    void sceneMenuEntriesReachTheWindow()
    {
        TVCSceneItemView tile(QStringLiteral("Preview Scene"), sceneSource);
        for (const char *key : {"Filters", "Copy.Filters"}) {
            main->setContextMenuHook([key](QMenu *menu) {
                QAction *action = entry(menu, T(key));
                // The menu is closed first and the entry triggered after it, so the action runs
                // once the hook has returned and no menu is showing. Both happen in one queued
                // call with the menu as its context.
                QTimer::singleShot(0, menu, [menu, action]() {
                    menu->close();
                    if (action)
                        action->trigger();
                });
            });
            main->OnScenesCustomContextMenuRequested(&tile);
        }
        main->setContextMenuHook(nullptr);
        // The filters window may appear after the menu call returns, so it is polled for. It must
        // show the very source of the tile, not one found by some other selection.
        QTRY_VERIFY(main->FiltersWindow());
        QCOMPARE(main->FiltersWindow()->GetSource().Get(), sceneSource.Get());
        QCOMPARE(main->copiedFiltersName, QStringLiteral("Preview Scene"));
        main->FiltersWindow()->close();
        // Waits until the window no longer knows its filters window, so that the next test starts
        // without one.
        QTRY_VERIFY(!main->FiltersWindow());
        main->copiedFiltersName.clear();
    }

    // A second X server with two screens side by side (Xinerama) runs this test in a child
    // process; the child looks at the projector lists there.
    void monitorMenusListEveryScreen()
    {
        // In the child this branch is the whole test. It returns before the code that starts a
        // server, so the child does not start another child.
        if (qEnvironmentVariableIsSet(kTwoScreensChild)) {
            QCOMPARE(QGuiApplication::screens().size(), 2);
            // Built without a host and without the fixture, which was skipped in this process. The
            // disabled-preview menu is reached without any scene.
            TVCBasic window;
            QStringList projectors;
            window.setContextMenuHook([&](QMenu *menu) {
                if (QMenu *list = submenu(menu, T("PreviewProjector")))
                    projectors = texts(list);
                QTimer::singleShot(0, menu, &QMenu::close);
            });
            window.PreviewDisabledMenu(QPoint());
            // Each with its own size; the places are where this server puts its screens.
            QStringList expected;
            for (int i = 0; i < 2; ++i) {
                const QRect geometry = QGuiApplication::screens().at(i)->geometry();
                // Labels count screens from 1, followed by size and position. The sizes are fixed
                // because they must match the arguments the server was started with.
                expected << T("Display") + QStringLiteral(" %1: %2 @ %3,%4")
                                               .arg(i + 1)
                                               .arg(i == 0 ? "640x480" : "800x600")
                                               .arg(geometry.x())
                                               .arg(geometry.y());
            }
            QCOMPARE(projectors, expected);
            QMenu menu;
            TVCBasic::FillMonitorMenu(&menu, &window, SLOT(OpenPreviewProjector()));
            // The action's "monitor" property counts from 0, unlike the label, so the second entry
            // carries 1.
            QCOMPARE(menu.actions().at(1)->property("monitor").toInt(), 1);
            return;
        }
        QProcess xvfb;
        xvfb.setProgram(QStringLiteral("Xvfb"));
        // Without RandR the toolkit takes its screens from Xinerama.
        xvfb.setArguments({"-displayfd", "1", "+xinerama", "-extension", "RANDR", "-nolisten", "tcp", "-screen", "0", "640x480x24", "-screen",
                           "1", "800x600x24"});
        xvfb.start();
        QVERIFY(xvfb.waitForStarted());
        // The number is written once the server is ready. Watching the process state as well ends
        // the wait early if the server exits; the line is then empty and the check below fails.
        QVERIFY(tvc::test::waitFor([&] { return xvfb.canReadLine() || xvfb.state() != QProcess::Running; }));
        const QByteArray number = xvfb.readLine().trimmed();
        QVERIFY(!number.isEmpty());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number));
        // The child runs on the two-screen server, not on an X server of its own.
        env.remove(QStringLiteral("TVC_TEST_OWN_DISPLAY"));
        env.insert(QString::fromLatin1(kTwoScreensChild), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        // Merged so that the failure message at the end can show everything the child printed, its
        // failed checks included.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The argument limits the child to this one test function. Qt Test still calls
        // initTestCase, init and cleanupTestCase around it, which is why they look at the
        // variable.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("monitorMenusListEveryScreen")});
        const bool finished = child.waitForFinished(60000);
        if (!finished)
            child.kill();
        // Collects the child after a kill, and returns at once if it had already finished.
        child.waitForFinished();
        // The server is stopped before the result is checked, so a failing child does not leave it
        // running. It gets five seconds to end by itself before it is killed.
        xvfb.terminate();
        if (!xvfb.waitForFinished(5000)) {
            xvfb.kill();
            xvfb.waitForFinished();
        }
        const QByteArray output = child.readAll();
        // The child's exit code is its number of failed checks, so 0 means all passed. A child
        // that ran into the time limit fails through the first condition, whatever its code.
        QVERIFY2(finished && child.exitCode() == 0, output.constData());
    }
};

TVC_TEST_MAIN_STUDIO(tst_preview)
#include "tst_preview.moc"
