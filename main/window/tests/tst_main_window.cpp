// The main window object inside a main frame, over a real libobs video on the X display: its
// form, the preview's placement of the program image, the Alt-key menus, the timers' log lines,
// the queued alerts, the style sheet of the profile and the encoder check.
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicMetaTypes.h"
#include "TVCBasicForm.h"
#include "TVCBasicPreview.h"
#include "TVCChannelDataAPI.h"
#include "TVCDock.h"
#include "TVCDrawPenView.h"
#include "TVCMediaController.h"
#include "TVCMainView.h"
#include "TVCNoticeView.h"
#include "TVCPlatformApi.h"
#include "TVCPopupMenu.h"
#include "TestWindowWait.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <obs.hpp>
#include <util/config-file.h>

#include <memory>

namespace {

// A fixed path names the one stock module these tests load. The rows of hevcEncoderCheck that use
// "obs_x264" need that encoder type registered.
const char *kX264Module = "/usr/lib/x86_64-linux-gnu/obs-plugins/obs-x264.so";
const char *kX264Data = "/usr/share/obs/obs-plugins/obs-x264";

// Scans every top-level widget of the process, hidden ones included, so an alert that was closed
// still counts until its object is deleted. Qt gives the list no defined order, so callers must
// not read a queue order from it.
QList<TVCAlertView *> queuedAlerts()
{
    QList<TVCAlertView *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<TVCAlertView *>(widget); alert && alert->objectName() == "queuedAlert")
            alerts.append(alert);
    return alerts;
}

// An encoder type that only names its codec.
void registerHevcEncoder()
{
    // Zeroed first, so the optional callbacks stay null. libobs refuses an encoder type without an
    // id, a name, create, destroy and encode callbacks, which is why stubs are given. The strings
    // are literals because libobs keeps using them after this function returns.
    obs_encoder_info info = {};
    info.id = "tvc_test_hevc";
    info.type = OBS_ENCODER_VIDEO;
    info.codec = "hevc";
    info.get_name = [](void *) { return "Test HEVC"; };
    info.create = [](obs_data_t *, obs_encoder_t *) -> void * { return nullptr; };
    info.destroy = [](void *) {};
    info.encode = [](void *, encoder_frame *, encoder_packet *, bool *) { return false; };
    obs_register_encoder(&info);
}

} // namespace

// The slots share one frame, window and menu, built once in initTestCase, and Qt Test runs them in
// the order of their declaration. A slot that changes the shared window, the application's style
// sheet or the global config puts it back at its end, since later slots start from that state.
// Slots that need a fresh window build their own TVCBasic.
class TestMainWindow : public QObject {
    Q_OBJECT

    TVCMainView *frame = nullptr;
    // Never deleted by name: it is built as a child of the frame and then placed in the frame's
    // content, so it goes when cleanupTestCase deletes the frame.
    TVCBasic *main = nullptr;
    TVCPopupMenu *menu = nullptr;

    TVCBasicForm *ui() const { return main->form(); }

    // The timer is recognised by its interval alone, 60 * 60 * 1000 ms = one hour. A stopped timer
    // keeps its interval, so it is found in either state. The first match wins, so a second hourly
    // timer below the window would make the result ambiguous. Null means there is none, and
    // callers check for that.
    QTimer *findNoticeTimer() const
    {
        for (QTimer *timer : main->findChildren<QTimer *>())
            if (timer->interval() == 3600000)
                return timer;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        // An unchecked cast: the test program's application object has to be a TVCApp.
        auto *app = static_cast<TVCApp *>(qApp);
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(app->InitGlobalConfig());
        // Names the basic/profiles/Untitled folder made above.
        config_set_string(app->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        // The order from here on matters: libobs has to be started before its video can be set,
        // and both modules and encoder types register with the running core.
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(1280, 720), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        // Opening only loads the library. The module registers its encoders when obs_init_module
        // runs its load function, so both calls are needed.
        QCOMPARE(obs_open_module(&module, kX264Module, kX264Data), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        registerHevcEncoder();

        // As the application builds them: the frame, the window in its content, the main menu.
        frame = new TVCMainView(nullptr, TVCDpiHelper());
        main = new TVCBasic(frame, TVCDpiHelper());
        main->menuBar()->hide();
        auto *layout = new QHBoxLayout(frame->content());
        layout->setContentsMargins(5, 0, 5, 5);
        layout->addWidget(main, 1);
        menu = new TVCPopupMenu(frame, TVCDpiHelper());
        main->setMainMenu(menu);
        main->initMainMenu();
        main->CreatePreviewBars();
        frame->show();
        // Later slots rely on a window that is really on screen: isVisible() is true only when
        // every ancestor is shown, and the preview's display needs a native window.
        QVERIFY(tvc::test::waitForWindowExposed(frame));
    }

    // The windows go before libobs does, because the preview holds a libobs display. The menu is a
    // child of the frame, and deleting it first takes it out of the frame's children, so it is not
    // deleted twice. Both pointers start as null, so this also holds when initTestCase stopped
    // early.
    void cleanupTestCase()
    {
        delete menu;
        delete frame;
        tvc::test::shutdownObs();
    }

    void formHasItsObjects_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"preview", "previewDisabledWidget", "enablePreviewButton", "previewTitle", "centralwidget", "scenesDock",
              "sourcesDock", "mixerDock", "scenesFrame", "sources", "hMixerScrollArea", "menuFile", "viewMenu",
              "menuEdit", "sceneCollectionMenu", "profileMenu", "menuTools", "menuHelp", "menuMultiview",
              "action_Settings", "actionFullscreenInterface", "actionRemoveSource", "actionRemoveScene",
              "actionAlwaysOnTop", "lockUI", "toggleListboxToolbars", "toggleStatusBar"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    // The search goes through all levels below the window, so a row passes wherever the object
    // sits in the tree. The name is printed on failure.
    void formHasItsObjects()
    {
        QFETCH(QString, name);
        QVERIFY2(main->findChild<QObject *>(name), qPrintable(name));
    }

    void formShape()
    {
        QCOMPARE(main->objectName(), QStringLiteral("TVCBasic"));
        for (TVCDock *dock : {ui()->scenesDock, ui()->sourcesDock, ui()->mixerDock})
            QVERIFY(dock->isVisible());
        QVERIFY(!ui()->previewDisabledWidget->isVisible());
        // The layout has to belong to the widget inside the scroll area, as only that widget's
        // content scrolls.
        QVERIFY(ui()->hVolControlLayout->parentWidget() == ui()->hMixerScrollArea->widget());
        // The media bar and the hidden draw-pen bar under the preview, the media bar first.
        QLayout *central = ui()->centralwidget->layout();
        QVERIFY(central->indexOf(main->mediaBar()) >= 0);
        QVERIFY(central->indexOf(main->mediaBar()) < central->indexOf(main->drawPenBar()));
        QVERIFY(!main->drawPenBar()->isVisible());
        // Counting starts at propertyOffset(), which leaves out inherited properties such as
        // QWidget's windowIcon. Adding or removing an icon property of the window changes the
        // number expected below.
        int icons = 0;
        for (int i = main->metaObject()->propertyOffset(); i < main->metaObject()->propertyCount(); ++i)
            icons += main->metaObject()->property(i).type() == QVariant::Icon;
        // The reaction stickers' icon has accessors but no property.
        QCOMPARE(icons, 25);
        // QIcon has no equality operator, so cache keys are compared. Copies of an icon share
        // their data and keep the key, which shows that the getter returns the icon that was set.
        QIcon icon(QPixmap(4, 4));
        QVERIFY(main->setProperty("cameraIcon", icon));
        QCOMPARE(main->property("cameraIcon").value<QIcon>().cacheKey(), icon.cacheKey());
        // The source list wears its sheet (the rows' height) while the window lives.
        QWidget *sources = main->findChild<QWidget *>(QStringLiteral("sources"));
        QTRY_VERIFY(sources->styleSheet().contains(QLatin1String("SourceTree::item")));
    }

    // The preview display exists over a real native window, at the widget's size.
    void previewDisplayCreated()
    {
        QTRY_VERIFY(ui()->preview->GetDisplay() != nullptr);
        uint32_t cx = 0;
        uint32_t cy = 0;
        // This first reading is not checked. The comparison below repeats the call through its
        // comma expression, because QTRY_COMPARE evaluates the whole expression at each poll and
        // would otherwise compare stale numbers.
        obs_display_size(ui()->preview->GetDisplay(), &cx, &cy);
        // The display takes a new size at its next frame.
        QTRY_COMPARE((obs_display_size(ui()->preview->GetDisplay(), &cx, &cy), QSize(int(cx), int(cy))),
                     ui()->preview->GetPixelSize());
        // Its resize signal recomputes the placement for the base size.
        QTRY_VERIFY(main->previewScaleValue() > 0.0f);
    }

    // In the first row, 1050x450 leaves an area of 1000x400. Height limits the image, so the scale
    // is 400 / 720 and the width is 1280 * 0.5556 = 711. Each half is rounded down before
    // subtracting: x = 500 - 355 + 25 = 170, while y is the bare edge, 25.
    void resizePreview_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<int>("level");
        QTest::addColumn<QPointF>("scroll");
        QTest::addColumn<QSize>("previewSize");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QPoint>("expectedPos");
        QTest::addColumn<float>("expectedScale");

        // Fitted: the area is the preview less 25 on each side.
        QTest::newRow("wider area: height fits") << false << 0 << QPointF() << QSize(1050, 450) << QSize(1280, 720)
                                                  << QPoint(170, 25) << 400.0f / 720.0f;
        // The area is 400x1000, so width limits: 400 / 1280 = 0.3125 gives a height of 225, and y
        // = 500 - 112 + 25 = 413.
        QTest::newRow("narrower area: width fits") << false << 0 << QPointF() << QSize(450, 1050)
                                                    << QSize(1280, 720) << QPoint(25, 413) << 400.0f / 1280.0f;
        // 150 less 50 leaves exactly the 100x100 canvas, so nothing is scaled or centred and only
        // the edge remains.
        QTest::newRow("same aspect: the edge alone") << false << 0 << QPointF() << QSize(150, 150) << QSize(100, 100)
                                                     << QPoint(25, 25) << 1.0f;
        // Fixed zoom: centred at the zoom, moved by the scroll offset.
        QTest::newRow("fixed, zoom 1") << true << 0 << QPointF() << QSize(1050, 450) << QSize(640, 360)
                                       << QPoint(205, 45) << 1.0f;
        // The expected zoom is 1.125 * 1.125 = 1.265625, which makes the image 810x455.
        // Horizontally 525 - 405 = 120, plus the scroll of 10, is 130. Vertically 225 - 227 = -2,
        // plus the scroll of -20, is -22: an image taller than the preview may start above it.
        QTest::newRow("fixed, zoom level 2, scrolled") << true << 2 << QPointF(10, -20) << QSize(1050, 450)
                                                       << QSize(640, 360) << QPoint(130, -22) << 1.265625f;
    }

    void resizePreview()
    {
        QFETCH(bool, fixed);
        QFETCH(int, level);
        QFETCH(QPointF, scroll);
        QFETCH(QSize, previewSize);
        QFETCH(QSize, canvas);
        QFETCH(QPoint, expectedPos);
        QFETCH(float, expectedScale);

        // A window that is not shown keeps the preview at the size given here.
        TVCBasic window;
        TVCBasicPreview *preview = window.form()->preview;
        preview->resize(previewSize);
        // Scaling mode, level and scroll offset are set before ResizePreview is called, since the
        // placement is computed in that call from the values then in force.
        preview->SetFixedScaling(fixed);
        preview->SetScalingLevel(level);
        preview->SetScrollingOffset(float(scroll.x()), float(scroll.y()));
        window.ResizePreview(uint32_t(canvas.width()), uint32_t(canvas.height()));
        QCOMPARE(QPoint(window.previewPosX(), window.previewPosY()), expectedPos);
        QVERIFY2(qFuzzyCompare(window.previewScaleValue(), expectedScale),
                 qPrintable(QString::number(double(window.previewScaleValue()))));

        // A view over the program image of a screen of that size sits where the image is.
        QLabel screen;
        QLabel view;
        screen.resize(previewSize);
        // Starts false, so a true value afterwards can only come from the call. The check is
        // limited to rows whose canvas equals the 1280x720 video set in initTestCase. For the
        // first row the view's width is int(1280 * 0.5556) = 711, for the second 400.
        bool handled = false;
        if (canvas == QSize(1280, 720)) {
            window.OnPreviewAdjustResizeView(&screen, &view, handled);
            QVERIFY(handled);
            QCOMPARE(view.geometry().topLeft(), expectedPos);
            QCOMPARE(view.width(), int(1280 * expectedScale));
        }
    }

    // Each Alt key opens the main menu with its submenu open and the submenu's first entry active.
    void altKeyOpensItsMenu_data()
    {
        // The key travels as an int and is cast back to Qt::Key in the test.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menuName");
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "sceneCollectionMenu";
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "menuFile";
        QTest::newRow("Alt+V") << int(Qt::Key_V) << "viewMenu";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "menuEdit";
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "profileMenu";
        QTest::newRow("Alt+T") << int(Qt::Key_T) << "menuTools";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "menuHelp";
    }

    void altKeyOpensItsMenu()
    {
        QFETCH(int, key);
        QFETCH(QString, menuName);
        auto *target = main->findChild<TVCMenu *>(menuName);
        QVERIFY(target);
        // The frame is made active before the key is sent, so the result does not depend on which
        // window an earlier slot left active.
        QApplication::setActiveWindow(frame);
        QTest::keyClick(frame, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        // The menu on screen is not the form's TVCMenu but a TVCPopupMenu, reached through the
        // user data attached to the form menu's action. Both must hold the same QAction objects,
        // as the current entry is compared by pointer with the form menu's first action.
        ActionUserdata *userdata = TVCPopupMenu::actionUserdata(target->menuAction());
        QVERIFY(userdata);
        auto *submenu = qobject_cast<TVCPopupMenu *>(userdata->submenu);
        QVERIFY(submenu);
        QTRY_VERIFY(submenu->isVisible());
        QTRY_COMPARE(submenu->currentAction(), target->actions().first());
        // Popups are closed and waited for, so the next row cannot pass on a menu left open by
        // this one.
        TVCPopupMenu::hideAllShown();
        QTRY_VERIFY(!menu->isVisible());
    }

    // The preview's bottom margin leaves room for the bar under it.
    void previewMarginFollowsTheBars()
    {
        QLayout *central = ui()->centralwidget->layout();
        // 20 and 5 at 100 %, scaled with the window's display.
        main->mediaBar()->show();
        QTRY_COMPARE(central->contentsMargins().bottom(), TVCDpiHelper::calculate(main, 5));
        // The media bar is still shown here, so a margin of 0 means the draw-pen bar decides when
        // both are visible. Hiding it brings back the media bar's 5.
        main->drawPenBar()->show();
        QTRY_COMPARE(central->contentsMargins().bottom(), 0);
        main->drawPenBar()->hide();
        QTRY_COMPARE(central->contentsMargins().bottom(), TVCDpiHelper::calculate(main, 5));
        // With neither bar shown the wide margin returns, and both bars are left hidden for the
        // slots that follow.
        main->mediaBar()->hide();
        QTRY_COMPARE(central->contentsMargins().bottom(), TVCDpiHelper::calculate(main, 20));
    }

    // A broadcast holds the notice poll back until it has ended.
    void broadcastPausesTheNoticePoll()
    {
        // The capture has to exist before the signals are emitted, or the lines they cause are
        // missed.
        tvc::test::LogCapture log;
        QTimer *noticeTimer = findNoticeTimer();
        QVERIFY(noticeTimer && noticeTimer->isActive());
        emit TVCChannelDataAPI::getInstance()->broadcastGo();
        QTRY_VERIFY(!noticeTimer->isActive());
        QCOMPARE(log.count(QStringLiteral("stop notice timer"), "main/main-frame"), 1);
        emit TVCChannelDataAPI::getInstance()->broadCastEnded();
        QTRY_VERIFY(noticeTimer->isActive());
        QCOMPARE(log.count(QStringLiteral("restart notice timer"), "main/main-frame"), 1);
        // The restart must keep the hourly interval. findNoticeTimer depends on it too, and
        // noticePollWithoutService looks the timer up again later.
        QCOMPARE(noticeTimer->interval(), 3600000);
    }

    void settingsDisabledWhilePreparing()
    {
        QVERIFY(ui()->action_Settings->isEnabled());
        // The action is checked right after the signal without waiting, so the window has to
        // handle it within the emit. A queued connection would fail here.
        emit TVCPlatformApi::instance()->enterLivePrepareState(true);
        QVERIFY(!ui()->action_Settings->isEnabled());
        emit TVCPlatformApi::instance()->enterLivePrepareState(false);
        QVERIFY(ui()->action_Settings->isEnabled());
    }

    void profileStyleSheet_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("no stylesheet.qss") << false;
        QTest::newRow("stylesheet.qss") << true;
    }

    void profileStyleSheet()
    {
        QFETCH(bool, present);
        char path[512];
        QVERIFY(main->GetProfilePath(path, sizeof(path), "stylesheet.qss") > 0);
        const QString file = QString::fromUtf8(path);
        QDir().mkpath(QFileInfo(file).path());
        // A file left by an earlier run would make the row without a style sheet find one.
        QFile::remove(file);
        if (present) {
            // The file object lives only in this block, so its destructor writes out and closes
            // the file before the window below is built and looks for it.
            QFile qss(file);
            QVERIFY(qss.open(QIODevice::WriteOnly));
            qss.write("QWidget { color: red; }");
        }
        // A recognisable sheet set beforehand: with no profile sheet it must survive the building
        // of a window, and otherwise it must be replaced by a file reference, not by the file's
        // text.
        const QString before = QStringLiteral("QLabel#marker { color: blue; }");
        qApp->setStyleSheet(before);
        { TVCBasic window; }
        QCOMPARE(qApp->styleSheet(), present ? QStringLiteral("file:///") + file : before);
        // The sheet applies to the whole application, so it is cleared for the slots that follow.
        qApp->setStyleSheet(QString());
        QFile::remove(file);
    }

    // Each alert shows from its own call on the event loop, in queue order; none in the slot.
    void alertsShowAfterTheSlot()
    {
        main->QueueAlert(QStringLiteral("First"), QStringLiteral("one"));
        main->QueueAlert(QStringLiteral("Second"), QStringLiteral("two"));
        // A direct call runs the slot to its end before returning, with no event processed in
        // between. An alert found on the next line would therefore have been opened inside the
        // slot.
        QMetaObject::invokeMethod(main, "HandleAlertMsg", Qt::DirectConnection);
        QVERIFY(queuedAlerts().isEmpty());
        QTRY_COMPARE(queuedAlerts().size(), 2);
        QStringList titles;
        for (TVCAlertView *alert : queuedAlerts())
            titles << alert->windowTitle();
        // Compared as sets, because the list of top-level widgets has no defined order.
        QCOMPARE(QSet<QString>(titles.begin(), titles.end()), (QSet<QString>{"First", "Second"}));
        // Closing alone does not empty the list, as hidden widgets are still in it; the wait below
        // lasts until the alerts are deleted.
        for (TVCAlertView *alert : queuedAlerts())
            alert->close();
        QTRY_VERIFY(queuedAlerts().isEmpty());
        // Queued alerts were taken: the alert timer's own run shows nothing more.
        QTest::qWait(1200);
        QVERIFY(queuedAlerts().isEmpty());
    }

    void sourceCountsLoggedAfterTheLastChange()
    {
        tvc::test::LogCapture log;
        QElapsedTimer sinceLastChange;
        // The slots are called by name through the meta-object, so a changed name or argument type
        // only gives a run-time warning. In the same thread the call is immediate.
        for (const char *id : {"color_source_v3", "image_source", "color_source_v3"})
            QMetaObject::invokeMethod(main, "onSourceCreated", Q_ARG(QString, QString::fromLatin1(id)));
        QMetaObject::invokeMethod(main, "onSourceDestroyed", Q_ARG(QString, QStringLiteral("image_source")));
        // Started after the last change, so the time measured is never longer than the real delay.
        // The lower bound of 1900 ms is 2000 ms less the 5 % a coarse timer may take.
        sinceLastChange.start();
        QVERIFY(!log.contains(QStringLiteral("[SOURCE-COUNT]"), "main/source"));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("[SOURCE-COUNT]"), "main/source"), 30000);
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(sinceLastChange.elapsed() >= 1900, qPrintable(QString::number(sinceLastChange.elapsed())));
        // Four changes, one line: each change has to start the delay anew instead of logging on
        // its own.
        QCOMPARE(log.count(QStringLiteral("[SOURCE-COUNT]"), "main/source"), 1);
        // The count line has to be the first message captured for this module; another one ahead
        // of it would be parsed in its place.
        const QString line = log.messages("main/source").first();
        const QJsonObject counts =
            QJsonDocument::fromJson(line.mid(line.indexOf(QLatin1Char('{'))).toUtf8()).object();
        // Three created and one destroyed leave two colour sources. A type whose count falls to
        // zero has to disappear and not be listed as 0, so image_source is absent.
        QCOMPARE(counts, (QJsonObject{{"color_source_v3", 2}}));
        // Takes the last two away again, which empties the counts and leaves the shared window as
        // it was.
        QMetaObject::invokeMethod(main, "onSourceDestroyed", Q_ARG(QString, QStringLiteral("color_source_v3")));
        QMetaObject::invokeMethod(main, "onSourceDestroyed", Q_ARG(QString, QStringLiteral("color_source_v3")));
        QVERIFY(main->sourceTypeCounts().isEmpty());
    }

    void hevcEncoderCheck_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<bool>("accepted");
        // The profile registers "Simple" as the default mode, so a profile without one is simple.
        QTest::newRow("no mode of the user's") << QString() << QString() << true;
        QTest::newRow("simple, any encoder") << "Simple" << "no_such_encoder" << true;
        // The encoder is not registered, so no codec can be found for it. In simple mode the same
        // name passes, because the advanced encoder setting does not count there.
        QTest::newRow("advanced, unknown encoder") << "Advanced" << "no_such_encoder" << false;
        QTest::newRow("advanced in other case, H.264") << "advanced" << "obs_x264" << true;
        QTest::newRow("advanced, HEVC, no channel refuses it") << "Advanced" << "tvc_test_hevc" << true;
    }

    void hevcEncoderCheck()
    {
        QFETCH(QString, mode);
        QFETCH(QString, encoder);
        QFETCH(bool, accepted);
        // The window of this test is not started: its profile is opened here, as start-up does.
        if (!main->GetProfileConfig())
            QVERIFY(main->InitBasicConfig());
        config_t *profile = main->GetProfileConfig();
        QVERIFY(profile);
        // A null string stands for a missing value: the user's entry is removed so that reading
        // falls back to the registered default. Writing an empty string instead would hide that
        // default.
        if (mode.isNull())
            config_remove_value(profile, "Output", "Mode");
        else
            config_set_string(profile, "Output", "Mode", mode.toUtf8().constData());
        config_set_string(profile, "AdvOut", "Encoder", encoder.toUtf8().constData());
        QCOMPARE(main->CheckHevcEncoderSupport(), accepted);
    }

    // The frame's first show applies the global always-on-top choice, once.
    void firstShowAppliesAlwaysOnTop_data()
    {
        QTest::addColumn<bool>("onTop");
        QTest::newRow("on top") << true;
        QTest::newRow("not on top") << false;
    }

    void firstShowAppliesAlwaysOnTop()
    {
        QFETCH(bool, onTop);
        config_t *global = static_cast<TVCApp *>(qApp)->GlobalConfig();
        config_set_bool(global, "BasicWindow", "AlwaysOnTop", onTop);
        // The shared frame has already had its first show, so each row needs a frame of its own.
        // The window is its child and is freed with it.
        auto otherFrame = std::make_unique<TVCMainView>(nullptr, TVCDpiHelper());
        auto *window = new TVCBasic(otherFrame.get(), TVCDpiHelper());
        QAction *action = window->findChild<QAction *>(QStringLiteral("actionAlwaysOnTop"));
        // Building the window must not apply the setting yet; only the show below may.
        QVERIFY(!action->isChecked());
        otherFrame->show();
        QTRY_VERIFY(otherFrame->property("isAlwaysOnTopFirstSetted").toBool());
        QCOMPARE(action->isChecked(), onTop);
        QCOMPARE(bool(otherFrame->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        // A later show leaves the user's choice since then alone.
        action->setChecked(false);
        otherFrame->hide();
        otherFrame->show();
        // Lets work queued by the second show run, so that a late change would be seen by the
        // check below.
        QCoreApplication::processEvents();
        QVERIFY(!action->isChecked());
        config_set_bool(global, "BasicWindow", "AlwaysOnTop", false);
    }

    void fullScreenStateChecksItsAction()
    {
        // The second argument decides. The later call, with the first one true and the second
        // false, must uncheck the action.
        emit frame->maxFullScreenStateChanged(false, true);
        QVERIFY(ui()->actionFullscreenInterface->isChecked());
        emit frame->maxFullScreenStateChanged(true, false);
        QVERIFY(!ui()->actionFullscreenInterface->isChecked());
    }

    // A scene container streams as its scene's name and reads back the scene of that name.
    void sceneContainerStreamsByName()
    {
        OBSSceneAutoRelease scene = obs_scene_create("Streamed Scene");
        SignalContainer<OBSScene> container;
        // The container keeps a reference of its own beside the one held by scene, which matters
        // when the scene has to go further down.
        container.ref = scene.Get();
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The type is looked up by its registered name. Without registered stream operators
            // the save returns false.
            QVERIFY(QMetaType::save(out, QMetaType::type("SignalContainer<OBSScene>"), &container));
        }
        SignalContainer<OBSScene> back;
        {
            QDataStream in(bytes);
            QVERIFY(QMetaType::load(in, QMetaType::type("SignalContainer<OBSScene>"), &back));
        }
        QCOMPARE(back.ref.Get(), scene.Get());

        // Removing the source is not enough: a scene lives as long as references to it are held.
        // All three holders are cleared so that the name in the saved bytes no longer leads to a
        // scene.
        obs_source_remove(obs_scene_get_source(scene));
        scene = nullptr;
        container.ref = nullptr;
        back.ref = nullptr;
        QDataStream again(bytes);
        // Loading still succeeds when the scene is gone; the missing scene shows only as a null
        // reference.
        QVERIFY(QMetaType::load(again, QMetaType::type("SignalContainer<OBSScene>"), &back));
        QVERIFY(!back.ref);
    }

    // Without a configured notice service the poll logs it once and the window shows nothing.
    void noticePollWithoutService()
    {
        tvc::test::LogCapture log;
        QTimer *noticeTimer = findNoticeTimer();
        QVERIFY(noticeTimer && noticeTimer->isActive());
        // QTimer's timeout is a private signal that other classes cannot emit, so it is raised by
        // name. This runs the poll at once instead of after an hour.
        QMetaObject::invokeMethod(noticeTimer, "timeout", Qt::DirectConnection);
        QCOMPARE(log.count(QStringLiteral("start request talvo notice info."), "main/main-frame"), 1);
        QCOMPARE(log.count(QStringLiteral("notice service not configured")), 1);
        // Anything the poll queued gets its turn here, so a notice window opened late would be
        // found below.
        QCoreApplication::processEvents();
        QVERIFY(frame->findChildren<TVCNoticeView *>().isEmpty());
        QVERIFY(!log.contains(QStringLiteral("notice view instace create success")));
    }
};

// The include that follows is required: a Q_OBJECT class defined in a .cpp file needs its
// generated meta-object code in the same file.
TVC_TEST_MAIN_STUDIO(TestMainWindow)
#include "tst_main_window.moc"
