// The main window's layout actions in a real main frame under libobs: the preview scaling with
// its menu texts, the preview lock, studio mode, the full-screen interface, the tool and status
// bar toggles, the dock lock and reset, and the first placement of the frame.
#include "ItemsTestStage.h"
#include "TVCBasicPreview.h"
#include "TVCBasicStatusBar.h"
#include "TVCDock.h"
#include "TestEnvironment.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <util/config-file.h>

namespace {

config_t *global()
{
    // The cast is unchecked, so it holds only while the application object really is a TVCApp.
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and they all share this one stage,
// so a test has to leave the canvas size, the window state and the extra dock list as the later
// ones expect them.
class tst_view_actions : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    TVCBasicForm *ui() const { return stage.main->form(); }
    TVCBasicPreview *preview() const { return ui()->preview; }

private slots:
    void initTestCase()
    {
        QVERIFY(stage.start(1920, 1080));
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
    }
    void cleanupTestCase() { stage.stop(); }

    void scalingLevelIsTheNearestPowerOfTheStep_data()
    {
        QTest::addColumn<float>("amount");
        QTest::addColumn<int>("level");
        // 1280 / 1920 is 0.6667. The rows count whole levels from 0 at the same size, negative for
        // shrinking and positive for enlarging.
        QTest::newRow("1280 of 1920") << 1280.0f / 1920.0f << -3;
        QTest::newRow("same size") << 1.0f << 0;
        QTest::newRow("half") << 0.5f << -6;
        // 1.5 is the inverse of the first row's 0.6667, so it must give the same level with the
        // opposite sign.
        QTest::newRow("one and a half") << 1.5f << 3;
    }

    void scalingLevelIsTheNearestPowerOfTheStep()
    {
        QFETCH(float, amount);
        QFETCH(int, level);
        QCOMPARE(TVCBasic::ScaleToOutputLevel(amount), level);
    }

    void scalingActionsFollowTheCanvasAndOutput()
    {
        obs_video_info ovi = tvc::test::testVideoInfo(1920, 1080);
        // Only the output shrinks; the canvas stays at 1920 by 1080, so the two scale entries have
        // different sizes to show.
        ovi.output_width = 1280;
        ovi.output_height = 720;
        QCOMPARE(obs_reset_video(&ovi), OBS_VIDEO_SUCCESS);

        // The slot is called directly, without opening the menu, because it is what brings the
        // entries' texts and visibility up to date.
        stage.main->on_scalingMenu_aboutToShow();
        QCOMPARE(ui()->actionScaleCanvas->text(), TVCApp::LocaleText("Basic.MainMenu.Edit.Scale.Canvas").arg(1920).arg(1080));
        QCOMPARE(ui()->actionScaleOutput->text(), TVCApp::LocaleText("Basic.MainMenu.Edit.Scale.Output").arg(1280).arg(720));
        QVERIFY(ui()->actionScaleOutput->isVisible());

        stage.main->on_actionScaleOutput_triggered();
        QVERIFY(preview()->IsFixedScaling());
        QCOMPARE(preview()->GetScalingLevel(), -3);
        // The amount is the exact ratio, not the step raised to the rounded level. If level -3
        // were exactly 0.6667, level -6 would be 0.444 and the half in the table above would be
        // nearest to level -5, not -6.
        QVERIFY(qAbs(preview()->GetScalingAmount() - 0.6667f) < 0.001f);
        // The check mark is read after the menu slot has run again, as a user would see it on the
        // next opening.
        stage.main->on_scalingMenu_aboutToShow();
        QVERIFY(ui()->actionScaleOutput->isChecked());

        stage.main->on_actionScaleCanvas_triggered();
        QCOMPARE(preview()->GetScalingLevel(), 0);
        QCOMPARE(preview()->GetScalingAmount(), 1.0f);

        // A non-zero offset first, so that the zero expected below can only come from the switch
        // to window scaling.
        preview()->SetScrollingOffset(12.0f, 7.0f);
        stage.main->on_actionScaleWindow_triggered();
        QVERIFY(!preview()->IsFixedScaling());
        QCOMPARE(QPointF(preview()->GetScrollX(), preview()->GetScrollY()), QPointF(0, 0));

        // The output entry shows only while the output differs from the canvas.
        QCOMPARE(tvc::test::resetTestVideo(1920, 1080), OBS_VIDEO_SUCCESS);
        // The video reset alone is not enough: the entry's visibility is read after another run of
        // the menu slot. The reset also gives the later tests equal canvas and output sizes again.
        stage.main->on_scalingMenu_aboutToShow();
        QVERIFY(!ui()->actionScaleOutput->isVisible());
    }

    void lockToggleFlipsBothFlagsAndTheCheck()
    {
        // A known start, so that the first call must lock and the second unlock, whatever state
        // the preview was in before.
        preview()->SetLocked(false);
        stage.main->on_actionLockPreview_triggered();
        QVERIFY(preview()->Locked() && preview()->UserLocked() && ui()->actionLockPreview->isChecked());
        stage.main->on_actionLockPreview_triggered();
        QVERIFY(!preview()->Locked() && !preview()->UserLocked() && !ui()->actionLockPreview->isChecked());
    }

    void studioModeToggles()
    {
        // The test compares with the mode it finds instead of assuming one, and the second toggle
        // puts that mode back for the tests that follow.
        const bool before = stage.main->IsPreviewProgramMode();
        stage.main->on_actionStudioMode_triggered();
        QCOMPARE(stage.main->IsPreviewProgramMode(), !before);
        stage.main->on_actionStudioMode_triggered();
        QCOMPARE(stage.main->IsPreviewProgramMode(), before);
    }

    void fullScreenInterfaceEntersAndLeaves()
    {
        const QRect normal = stage.frame->geometry();
        stage.main->on_actionFullscreenInterface_triggered();
        QVERIFY(stage.frame->getFullScreenState());
        stage.main->on_actionFullscreenInterface_triggered();
        QVERIFY(!stage.frame->getFullScreenState());
        // The frame's own record of its normal rectangle must have survived the trip through full
        // screen.
        QCOMPARE(stage.frame->geometryOfNormal(), normal);
    }

    void fullScreenOverAMaximisedFrameReturnsMaximised()
    {
        stage.frame->showMaximized();
        QVERIFY(stage.frame->getMaxState());
        stage.main->on_actionFullscreenInterface_triggered();
        QVERIFY(stage.frame->getFullScreenState());
        stage.main->on_actionFullscreenInterface_triggered();
        QVERIFY(!stage.frame->getFullScreenState());
        // Leaving full screen must return to the state it was entered from, so the frame has to
        // remember that it was maximised and not fall back to its normal size.
        QVERIFY(stage.frame->getMaxState());
        // Back to normal for the later tests; the geometry test compares the normal rectangle with
        // the current one, which would differ in a maximised frame.
        stage.frame->showNormal();
        QVERIFY(!stage.frame->getMaxState());
    }

    void programMenuOffersTheProgramProjectors()
    {
        QStringList entries;
        stage.main->setContextMenuHook([&entries](QMenu *menu) {
            for (QAction *action : menu->actions())
                entries << action->text();
            // The close is queued and runs from an event loop, not inside the hook. With the menu
            // as the timer's context, the call is dropped if the menu is destroyed first.
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        stage.main->on_program_customContextMenuRequested(QPoint());
        // The hook holds a reference to the local list, so it is removed before the comparison,
        // which returns from the function at once when it fails.
        stage.main->setContextMenuHook(nullptr);
        // Comparing whole lists checks the order and also that no further entry is offered.
        QCOMPARE(entries, (QStringList{TVCApp::LocaleText("StudioProgramProjector"),
                                       TVCApp::LocaleText("StudioProgramWindow")}));
    }

    void barTogglesWriteTheirSettings()
    {
        // Both start checked, as both bars show.
        QVERIFY(ui()->toggleListboxToolbars->isChecked() && ui()->toggleStatusBar->isChecked());
        // trigger() flips the check and emits the action's signals as a click does, so the
        // connected handler is tested too.
        ui()->toggleListboxToolbars->trigger();
        QVERIFY(!config_get_bool(global(), "BasicWindow", "ShowListboxToolbars"));
        // The toolbar setting must not touch the status bar.
        QVERIFY(!stage.frame->statusBar()->isHidden());
        ui()->toggleListboxToolbars->trigger();
        QVERIFY(config_get_bool(global(), "BasicWindow", "ShowListboxToolbars"));

        ui()->toggleStatusBar->trigger();
        // isHidden() tells whether the bar itself was hidden, whatever the visibility of its
        // parents.
        QVERIFY(stage.frame->statusBar()->isHidden());
        QVERIFY(!config_get_bool(global(), "BasicWindow", "ShowStatusBar"));
        ui()->toggleStatusBar->trigger();
        QVERIFY(!stage.frame->statusBar()->isHidden());
        QVERIFY(config_get_bool(global(), "BasicWindow", "ShowStatusBar"));
    }

    void dockLockCoversMainAndExtraDocks()
    {
        auto *extra = new TVCDock(stage.main);
        extra->setObjectName(QStringLiteral("extraLockDock"));
        stage.main->addDockWidget(Qt::LeftDockWidgetArea, extra);
        stage.main->extraDockList().append(extra);
        // This dock is deleted while the list still has an entry for it, as happens when a dock
        // goes away by itself.
        QPointer<TVCDock> gone = new TVCDock(stage.main);
        stage.main->extraDockList().append(gone.data());
        delete gone.data();

        stage.main->on_lockUI_toggled(true);
        QCOMPARE(ui()->scenesDock->features(), QDockWidget::NoDockWidgetFeatures);
        QCOMPARE(extra->features(), QDockWidget::NoDockWidgetFeatures);
        // Two docks were appended and one is left, so locking has dropped the entry of the deleted
        // one.
        QCOMPARE(stage.main->extraDockList().size(), 1);

        stage.main->on_lockUI_toggled(false);
        // Unlocked main docks can be moved and floated but not closed, while an extra dock gets
        // its close button back as well.
        QCOMPARE(ui()->mixerDock->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        QCOMPARE(extra->features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                                        | QDockWidget::DockWidgetFloatable);
        // The list is emptied before the dock is deleted, so no entry for it reaches the next
        // test.
        stage.main->extraDockList().clear();
        delete extra;
    }

    void resetAsksOnlyWithExtraDocks()
    {
        {
            // Each answer object lives in a block of its own, so it stands for one reset and its
            // recorded texts count only that reset's questions.
            tvc::test::AlertAnswer yes(QDialogButtonBox::Yes);
            // Hiding a dock gives the reset something to restore.
            ui()->sourcesDock->hide();
            stage.main->on_resetUI_triggered();
            QCOMPARE(yes.texts.size(), 0);
            QVERIFY(!ui()->sourcesDock->isHidden());
        }

        auto *extra = new TVCDock(stage.main);
        extra->setObjectName(QStringLiteral("extraResetDock"));
        stage.main->addDockWidget(Qt::LeftDockWidgetArea, extra);
        extra->show();
        stage.main->extraDockList().append(extra);
        {
            // Refusing must leave the extra dock as it was, shown and docked; accepting, in the
            // next block, hides and floats it.
            tvc::test::AlertAnswer no(QDialogButtonBox::No);
            stage.main->on_resetUI_triggered();
            QCOMPARE(no.texts.size(), 1);
            QVERIFY(!extra->isHidden());
            QVERIFY(!extra->isFloating());
        }
        {
            tvc::test::AlertAnswer yes(QDialogButtonBox::Yes);
            stage.main->on_resetUI_triggered();
            QCOMPARE(yes.texts.size(), 1);
            QVERIFY(extra->isHidden());
            QVERIFY(extra->isFloating());
        }
        stage.main->extraDockList().clear();
        delete extra;
    }

    void savedGeometryPlacesTheFrameOnAScreen_data()
    {
        QTest::addColumn<QPoint>("savedAt");
        QTest::newRow("on the screen") << QPoint(40, 30);
        QTest::newRow("off every screen") << QPoint(30000, 30000);
    }

    void savedGeometryPlacesTheFrameOnAScreen()
    {
        QFETCH(QPoint, savedAt);
        const QRect saved(savedAt, QSize(800, 600));
        stage.frame->setGeometry(saved);
        const QByteArray bytes = stage.frame->saveGeometry();
        // saveGeometry() returns binary data, so it is stored as Base64 text in the string
        // setting.
        config_set_string(global(), "BasicWindow", "geometry", bytes.toBase64().constData());
        // The frame is moved away from the saved place and size before the restore.
        stage.frame->setGeometry(QRect(100, 100, 640, 480));

        TVCDpiHelper dpi;
        dpi.setInitSize(stage.frame, QSize(800, 600));
        stage.main->RestoreMainViewGeometry(dpi);
        // The window system may place the frame a little later, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(TVCApp::IsRectOnAnyScreen(stage.frame->geometry()));
        QCOMPARE(stage.frame->geometryOfNormal(), stage.frame->geometry());
        // Without the saved value the next row and the later tests start clean.
        config_remove_value(global(), "BasicWindow", "geometry");
    }

    void sourceMenuNeedsAScene()
    {
        int menus = 0;
        stage.main->setContextMenuHook([&menus](QMenu *menu) {
            ++menus;
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        stage.clearScenes();
        stage.main->on_sources_customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(menus, 0);
        // The same request at the same point now opens exactly one menu, so the scene alone makes
        // the difference.
        stage.newScene("With a scene");
        stage.main->on_sources_customContextMenuRequested(QPoint(1, 1));
        QCOMPARE(menus, 1);
        stage.main->setContextMenuHook(nullptr);
    }

    void statusBarFiguresAreAnnounced()
    {
        QSignalSpy changed(stage.main, &TVCBasic::statusBarDataChanged);
        stage.main->setStatusBarVideoInfo();
        QCOMPARE(changed.count(), 1);
        // Every show of the window brings them up to date.
        stage.main->hide();
        stage.main->show();
        QCOMPARE(changed.count(), 2);
    }
};

TVC_TEST_MAIN_STUDIO(tst_view_actions)
#include "tst_view_actions.moc"
