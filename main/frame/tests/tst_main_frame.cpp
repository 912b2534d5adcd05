// The main frame on the X display: its close paths and their log lines, closing once through the
// process-wide flag, the window-state keys of the global configuration, and a frame moved off
// every screen coming back when it is activated.
#include "TestEnvironment.h"
#include "file-helpers.h"

#include "LogCapture.h"
#include "TVCApp.h"
#include "TVCMainView.h"
#include "TVCSideBar.h"
#include "TVCPlatformApi.h"
#include "app-state.h"
#include "TestWindowWait.h"

#include <QJsonObject>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include <util/config-file.h>

#include <memory>

// Xlib last: its macros would clash with Qt's names.
#include "X11ServerKeyboard.h"
#include <X11/keysym.h>

namespace {

config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

int stepCount(const tvc::test::LogCapture &log, const char *controls)
{
    int count = 0;
    for (const auto &record : log.records())
        count += record.type == "uiStep" && record.controls == controls;
    return count;
}

} // namespace

class TestMainFrame : public QObject {
    Q_OBJECT

    std::unique_ptr<TVCMainView> frame;
    int closeCalls = 0;

private slots:
    void initTestCase()
    {
        for (const char *folder : {"kelto_shopping", "Cache"})
            QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(static_cast<TVCApp *>(qApp)->InitGlobalConfig());
        // The signed-in user, read once by the first show.
        const QString user = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/user");
        QVERIFY(QDir().mkpath(user));
        QVERIFY(tvc_write_json_cbor(user + QStringLiteral("/cache"),
                                    QJsonObject{{"authType", "email"}, {"email", "a@example.test"}, {"nickname", "Ann"}}));
    }

    void init()
    {
        closeCalls = 0;
        tvc_set_main_window_closing(false);
        frame = std::make_unique<TVCMainView>(nullptr, TVCDpiHelper());
        // As the main window's close step declines: the frame stays for the next case.
        frame->setCloseEventCallback([this](QCloseEvent *event) {
            ++closeCalls;
            event->ignore();
        });
        frame->show();
        QVERIFY(tvc::test::waitForWindowExposed(frame.get()));
    }

    void cleanup()
    {
        frame.reset();
        tvc_set_main_window_closing(false);
    }

    // Until the theme writes them, the chrome's sizes come from the style; no update mark yet.
    void chromeAtStart()
    {
        const int caption = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame.get());
        QCOMPARE(frame->findChild<QFrame *>(QStringLiteral("titleBar"))->height(), caption);
        QCOMPARE(frame->property("captionButtonSize").toInt(), caption);
        QCOMPARE(frame->findChild<QToolButton *>(QStringLiteral("maxres"))->size(), QSize(caption, caption));
        frame->setProperty("captionHeight", 40);
        QCOMPARE(frame->findChild<QFrame *>(QStringLiteral("titleBar"))->height(), 40);
        QCOMPARE(frame->property("captionHeight").toInt(), 40 - TVCDpiHelper::calculate(frame.get(), 1));
        QCOMPARE(frame->channelsArea()->height(), 70);
        QCOMPARE(frame->rightArea()->width(), 30);
        QVERIFY(!frame->findChild<QLabel *>(QStringLiteral("update_info"))->isVisible());
    }

    // The go-live coordinator's prepare state holds the settings off; a channel card gets the
    // arrow cursor, not the frame's resize cursors; moving the frame tells the side-bar tips.
    void frameFollowsItsSurroundings()
    {
        QPushButton *settings = frame->settingsButton();
        emit TVCPlatformApi::instance()->enterLivePrepareState(true);
        QVERIFY(!settings->isEnabled());
        emit TVCPlatformApi::instance()->enterLivePrepareState(false);
        QVERIFY(settings->isEnabled());

        frame->setCursor(Qt::SizeHorCursor);
        auto *card = new QWidget(frame->channelsArea());
        QCOMPARE(card->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(card->testAttribute(Qt::WA_SetCursor));

        QSignalSpy changed(frame.get(), &TVCMainView::mainViewUIChanged);
        frame->setPos(frame->x() + 10, frame->y() + 10);
        QTRY_VERIFY(!changed.isEmpty());
    }

    // Each show names the signed-in user on the user button; the studio-mode switch checks its
    // button.
    void showNamesTheUserAndStudioModeChecks()
    {
        QPushButton *user = frame->sideBar()->button("user");
        QVERIFY(user);
        QCOMPARE(user->toolTip(), QStringLiteral("a@example.test"));
        QPushButton *studioMode = frame->sideBar()->button("studioMode");
        QVERIFY(studioMode && studioMode->isCheckable());
        frame->setStudioModeChecked(true);
        QVERIFY(studioMode->isChecked());
        frame->setStudioModeChecked(false);
        QVERIFY(!studioMode->isChecked());
    }

    void closeButtonLogsThePlainLine()
    {
        tvc::test::LogCapture log;
        auto *button = frame->findChild<QToolButton *>(QStringLiteral("close"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(closeCalls, 1);
        QCOMPARE(stepCount(log, "Main Frame Title Bar's Close Button"), 1);
        QCOMPARE(log.count(QStringLiteral("TVCMainView::closeEvent"), "main/scene"), 1);
        QVERIFY(!log.contains(QStringLiteral("ALT+F4")));
        // The declined close leaves the flag down, so the next request closes again.
        QVERIFY(!tvc_is_main_window_closing());
        QVERIFY(frame->isVisible());
    }

    void altF4HeldOnTheServerLogsItsLine()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY2(keyboard.isValid(), "no XTest");
        tvc::test::LogCapture log;
        keyboard.key(XK_Alt_L, true);
        keyboard.key(XK_F4, true);
        frame->close();
        keyboard.key(XK_F4, false);
        keyboard.key(XK_Alt_L, false);
        QCOMPARE(log.count(QStringLiteral("TVCMainView::closeEvent by ALT+F4"), "main/scene"), 1);
        QCOMPARE(closeCalls, 1);

        // Alt alone is a plain close.
        log.clear();
        keyboard.key(XK_Alt_L, true);
        frame->close();
        keyboard.key(XK_Alt_L, false);
        QCOMPARE(log.count(QStringLiteral("TVCMainView::closeEvent"), "main/scene"), 1);
        QVERIFY(!log.contains(QStringLiteral("ALT+F4")));
    }

    // While the close step decides (a confirmation's event loop), a second close is swallowed.
    void secondCloseDuringTheCloseStep()
    {
        bool inner = false;
        frame->setCloseEventCallback([&](QCloseEvent *event) {
            ++closeCalls;
            inner = frame->close();
            event->accept();
        });
        QVERIFY(frame->close());
        QVERIFY(inner);
        QCOMPARE(closeCalls, 1);
        QVERIFY(!frame->isVisible());
        QVERIFY(tvc_is_main_window_closing());
        // Once closing, every further request answers true without a close event.
        QVERIFY(frame->close());
        QCOMPARE(closeCalls, 1);
    }

    void windowStateKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("fullScreen");
        QTest::newRow("maximise button") << "maxres" << true << false;
        QTest::newRow("full screen") << "fullScreen" << false << true;
        QTest::newRow("maximised, then full screen") << "maxres+fullScreen" << true << true;
    }

    void windowStateKeys()
    {
        QFETCH(QString, action);
        QFETCH(bool, maximised);
        QFETCH(bool, fullScreen);
        config_set_bool(global(), "BasicWindow", "MaximizedState", !maximised);
        config_set_bool(global(), "BasicWindow", "FullScreenState", !fullScreen);
        QSignalSpy states(frame.get(), &TVCMainView::maxFullScreenStateChanged);
        for (const QString &step : action.split(QLatin1Char('+'))) {
            if (step == QLatin1String("maxres"))
                QTest::mouseClick(frame->findChild<QToolButton *>(QStringLiteral("maxres")), Qt::LeftButton);
            else
                frame->showFullScreen();
        }
        QCOMPARE(config_get_bool(global(), "BasicWindow", "MaximizedState"), maximised);
        QCOMPARE(config_get_bool(global(), "BasicWindow", "FullScreenState"), fullScreen);
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.last().at(0).toBool(), maximised);
        QCOMPARE(states.last().at(1).toBool(), fullScreen);
        QCOMPARE(frame->property("maxState").toBool(), maximised);

        // A hidden maximised or full-screen frame keeps the geometry saved before.
        config_set_string(global(), "BasicWindow", "geometry", "kept");
        frame->hide();
        QCOMPARE(QString::fromUtf8(config_get_string(global(), "BasicWindow", "geometry")), QStringLiteral("kept"));

        // Back to normal: both keys false, and a hidden normal frame saves its geometry.
        frame->show();
        frame->showNormal();
        if (frame->getMaxState())
            frame->showNormal();
        QCOMPARE(config_get_bool(global(), "BasicWindow", "MaximizedState"), false);
        QCOMPARE(config_get_bool(global(), "BasicWindow", "FullScreenState"), false);
        config_set_string(global(), "BasicWindow", "geometry", "kept");
        frame->hide();
        const QByteArray saved = QByteArray::fromBase64(config_get_string(global(), "BasicWindow", "geometry"));
        QCOMPARE(saved, frame->saveGeometry());
    }

    void frameOffEveryScreenComesBackOnActivation()
    {
        QRect all;
        for (QScreen *screen : QGuiApplication::screens())
            all |= screen->geometry();
        frame->setPos(all.right() + 2000, all.bottom() + 2000);
        QTRY_VERIFY(!all.intersects(frame->geometry()));
        frame->activateWindow();
        QTRY_VERIFY(all.intersects(frame->geometry()));
    }

    // The window in the frame's content goes while the frame is whole: its tear-down runs the
    // posted events, among them the frame's queued update of its buttons after an output stopped.
    void contentGoesWhileTheFrameIsWhole()
    {
        class Window : public QWidget {
        public:
            using QWidget::QWidget;
            ~Window() override { QCoreApplication::sendPostedEvents(); }
        };
        QPointer<QWidget> window = new Window(frame->content());
        QMetaObject::invokeMethod(frame.get(), &TVCMainView::OnOutputStateChanged, Qt::QueuedConnection);
        frame.reset();
        QVERIFY(window.isNull());
    }
};

TVC_TEST_MAIN_STUDIO(TestMainFrame)
#include "tst_main_frame.moc"
