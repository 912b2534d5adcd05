// The main frame's side windows: the chat window's life, the phone help, the phone notices and
// the channel login dialog.
#include "FrameTestSetup.h"

#include "LogCapture.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCChannelLoginView.h"
#include "TVCChatDialog.h"
#include "TVCChatHelper.h"
#include "TVCMainView.h"
#include "TVCSideBar.h"
#include "TVCUSBWiFiHelpView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include <util/config-file.h>

#include <memory>

namespace {

// Drives one shown main frame through its side windows and compares window visibility with the
// side bar button's showMode property and, for the chat, the stored setting. Qt Test runs the
// slots in declaration order on the same frame, so the chat cases build on each other: make,
// toggle, destroy. The phone notices and the login dialog hold their caller in a nested event
// loop, so timers queued beforehand inspect the open window from inside that loop and close it.
QList<TVCAlertView *> visibleAlerts()
{
    QList<TVCAlertView *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<TVCAlertView *>(widget); alert && alert->isVisible())
            alerts.append(alert);
    return alerts;
}

// The state is a dynamic property; a button that never had it set reads as false. The id must
// belong to an existing button, since the result is used directly.
bool showMode(TVCMainView *frame, int id)
{
    return frame->sideBar()->sidebarButton(id)->property("showMode").toBool();
}

} // namespace

class TestPanels : public QObject {
    Q_OBJECT

    std::unique_ptr<TVCMainView> frame;

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::initGlobalConfig());
        frame = tvc::test::shownFrame();
        QVERIFY(frame);
    }

    // A widget must be destroyed before the QApplication, so the frame is dropped while the
    // application still runs.
    void cleanupTestCase() { frame.reset(); }

    // The chat cases run in this order: the created flag lives as long as the process.
    void chatBeforeFirstOpen()
    {
        // This call must not make the dialog as a side effect. The three-argument call below makes
        // it but leaves it hidden, the state from which chatClicksShowHideShow starts.
        frame->showChatView(true);
        QVERIFY(!frame->chatDialog());
        frame->showChatView(false, false, true);
        QVERIFY(frame->chatDialog());
        QVERIFY(frame->chatDialog()->isHidden());
        QCOMPARE(frame->chatDialog()->objectName(), QStringLiteral("TVCChatDialog"));
    }

    void chatClicksShowHideShow()
    {
        // Kept to show at the end that the clicks toggle one and the same window instead of making
        // a new one.
        TVCChatDialog *chat = frame->chatDialog();
        QSignalSpy reported(chat, &TVCChatDialog::chatShowOrHide);
        frame->on_chat_clicked();
        QVERIFY(chat->isVisible());
        QVERIFY(showMode(frame.get(), 5));
        QCOMPARE(config_get_bool(App()->GlobalConfig(), "ChatConfig", "showMode"), true);
        frame->on_chat_clicked();
        QVERIFY(chat->isHidden());
        QVERIFY(!showMode(frame.get(), 5));
        QCOMPARE(config_get_bool(App()->GlobalConfig(), "ChatConfig", "showMode"), false);
        frame->on_chat_clicked();
        QVERIFY(chat->isVisible());
        QCOMPARE(frame->chatDialog(), chat);
        // Three clicks give three reports. The count is read before the showChatView(true) below,
        // so that call plays no part in it.
        QCOMPARE(reported.count(), 3);
        // The login's return hides it.
        frame->showChatView(true);
        QVERIFY(chat->isHidden());
    }

    void destroyedChatIsNotMadeAgain()
    {
        // QPointer turns null when its object is destroyed, so the checks after destroyChatView()
        // prove deletion, not just hiding, and without an event loop turn in between.
        QPointer<TVCChatDialog> chat = frame->chatDialog();
        // The RTMP tab's page was never shown, so it never joined the window's stack.
        QPointer<QWidget> rtmpPage = chat->tabInfos().at(TVCChatHelper::Rtmp).widget;
        // Without a parent the page is not deleted along with the window by Qt's ownership, so
        // destroyChatView() has to take care of it separately.
        QVERIFY(rtmpPage && !rtmpPage->parent());
        frame->destroyChatView();
        QVERIFY(!chat);
        QVERIFY(!rtmpPage);
        // The capture has to exist before the call whose message it is to catch.
        tvc::test::LogCapture capture;
        frame->showChatView();
        QVERIFY(!frame->chatDialog());
        QTRY_VERIFY(capture.contains(QStringLiteral("Show chat with parameter dialog is null"), "TVCChat"));
    }

    void phoneHelpToggles()
    {
        // Counts top-level widgets, hidden ones included, so it tells whether a help window has
        // been made, not whether it shows.
        const auto helps = [] {
            int count = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                count += qobject_cast<TVCUSBWiFiHelpView *>(widget) ? 1 : 0;
            return count;
        };
        // Made on first use: hiding it before makes none.
        frame->setWifiHelperVisible(false);
        QCOMPARE(helps(), 0);
        TVCUSBWiFiHelpView *help = frame->wifiHelpView();
        QCOMPARE(helps(), 1);
        QVERIFY(help && !help->isVisible());
        // The screen has no room right of the frame: the help opens against the side bar, inside it.
        const QRect screen = frame->screen()->availableGeometry();
        // Puts the frame's right edge 20 pixels past the screen's. With a screen from 0 to 1919
        // and a frame 1310 wide, x is 1920 - 1310 + 20 = 630, and the last column is 630 + 1310 -
        // 1 = 1939, which is 1919 + 20.
        frame->move(screen.right() + 1 - frame->width() + 20, screen.top());
        QTRY_COMPARE(frame->frameGeometry().right(), screen.right() + 20);
        frame->wifiHelperclicked();
        QVERIFY(help->isVisible());
        // QRect::right() is the last column inside the rectangle, so adding 1 gives the first
        // column after the help, which must be where the side bar begins.
        QCOMPARE(help->frameGeometry().right() + 1, frame->sideBar()->mapToGlobal(QPoint(0, 0)).x());
        QCOMPARE(help->frameGeometry().top(), screen.top());
        QVERIFY(showMode(frame.get(), 6));
        frame->wifiHelperclicked();
        QVERIFY(!help->isVisible());
        QVERIFY(!showMode(frame.get(), 6));
        frame->setWifiHelperVisible(true);
        QVERIFY(help->isVisible());
        frame->setWifiHelperVisible(false);
    }

    void phoneNoticeWhileIdleIsOneWarning_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("text");
        QTest::newRow("disconnect") << "on_mobile_disconnect" << "TavloMobile.device_disconnected";
        QTest::newRow("lost") << "on_mobile_lost" << "TavloMobile.device_lost";
    }

    void phoneNoticeWhileIdleIsOneWarning()
    {
        QFETCH(QString, slot);
        QFETCH(QString, text);
        // The value -1 means the inner timer never ran, which differs from a run that found no
        // alert.
        int alertsSeen = -1;
        QString shownText;
        QTimer::singleShot(0, this, [&]() {
            // The same notice again while the warning is open is dropped.
            QMetaObject::invokeMethod(frame.get(), slot.toLatin1().constData());
            QTimer::singleShot(0, this, [&]() {
                const QList<TVCAlertView *> alerts = visibleAlerts();
                alertsSeen = alerts.size();
                if (!alerts.isEmpty()) {
                    for (QWidget *child : alerts.first()->findChildren<QWidget *>())
                        if (auto *label = qobject_cast<QLabel *>(child); label && label->text() == TVCApp::LocaleText(text.toLatin1().constData()))
                            shownText = label->text();
                    // Ends the warning's loop; until then the invokeMethod call below does not
                    // return.
                    alerts.first()->done(0);
                }
            });
        });
        // A direct call on the same thread: it blocks while the warning is open, and both timers
        // fire during that time. The results can therefore be compared right after it.
        QVERIFY(QMetaObject::invokeMethod(frame.get(), slot.toLatin1().constData()));
        QCOMPARE(alertsSeen, 1);
        QCOMPARE(shownText, TVCApp::LocaleText(text.toLatin1().constData()));
        QCOMPARE(frame->getToastCount(), 0);
        QVERIFY(visibleAlerts().isEmpty());
    }

    // The phone's disconnect notice while its lost notice is open takes that one's place.
    void phoneNoticesNeverStack()
    {
        int alertsSeen = -1;
        QString shownText;
        QTimer check;
        QElapsedTimer waited;
        // Inside the disconnect notice's loop: once it shows, the alerts on screen are counted.
        connect(&check, &QTimer::timeout, this, [&]() {
            const QList<TVCAlertView *> alerts = visibleAlerts();
            bool disconnectShown = false;
            for (TVCAlertView *alert : alerts)
                for (QLabel *label : alert->findChildren<QLabel *>())
                    disconnectShown |= label->text() == TVCApp::LocaleText("TavloMobile.device_disconnected");
            // Keeps polling every 10 ms until the disconnect text shows. After 20 seconds it goes
            // on anyway, so a missing notice ends in a failed comparison instead of an endless
            // wait.
            if (!disconnectShown && waited.elapsed() < 20000)
                return;
            check.stop();
            alertsSeen = alerts.size();
            if (disconnectShown)
                shownText = TVCApp::LocaleText("TavloMobile.device_disconnected");
            // Closes whatever is open, even after a timeout, so that the blocked notice calls can
            // return.
            for (TVCAlertView *alert : alerts)
                alert->done(0);
        });
        QTimer::singleShot(0, this, [&]() {
            // Queued, so this lambda returns first. A direct call would block in the disconnect
            // notice's loop before the clock and the polling timer below were started.
            QMetaObject::invokeMethod(frame.get(), "on_mobile_disconnect", Qt::QueuedConnection);
            waited.start();
            check.start(10);
        });
        QVERIFY(QMetaObject::invokeMethod(frame.get(), "on_mobile_lost"));
        QTRY_VERIFY(visibleAlerts().isEmpty());
        QCOMPARE(alertsSeen, 1);
        QCOMPARE(shownText, TVCApp::LocaleText("TavloMobile.device_disconnected"));
    }

    void closedChannelLoginIsNotAccepted()
    {
        int value = 7;
        TVCChannelLoginView view(&value, frame.get());
        QCOMPARE(view.objectName(), QStringLiteral("TVCChannelLoginView"));
        QCOMPARE(view.size(), QSize(400, 300));
        QCOMPARE(view.windowTitle(), QStringLiteral("Dialog"));
        // Fires inside exec() and closes the dialog as a user would, without accepting it.
        QTimer::singleShot(0, &view, [&view]() { view.close(); });
        const bool accepted = view.exec() == 1;
        QVERIFY(!accepted);
        // The view hands back the address it was given, and the 7 behind it stays untouched when
        // the login is closed.
        QCOMPARE(view.resultValue(), static_cast<void *>(&value));
        QCOMPARE(value, 7);
    }
};

TVC_TEST_MAIN_STUDIO(TestPanels)
#include "tst_panels.moc"
