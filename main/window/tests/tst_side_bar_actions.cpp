// The side bar's buttons in a real main frame over libobs: ids that name no feature, the steps
// of each button, the feature windows reopened from global.ini, the draw pen's preview lock, the
// region capture source and a timer source's menu.
#include "ItemsTestStage.h"
#include "ObsTestSource.h"
#include "LogCapture.h"
#include "TVCBasicPreview.h"
#include "TVCBasicProperties.h"
#include "TVCDrawPenView.h"
#include "TVCLivingMsgView.h"
#include "TVCPreviewTitle.h"
#include "TVCUSBWiFiHelpView.h"
#include "CustomHelpMenuItem.h"
#include "TVCSideBar.h"
#include "TestWindowWait.h"
#include <QListWidget>
#include <QTimer>
#include "frontkit-sidebar.h"
#include "obs-ext.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMenu>
#include <QtTest>

#include <util/config-file.h>

#include <cstring>
#include <string>

namespace {

// Drives the side bar of a real main frame and checks what its buttons, menus and feature windows
// do. One stage object, started once over libobs, serves the whole class, so whatever a test
// function leaves on, locked or configured is what the next one starts from. Buttons are mostly
// pressed by calling the main window's handlers directly; the outcome is read back from captured
// log steps, widget state and the settings of the sources that were created. The timer menu talks
// to a fake source whose answers and received commands sit in g_timer.
config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

// Keeps the user-step records alone, as "module | controls" in the order they were logged, so that
// ordinary log lines cannot disturb an exact comparison of the list.
QStringList steps(const tvc::test::LogCapture &log)
{
    QStringList texts;
    for (const auto &record : log.records())
        if (record.type == "uiStep")
            texts << QString::fromStdString(record.module + " | " + record.controls);
    return texts;
}

// A timer source that answers the menu's queries from its settings and records the commands.
struct TimerState {
    bool timer = false;
    bool stopwatch = true;
    // Off by default, so the start entry of the menu comes out disabled while the cancel entry is
    // enabled.
    bool startEnabled = false;
    QStringList commands;
};
// Global because the callbacks handed to libobs are plain functions without captures; every timer
// source created here therefore shares this one state.
TimerState g_timer;

// The query and the answer travel in the same obs_data: the caller sets "method", and the reply is
// written next to it. A method other than these two leaves the data as it came.
void answerTimer(void *, calldata_t *cd)
{
    // A borrowed pointer that still belongs to the caller, so it is not released here.
    auto *data = static_cast<obs_data_t *>(calldata_ptr(cd, "data"));
    const char *method = obs_data_get_string(data, "method");
    if (strcmp(method, "get_timer_type") == 0) {
        obs_data_set_bool(data, "is_timer", g_timer.timer);
        obs_data_set_bool(data, "is_stopwatch", g_timer.stopwatch);
    } else if (strcmp(method, "get_timer_state") == 0) {
        obs_data_set_string(data, "start_text", "Go");
        obs_data_set_string(data, "cancel_text", "Reset");
        obs_data_set_bool(data, "start_state", g_timer.startEnabled);
        obs_data_set_bool(data, "cancel_state", true);
        obs_data_set_bool(data, "start_highlight", false);
        obs_data_set_bool(data, "cancel_highlight", true);
    }
}

void registerTimerSource()
{
    // A local is enough, since libobs copies the struct when the type is registered. Callbacks
    // that are not set stay null through the zero initialisation.
    obs_source_info info = {};
    info.id = "talvo_timer_source";
    info.type = OBS_SOURCE_TYPE_INPUT;
    info.get_name = [](void *) { return "Timer"; };
    info.create = [](obs_data_t *, obs_source_t *source) -> void * {
        // The procedures are added per source, during creation, so they can be called as soon as
        // obs_source_create returns.
        proc_handler_t *procs = obs_source_get_proc_handler(source);
        proc_handler_add(procs, "void get_private_data(ptr data)", answerTimer, nullptr);
        static const char *names[] = {"start_clicked", "cancel_clicked"};
        for (const char *name : names) {
            const std::string decl = std::string("void ") + name + "(ptr data)";
            // A capturing lambda would not convert to the C function pointer, so the command's
            // name travels as the callback's param. The const_cast only fits it to void *, and the
            // callback does no more than read it.
            proc_handler_add(procs, decl.c_str(), [](void *param, calldata_t *) {
                g_timer.commands << QString::fromLatin1(static_cast<const char *>(param));
            }, const_cast<char *>(name));
        }
        // libobs takes a null result of create for a failure. The source pointer stands in as
        // instance data, so nothing is allocated and destroy has nothing to free.
        return source;
    };
    info.destroy = [](void *) {};
    obs_register_source(&info);
}

} // namespace

// ---- the main window as start-up sets it, for the side bar's queries
class TVCAppTestAccess {
public:
    // Stores a plain pointer without taking ownership, so a test that sets it has to put null back
    // before the stage takes the window down.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

// Qt Test runs the private slots in the order they are declared, with each _data function
// supplying the rows of the function it is named after.
class tst_side_bar_actions : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    TVCBasicPreview *preview() const { return stage.main->form()->preview; }
    TVCDrawPenView *drawPen() const { return stage.main->drawPenBar(); }
    // The side bar's mark of the draw-pen feature.
    bool drawPenShown() const
    {
        // Reads the button's dynamic property and not the view's visibility, so the bar's mark is
        // checked on its own. A missing button or an unset property counts as not shown.
        const QAbstractButton *button = stage.frame->sideBar()->sidebarButton(WindowConfigEnum::DrawPenConfig);
        return button && button->property("showMode").toBool();
    }

private slots:
    void initTestCase()
    {
        // Everything below uses stage.main or stage.frame, so the stage has to start first. A
        // failed check in this function keeps the test functions from running at all.
        QVERIFY(stage.start(1280, 720));
        stage.main->CreatePreviewBars();
        tvc::test::registerTestSource("talvo_region_source");
        registerTimerSource();
        // The tests ask widgets for isVisible(), which stays false for a child as long as its
        // window is hidden.
        stage.frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
        stage.newScene("Side bar");
    }
    void cleanupTestCase() { stage.stop(); }

    void idsWithoutAFeatureDoNothing()
    {
        tvc::test::LogCapture log;
        // 0 and -1 lie below the smallest id in the table of buttons, 1, and 11 lies just above
        // the largest, 10.
        for (int id : {0, 11, -1})
            stage.main->OnSideBarButtonClicked(id);
        QCOMPARE(steps(log), QStringList());
    }

    void buttonsLogTheirSteps_data()
    {
        // The ids are WindowConfigEnum values written as plain numbers. The step texts are
        // compared letter for letter, including their uneven capitals.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("step");
        QTest::newRow("beauty") << 1 << "TVCMainView SideBar Beauty Button";
        QTest::newRow("stickers") << 2 << "TVCMainView SideBar Stickers Button";
        QTest::newRow("music") << 3 << "TVCMainView SideBar Music Playlist Button";
        QTest::newRow("virtual background") << 7 << "TVCMainView sidebar virtualbackground button";
        QTest::newRow("reaction stickers") << 8 << "TVCMainView sidebar talvo sticker button";
        QTest::newRow("draw pen") << 10 << "TVCMainView sidebar Drawpen button";
    }

    void buttonsLogTheirSteps()
    {
        QFETCH(int, id);
        QFETCH(QString, step);
        tvc::test::LogCapture log;
        stage.main->OnSideBarButtonClicked(id);
        // Looks for the button's step among the others instead of comparing the whole list, since
        // handling a click may log further steps.
        QVERIFY2(steps(log).contains(QStringLiteral("main/main-frame | ") + step), qPrintable(steps(log).join('\n')));
        // The draw pen is a toggle that locks the preview while it is on. The second click
        // switches it off again, because drawPenLocksThePreview expects its own first click to
        // switch it on.
        if (id == WindowConfigEnum::DrawPenConfig)
            stage.main->OnSideBarButtonClicked(id);
    }

    void featureWindowsReopenFromTheirShowMode()
    {
        // Only the loaded configuration changes here, and InitSideBarWindowVisible picks the
        // values up from there.
        config_set_bool(global(), "LivingMsgView", "showMode", true);
        config_set_bool(global(), "WifiHelperConfig", "showMode", true);
        stage.main->InitSideBarWindowVisible();
        QVERIFY(stage.frame->livingMsgView()->isVisible());
        QVERIFY(stage.frame->wifiHelpView()->isVisible());

        // The same call must also hide windows that are already open. This half leaves both closed
        // for the tests that follow.
        config_set_bool(global(), "LivingMsgView", "showMode", false);
        config_set_bool(global(), "WifiHelperConfig", "showMode", false);
        stage.main->InitSideBarWindowVisible();
        QVERIFY(!stage.frame->livingMsgView()->isVisible());
        QVERIFY(!stage.frame->wifiHelpView()->isVisible());
    }

    void drawPenLocksThePreview_data()
    {
        QTest::addColumn<bool>("userLocked");
        // Both rows are needed: leaving the mode must bring back the user's own choice, and one
        // row alone would also pass if the lock were simply cleared or simply kept.
        QTest::newRow("user unlocked") << false;
        QTest::newRow("user locked") << true;
    }

    void drawPenLocksThePreview()
    {
        QFETCH(bool, userLocked);
        QVERIFY(drawPen());
        // Two separate values: the lock in force, and the user's choice that it returns to. Both
        // are set so that nothing carries over from the row before.
        preview()->SetLocked(userLocked);
        preview()->SetUserLocked(userLocked);
        tvc::test::LogCapture log;

        stage.main->OnDrawPenClicked();
        QVERIFY(drawPen()->isVisible());
        QVERIFY(drawPenShown());
        // Holds in both rows. With userLocked false the lock goes false, true, false over the two
        // clicks; with userLocked true it stays true throughout.
        QVERIFY(preview()->Locked());
        QVERIFY(stage.main->form()->actionLockPreview->isChecked());

        stage.main->OnDrawPenClicked();
        QVERIFY(drawPen()->isHidden());
        QVERIFY(!drawPenShown());
        QCOMPARE(preview()->Locked(), userLocked);
        QCOMPARE(stage.main->form()->actionLockPreview->isChecked(), userLocked);
        // The capture began after the lock was set up, so the two clicks must account for every
        // step in it.
        QCOMPARE(steps(log), (QStringList{"main/drawpen | Drawpen mode switched to on",
                                          "main/drawpen | Drawpen mode switched to off"}));
    }

    void emptyRegionAddsNothing()
    {
        const int before = tvc::test::ItemsTestStage::itemCount(stage.scene);
        stage.main->AddSelectRegionSource("talvo_region_source", QRect());
        // The second rectangle has a position and a height of 40 but a width of 0, so it is empty
        // without being a default QRect.
        stage.main->AddSelectRegionSource("talvo_region_source", QRect(10, 10, 0, 40));
        QCOMPARE(tvc::test::ItemsTestStage::itemCount(stage.scene), before);
        QVERIFY(!stage.main->propertiesWindow);
    }

    void regionBecomesASourceWithItsRectangle()
    {
        const int before = tvc::test::ItemsTestStage::itemCount(stage.scene);
        // The selector is not offered while a properties window is open: each one is closed first.
        for (const QRect &rect : {QRect(10, 20, 300, 200), QRect(0, 0, 50, 60)}) {
            stage.main->AddSelectRegionSource("talvo_region_source", rect);
            // A QPointer turns null when the window is deleted, which is how the end of each round
            // is noticed below.
            QPointer<QWidget> window = stage.main->propertiesWindow.data();
            QVERIFY(window && window->isVisible());
            auto *buttons = window->findChild<QDialogButtonBox *>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok));
            buttons->button(QDialogButtonBox::Ok)->click();
            // The deletion may come only with a later turn of the event loop, so this waits. The
            // next rectangle must not be offered before the window is gone.
            QTRY_VERIFY(window.isNull());
        }
        QCOMPARE(tvc::test::ItemsTestStage::itemCount(stage.scene), before + 2);

        // Found by its numbered name, which relies on no other region source having been added
        // before these two: the empty regions created none, and the cancelled one comes later.
        OBSSourceAutoRelease second = obs_get_source_by_name("test source 2");
        QVERIFY(second);
        OBSDataAutoRelease settings = obs_source_get_settings(second);
        OBSDataAutoRelease region = obs_data_get_obj(settings, "region_select");
        // 0, 50 and 60 belong to the second rectangle; the first one, at 10, 20 and 300 by 200,
        // would give other values.
        QCOMPARE(obs_data_get_int(region, "left"), 0);
        QCOMPARE(obs_data_get_int(region, "width"), 50);
        QCOMPARE(obs_data_get_int(region, "height"), 60);
    }

    // The properties window starts from the region: leaving it with Cancel keeps the region.
    void cancelledPropertiesKeepTheRegion()
    {
        stage.main->AddSelectRegionSource("talvo_region_source", QRect(5, 6, 70, 80));
        QPointer<TVCBasicProperties> window = qobject_cast<TVCBasicProperties *>(stage.main->propertiesWindow.data());
        QVERIFY(window && window->isVisible());
        // Taken before the click, while the window still exists. The strong reference keeps the
        // source and its settings readable after the window is gone.
        OBSSource source = window->GetSource();
        auto *buttons = window->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        buttons->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(window.isNull());
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        OBSDataAutoRelease region = obs_data_get_obj(settings, "region_select");
        QVERIFY(region);
        QCOMPARE(obs_data_get_int(region, "left"), 5);
        QCOMPARE(obs_data_get_int(region, "height"), 80);
    }

    void timerMenuFollowsTheSource_data()
    {
        QTest::addColumn<bool>("timer");
        QTest::addColumn<bool>("stopwatch");
        QTest::addColumn<QString>("title");
        // An empty title stands for a source that is neither kind and must add nothing to the
        // menu.
        QTest::newRow("neither") << false << false << QString();
        QTest::newRow("stopwatch") << false << true << "Basic.MainMenu.Edit.Stopwatch";
        QTest::newRow("timer") << true << false << "Basic.MainMenu.Edit.Timer";
    }

    void timerMenuFollowsTheSource()
    {
        QFETCH(bool, timer);
        QFETCH(bool, stopwatch);
        QFETCH(QString, title);
        // Clears the commands recorded by the previous row as well as the flags.
        g_timer = TimerState();
        g_timer.timer = timer;
        g_timer.stopwatch = stopwatch;
        OBSSourceAutoRelease source = obs_source_create("talvo_timer_source", "timer", nullptr, nullptr);
        QMenu menu;
        stage.main->CreateTimerSourceMenu(&menu, source);
        if (title.isEmpty()) {
            QVERIFY(menu.isEmpty());
            return;
        }
        QCOMPARE(menu.actions().size(), 1);
        QMenu *sub = menu.actions().first()->menu();
        QVERIFY(sub);
        // The row holds a translation key, so the expected title goes through the same lookup as
        // the window's texts and the test does not depend on the language.
        QCOMPARE(sub->title(), stage.main->tr(title.toUtf8().constData()));
        const QList<QAction *> entries = sub->actions();
        QCOMPARE(entries.size(), 2);
        // The start entry stays, greyed out, with the source's text.
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Go"));
        QVERIFY(!entries.at(0)->isEnabled());
        // start_highlight is false and cancel_highlight is true in the source's answer; a
        // highlight shows as the check mark of its entry.
        QVERIFY(entries.at(0)->isCheckable() && !entries.at(0)->isChecked());
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Reset"));
        QVERIFY(entries.at(1)->isEnabled() && entries.at(1)->isChecked());
        entries.at(1)->trigger();
        // There is no wait after trigger(), so the command must reach the source within the call,
        // and it must be the only one.
        QCOMPARE(g_timer.commands, QStringList{"cancel_clicked"});
    }

    // ---- the help menu's check-update row shows its badge exactly for an offered update
    void helpMenuBadgeFollowsTheUpdateResult_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("badge");
        // Of the three results only 1 stands for an offered update; 2 and 0 must both leave the
        // badge hidden.
        QTest::newRow("update") << 1 << true;
        QTest::newRow("up to date") << 2 << false;
        QTest::newRow("undecided") << 0 << false;
    }

    void helpMenuBadgeFollowsTheUpdateResult()
    {
        QFETCH(int, result);
        QFETCH(bool, badge);
        TVCAppTestAccess::setMainWindow(stage.main);
        stage.main->m_checkUpdateResult = result;
        QMenu *menu = stage.frame->sideBar()->helpMenu();
        QVERIFY(menu);
        bool shown = false;
        // Starts as the opposite of the expected value, so the final comparison cannot pass unless
        // the row was really inspected.
        bool seen = !badge;
        QMetaObject::Connection watch = connect(menu, &QMenu::aboutToShow, menu, [&] {
            // aboutToShow comes before the menu is on screen. The zero timer puts the inspection
            // off until the menu's event loop runs, and hide() ends that loop so that click() can
            // return.
            QTimer::singleShot(0, menu, [&] {
                auto *list = menu->findChild<QListWidget *>("helpListWidget");
                // The check-update row is the fourth of the list, index 3; a change in the order
                // of the help entries has to be followed here.
                auto *row = qobject_cast<CustomHelpMenuItem *>(list->itemWidget(list->item(3)));
                shown = true;
                seen = row && !row->tipLabel()->isHidden();
                menu->hide();
            });
        });
        stage.frame->sideBar()->button("help")->click();
        // The menu outlives this function, while the lambda refers to locals on its stack, so the
        // connection must not stay.
        disconnect(watch);
        QVERIFY(shown);
        // Reset ahead of the last comparison, because a failing QCOMPARE returns from the function
        // at once.
        stage.main->m_checkUpdateResult = 0;
        TVCAppTestAccess::setMainWindow(nullptr);
        QCOMPARE(seen, badge);
    }
};

TVC_TEST_MAIN_STUDIO(tst_side_bar_actions)
#include "tst_side_bar_actions.moc"
