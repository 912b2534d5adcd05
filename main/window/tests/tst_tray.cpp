// The tray and the showing of the studio in a real main frame over libobs. Without a tray host
// nothing is built; with one (the same program on an X server of its own with Debian's trayer
// panel, TVC_TRAY_HOST set) the icon docks in the panel, its menu hides the studio and a click on
// the icon shows it again, through the X server's pointer; then the menu's stream and record
// entries, the deferred load, hiding with dialogs and showing again.
#include "ItemsTestStage.h"
#include "ChannelDefines.h"
#include "DockDoubleClick.h"
#include "TVCChannelDataAPI.h"
#include "TVCDialogView.h"
#include "TrayHost.h"
#include "platform-helpers.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

// Drives one shared main frame through its tray and show/hide entry points and checks the state it
// settles in. Qt Test runs the slots in declaration order, and they share that frame: the
// deferred-load case expects no tray icon yet, so it comes before the cases that call
// SystemTray(true). The cases that hide or minimise the frame begin with showFrame(), and most
// wait with settled() before judging, because a show or hide is finished by a timer. The tray
// cases need the panel, while those on dialogs, waking and window state run with or without it.
class tst_tray : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;
    tvc::test::TrayHost host;
    // Set once in initTestCase. A case that does not suit the mode fails instead of skipping, so
    // each run has to select its own cases.
    bool withHost = false;


    // Waits until the pending 250 ms show or hide has run.
    bool settled() { return QTest::qWaitFor([this]() { return !stage.main->showHideTimer().isActive(); }); }

    // Makes the frame visible again whatever a test left.
    void showFrame()
    {
        stage.main->SetShowing(true);
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());
    }

private slots:
    void initTestCase()
    {
        withHost = qEnvironmentVariableIsSet("TVC_TRAY_HOST");
        // The panel is started before the studio, so a tray is already there when the frame comes
        // up.
        if (withHost)
            QVERIFY(host.start());
        QVERIFY(stage.start(1280, 720));
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        // Checked both ways: a stray panel in the run without a host fails here, as does a missing
        // one in the run with a host, before a case can draw a wrong conclusion from it.
        QCOMPARE(QSystemTrayIcon::isSystemTrayAvailable(), withHost);
    }
    void cleanupTestCase()
    {
        // Reverse order of the start: the studio goes while the panel still runs.
        stage.stop();
        host.stop();
    }

    void withoutATrayNothingIsBuilt()
    {
        QVERIFY2(!withHost, "runs without a tray host: window_tst_tray_host leaves it out");
        stage.main->SystemTray(true);
        stage.main->DeferredSysTrayLoad(1);
        stage.main->SystemTray(false);
        QVERIFY(!stage.main->GetSystemTray());
        QVERIFY(!stage.main->trayMenu);
        // The tray slots still work on the window alone.
        stage.main->IconActivated(QSystemTrayIcon::Trigger);
        QVERIFY(stage.frame->isVisible());
    }

    // Counts the event rounds that a deferred load takes. With 3, nothing is built during the call
    // itself, and the icon has to exist after exactly two further rounds.
    void deferredLoadBuildsOnTheLastPass()
    {
        if (!withHost)
            QFAIL("needs a tray host: runs as window_tst_tray_host");
        stage.main->DeferredSysTrayLoad(3);
        QVERIFY(!stage.main->GetSystemTray());
        int passes = 0;
        while (!stage.main->GetSystemTray() && passes < 10) {
            // Only queued calls to the main window are delivered. Calls queued during a round stay
            // for the next one, so each turn of the loop is one pass; the limit of 10 ends the
            // loop if the icon never comes.
            QCoreApplication::sendPostedEvents(stage.main, QEvent::MetaCall);
            ++passes;
        }
        QCOMPARE(passes, 2);
        QVERIFY(stage.main->GetSystemTray()->isVisible());
    }

    void menuEntriesInOrder()
    {
        if (!withHost)
            QFAIL("needs a tray host: runs as window_tst_tray_host");
        // The icon may already exist from the deferred load. Comparing the whole list below also
        // catches entries that were added twice or moved.
        stage.main->SystemTray(true);
        QCOMPARE(stage.main->GetSystemTray()->contextMenu(), stage.main->trayMenu.data());
        QStringList texts;
        for (QAction *action : stage.main->trayMenu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{TVCApp::LocaleText("Basic.SystemTray.Hide"), TVCApp::LocaleText("PreviewProjector"),
                                     TVCApp::LocaleText("StudioProgramProjector"),
                                     TVCApp::LocaleText("Basic.Main.StartStreaming"),
                                     TVCApp::LocaleText("Basic.Main.StartRecording"),
                                     TVCApp::LocaleText("Basic.Main.Wizard"), TVCApp::LocaleText("Exit")}));
        // One projector entry for each screen; the first carries index 0 in its "monitor"
        // property.
        QCOMPARE(stage.main->trayPreviewProjectorMenu->actions().size(), QGuiApplication::screens().size());
        QCOMPARE(stage.main->trayPreviewProjectorMenu->actions().first()->property("monitor").toInt(), 0);
    }

    // Through the panel as a user reaches it: a right click on the docked icon opens its menu, its
    // first entry hides the studio, a left click on the icon brings it back.
    void iconDocksAndActsInARealTray()
    {
        if (!withHost)
            QFAIL("needs a tray host: runs as window_tst_tray_host");
        showFrame();
        stage.frame->move(0, 80);
        stage.main->SystemTray(true);
        QWidget *icon = nullptr;
        const bool docked = tvc::test::waitFor(
            [&] {
                // Cleared on each poll, so that a window found earlier but gone since is not asked
                // for its id. The icon's window is a private Qt class, hence the search by class
                // name.
                icon = nullptr;
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 && widget->isVisible())
                        icon = widget;
                return icon && host.docks(xcb_window_t(icon->winId()));
            },
            20000);
        // A null icon means that no visible icon window was found; otherwise the window exists but
        // the panel did not take it.
        QVERIFY2(docked, icon ? "the icon stayed outside the panel" : "no tray icon window");
        // The panel may still be placing an icon it has just taken: a click it missed is made again.
        const auto centre = [&] { return host.centreOf(xcb_window_t(icon->winId())); };
        bool opened = false;
        // Each try waits up to 3 s for the menu, and the loop ends once it is open, so no further
        // click lands on an open menu. The centre is computed anew for each click, as the icon may
        // have moved.
        for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
            QVERIFY(tvc::test::clickAt(centre(), 3));
            opened = tvc::test::waitFor([this] { return stage.main->trayMenu->isVisible(); }, 3000);
        }
        QVERIFY(opened);
        QAction *hide = stage.main->trayShowHideAction;
        QCOMPARE(hide->text(), TVCApp::LocaleText("Basic.SystemTray.Hide"));
        // The entry's rectangle is in the menu's own coordinates, while the pointer needs a screen
        // position. Button 1 is the left button, 3 above the right one.
        const QRect entry = stage.main->trayMenu->actionGeometry(hide);
        QVERIFY(tvc::test::clickAt(stage.main->trayMenu->mapToGlobal(entry.center()), 1));
        QVERIFY(tvc::test::waitFor([this] { return stage.frame->isHidden(); }));
        QVERIFY(settled());
        // Checked again after the timer has run, so that a late step which brought the frame back
        // would be noticed.
        QVERIFY(stage.frame->isHidden());

        QVERIFY(tvc::test::clickAt(centre(), 1));
        QVERIFY(tvc::test::waitFor([this] { return stage.frame->isVisible(); }));
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());
    }

    void streamAndRecordEntriesAskTheStoreByItsState_data()
    {
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("running");
        QTest::newRow("stream, idle") << false << false;
        QTest::newRow("stream, living") << false << true;
        QTest::newRow("record, idle") << true << false;
        QTest::newRow("record, recording") << true << true;
    }

    void streamAndRecordEntriesAskTheStoreByItsState()
    {
        if (!withHost)
            QFAIL("needs a tray host: runs as window_tst_tray_host");
        QFETCH(bool, record);
        QFETCH(bool, running);
        TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
        if (record)
            store->setRecordState(running ? ChannelData::RecordStarted : ChannelData::RecordReady);
        else
            store->setBroadcastState(running ? ChannelData::StreamStarted : ChannelData::ReadyState);
        // Polled, as the new state need not be readable straight after it is set.
        QTRY_COMPARE(record ? store->isRecording() : store->isLiving(), running);
        QSignalSpy start(store, record ? &TVCChannelDataAPI::toStartRecord : &TVCChannelDataAPI::toStartBroadcast);
        QSignalSpy stop(store, record ? &TVCChannelDataAPI::toStopRecord : &TVCChannelDataAPI::toStopBroadcast);
        (record ? stage.main->trayRecordAction : stage.main->trayStreamAction)->trigger();
        // Both signals are watched, so a wrong request fails on the next line instead of timing
        // out. For "record, recording" the counts must be start 0 and stop 1; for "stream, idle",
        // start 1 and stop 0.
        QTRY_COMPARE(start.count() + stop.count(), 1);
        QCOMPARE(stop.count(), running ? 1 : 0);
        // Both states are reset whichever the row used, and the queued events are run, so that the
        // next row starts idle.
        store->setRecordState(ChannelData::RecordReady);
        store->setBroadcastState(ChannelData::ReadyState);
        QTRY_VERIFY(!store->isLivingOrRecording());
        QCoreApplication::processEvents();
    }

    void hidingIsRefusedWithAModalDialogOrAnAlert_data()
    {
        QTest::addColumn<bool>("alert");
        QTest::newRow("hidden modal dialog") << false;
        QTest::newRow("alert on screen") << true;
    }

    void hidingIsRefusedWithAModalDialogOrAnAlert()
    {
        QFETCH(bool, alert);
        showFrame();
        QWidget *blocker = nullptr;
        if (alert) {
            // Not modal: only being on screen refuses the hide.
            auto *view = new TVCAlertView(nullptr, TVCAlertView::Information, QStringLiteral("alert"),
                                          QStringLiteral("on screen"), QString(), QDialogButtonBox::Ok);
            view->setWindowModality(Qt::NonModal);
            view->show();
            blocker = view;
        } else {
            // Never shown: its modality alone has to refuse the hide.
            auto *modal = new QDialog(nullptr);
            modal->setWindowModality(Qt::ApplicationModal);
            blocker = modal;
        }
        stage.main->ToggleShowHide();
        // Waiting out the timer makes sure the hide was refused and not merely late.
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());
        delete blocker;
        // The same request now succeeds, which shows that the blocker was the only obstacle and
        // that the refused toggle did not turn the next one into a show.
        stage.main->ToggleShowHide();
        QVERIFY(settled());
        QVERIFY(stage.frame->isHidden());
        showFrame();
    }

    void dialogComesBackWhereItWas()
    {
        showFrame();
        auto *dialog = new QDialog(nullptr);
        dialog->resize(200, 100);
        dialog->show();
        QVERIFY(tvc::test::waitForWindowExposed(dialog));
        // Moved only after it is on screen, since a window manager may choose a place of its own
        // when a window first appears.
        dialog->move(123, 77);
        QTRY_COMPARE(dialog->pos(), QPoint(123, 77));

        stage.main->ToggleShowHide();
        QVERIFY(settled());
        QVERIFY(stage.frame->isHidden() && dialog->isHidden());
        QVERIFY(!dialog->property("unifiedShowOrHide").toBool());
        // Moved while hidden, so that its return to (123, 77) proves a remembered position was
        // applied and not simply the last one kept.
        dialog->move(400, 300);

        stage.main->ToggleShowHide();
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible() && dialog->isVisible());
        QTRY_COMPARE(dialog->pos(), QPoint(123, 77));
        delete dialog;
    }

    void closedDialogIsSkippedOnShowing()
    {
        showFrame();
        auto *dialog = new QDialog(nullptr);
        dialog->show();
        stage.main->ToggleShowHide();
        QVERIFY(settled());
        // Deleted while the studio is hidden: the next show must pass over a dialog that no longer
        // exists.
        delete dialog;
        stage.main->ToggleShowHide();
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());
    }

    void quickHideAndShowEndsShown()
    {
        showFrame();
        // No events run between the two calls, so the show arrives before the hide's timer can
        // fire, and the last request has to win.
        stage.main->SetShowing(false);
        stage.main->SetShowing(true);
        QVERIFY(stage.main->showHideTimer().isActive());
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());

        stage.main->SetShowing(false);
        QVERIFY(settled());
        QVERIFY(stage.frame->isHidden());

        // Shown by other means (a second instance wakes the frame), then asked to show while
        // the hide is still pending: the show is the last request and stays.
        showFrame();
        stage.main->SetShowing(false);
        QVERIFY(stage.main->showHideTimer().isActive());
        // Bypasses SetShowing(), so the following request finds a frame that is already visible
        // and must still prevail over the pending hide.
        stage.frame->show();
        stage.main->SetShowing(true);
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible());
        showFrame();
    }

    void secondInstanceShowsTheStudioWithItsDialogs()
    {
        showFrame();
        auto *dialog = new QDialog(nullptr);
        dialog->show();
        stage.main->ToggleShowHide();
        // Not preceded by settled(): both windows must be hidden as soon as the toggle returns,
        // and the wake-up follows at once.
        QVERIFY(stage.frame->isHidden() && dialog->isHidden());
        // The started flag is raised only around the wake-up, so later cases do not inherit it.
        static_cast<TVCApp *>(qApp)->SetStarted(true);
        stage.main->singletonWakeup();
        static_cast<TVCApp *>(qApp)->SetStarted(false);
        QVERIFY(settled());
        QVERIFY(stage.frame->isVisible() && dialog->isVisible());
        delete dialog;
    }

    void alwaysOnTopToggles()
    {
        showFrame();
        QAction *entry = stage.main->form()->actionAlwaysOnTop;
        const bool before = IsAlwaysOnTop(stage.frame, "MainFrame");
        // Two toggles end where they began: from false, the expected values are true, then false.
        for (bool expected : {!before, before}) {
            stage.main->ToggleAlwaysOnTop();
            QCOMPARE(IsAlwaysOnTop(stage.frame, "MainFrame"), expected);
            QCOMPARE(entry->isChecked(), expected);
            // In Qt, changing a window's flags can hide it until it is shown again, so visibility
            // is checked after each toggle.
            QVERIFY(stage.frame->isVisible());
        }
    }

    void clickRestoresAMinimisedFrame()
    {
        showFrame();
        // Adds the minimised bit and keeps the other state bits, such as maximised.
        stage.frame->setWindowState(stage.frame->windowState() | Qt::WindowMinimized);
        QVERIFY(stage.frame->isMinimized());
        stage.main->IconActivated(QSystemTrayIcon::Trigger);
        // Qt counts a minimised window as visible, so isVisible() alone would not prove the
        // restore.
        QVERIFY(!stage.frame->isMinimized());
        QVERIFY(stage.frame->isVisible());
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in a .cpp file.
TVC_TEST_MAIN_STUDIO(tst_tray)
#include "tst_tray.moc"
