/*
 * Tests the alert view's buttons, texts, layout, log lines and automatic click. Some tests build a
 * view and inspect it directly; others call the static functions, which block in a modal loop
 * until the alert ends. For those, onAlert must be called first, because it schedules the code
 * that answers the alert from inside that loop. Monitors are set up before each test and cleared
 * after it, and LogCapture must exist before the action whose lines are checked.
 */
#include "TestMonitor.h"
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCAlertView.h"
#include "TVCDialogButtonBox.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

using Box = QDialogButtonBox;

// Runs f on the alert that the next modal loop shows.
void onAlert(const std::function<void(TVCAlertView *)> &f)
{
    // The function is captured by copy because it runs after onAlert has returned. A failing
    // QVERIFY in here leaves only this lambda, not the test that scheduled it.
    QTimer::singleShot(10, [f]() {
        auto *alert = qobject_cast<TVCAlertView *>(QApplication::activeModalWidget());
        QVERIFY(alert);
        f(alert);
    });
}

TVCDialogButtonBox *buttonBox(const QWidget *alert)
{
    // Found by object name, as are the labels and title bar parts below, so renaming a child in
    // the view breaks these tests.
    return alert->findChild<TVCDialogButtonBox *>("buttonBox");
}

QLabel *label(const QWidget *alert, const char *name)
{
    return alert->findChild<QLabel *>(QLatin1String(name));
}

void pressEscape(QWidget *alert)
{
    QTest::keyClick(alert, Qt::Key_Escape);
}

} // namespace

class TestAlertView : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        tvc::test::useMonitorDpi();
    }

    // Emptied after each test so that no monitor setup carries over into the next.
    void cleanup() { tvc::platform::setTestMonitors({}); }

    void buttonsAndTexts()
    {
        TVCAlertView alert(nullptr, TVCAlertView::Warning, "Title", "Message", QString(),
                           Box::Ok | Box::Cancel | Box::RestoreDefaults | Box::Help, Box::Cancel);
        QCOMPARE(alert.objectName(), QString("TVCAlertView"));
        QCOMPARE(alert.getViewName(), std::string("TVCAlertView"));
        QCOMPARE(alert.getIcon(), TVCAlertView::Warning);
        QVERIFY(label(&alert, "icon")->isHidden()); // no icon kind has an image here

        TVCDialogButtonBox *box = buttonBox(&alert);
        QCOMPARE(box->standardButtons(), Box::Ok | Box::Cancel | Box::RestoreDefaults | Box::Help);
        QCOMPARE(box->button(Box::Ok)->text(), QString("OK"));
        QCOMPARE(box->button(Box::Cancel)->text(), QString("Cancel"));
        QCOMPARE(box->button(Box::RestoreDefaults)->text(), QString("Defaults"));
        // The property holds the button's own name and is independent of the visible text, which
        // is \"OK\" here.
        QCOMPARE(box->button(Box::Ok)->property("useFor").toString(), QString("Ok"));

        // One default button; none takes the default by focus.
        for (QAbstractButton *b : box->buttons()) {
            auto *button = static_cast<QPushButton *>(b);
            // Holds for all four buttons in turn: Cancel must be the default and the other three
            // must not.
            QCOMPARE(button->isDefault(), box->standardButton(button) == Box::Cancel);
            QVERIFY(!button->autoDefault());
        }
        QCOMPARE(label(&alert, "message")->text(), QString("Message"));
        QVERIFY(label(&alert, "nameLabel")->isHidden());
        QVERIFY(!alert.getResizeEnabled());
        QVERIFY(alert.getEscapeCloseEnabled());
        QVERIFY(!alert.findChild<QCheckBox *>());
        QVERIFY(!alert.isChecked());
    }

    void textsMapReplacesTexts()
    {
        // No button flags are passed in this form; the keys of the map alone decide which buttons
        // exist.
        const TVCAlertView::ButtonTexts texts{{Box::Yes, "Delete it"}, {Box::No, QString("Keep")}};
        TVCAlertView alert(nullptr, TVCAlertView::Question, "Title", "Message", QString(), texts,
                           Box::No);
        TVCDialogButtonBox *box = buttonBox(&alert);
        QCOMPARE(box->standardButtons(), Box::Yes | Box::No);
        QCOMPARE(box->button(Box::Yes)->text(), QString("Delete it"));
        QCOMPARE(box->button(Box::No)->text(), QString("Keep"));
        QVERIFY(box->button(Box::No)->isDefault());
    }

    void caption_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("caption");
        QTest::newRow("with title") << "Notice" << true;
        // An empty title is what removes the title bar and the line under it.
        QTest::newRow("without title") << "" << false;
    }

    void caption()
    {
        QFETCH(QString, title);
        QFETCH(bool, caption);
        TVCAlertView alert(nullptr, TVCAlertView::Information, title, "Message", QString(), Box::Ok);
        alert.show();
        QVERIFY(tvc::test::waitForWindowExposed(&alert));
        QCOMPARE(alert.getHasCaption(), caption);
        QCOMPARE(alert.getHasHLine(), caption);
        QCOMPARE(alert.findChild<QWidget *>("titleBar")->isVisible(), caption);
        QCOMPARE(alert.findChild<QWidget *>("hline")->isVisible(), caption);
        // The close button is absent in both rows, with or without a caption.
        QVERIFY(!alert.getHasCloseButton());
        QVERIFY(!alert.findChild<QWidget *>("close")->isVisible());
        QCOMPARE(alert.windowTitle(), title);
    }

    void buttonWidths_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        // One or two buttons get a range, since their width may follow the text and so the font.
        QTest::newRow("one button") << int(Box::Ok) << 140 << 180;
        QTest::newRow("two buttons") << int(Box::Yes | Box::No) << 140 << 180;
        // Three buttons have one exact width: 3 x 117 is 351, which leaves 60 of the 411 wide view
        // for margins and gaps.
        QTest::newRow("three buttons") << int(Box::Ok | Box::No | Box::Cancel) << 117 << 117;
    }

    void buttonWidths()
    {
        QFETCH(int, buttons);
        QFETCH(int, lower);
        QFETCH(int, upper);
        TVCAlertView alert(nullptr, TVCAlertView::Information, "Title", "Message", QString(),
                           Box::StandardButtons(buttons));
        alert.show();
        QVERIFY(tvc::test::waitForWindowExposed(&alert));
        QCOMPARE(alert.width(), 411);

        const QList<QAbstractButton *> all = buttonBox(&alert)->buttons();
        const int width = all.first()->width();
        QVERIFY2(width >= lower && width <= upper, qPrintable(QString::number(width)));
        for (QAbstractButton *button : all)
            QCOMPARE(button->width(), width); // one width for every button
    }

    void longTextWidensButtonsUpToTheBound()
    {
        // Sixty wide letters need far more than 180 pixels, so the width must stop at the upper
        // bound.
        const TVCAlertView::ButtonTexts texts{
            {Box::Ok, QString(60, QLatin1Char('W'))}};
        TVCAlertView alert(nullptr, TVCAlertView::Information, "Title", "Message", QString(), texts);
        alert.show();
        QVERIFY(tvc::test::waitForWindowExposed(&alert));
        QCOMPARE(buttonBox(&alert)->button(Box::Ok)->width(), 180);
    }

    void longMessageIsNotCut()
    {
        const QString message = QString("This scene holds sources that other scenes share. ").repeated(3);
        TVCAlertView alert(nullptr, TVCAlertView::Warning, "Title", message, "Don't ask again",
                           Box::Yes | Box::No, Box::Yes);
        alert.show();
        QVERIFY(tvc::test::waitForWindowExposed(&alert));
        QLabel *text = label(&alert, "message");
        // The label must be at least as high as its wrapped text needs at the width it got.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        // Makes sure the message really takes two lines or more; with a single line the check
        // above would show little.
        QVERIFY(text->heightForWidth(text->width()) >= 2 * text->fontMetrics().height());
        const QWidget *check = alert.findChild<QCheckBox *>();
        // The check box has to start below the message and not overlap its last line.
        QVERIFY(check->geometry().top() >= text->geometry().bottom());
    }

    void checkBoxAndEscape()
    {
        TVCAlertView::Result result;
        // Scheduled before question() is called, since that call does not return until the alert
        // is closed.
        onAlert([](TVCAlertView *alert) {
            auto *check = alert->findChild<QCheckBox *>();
            QVERIFY(check);
            QCOMPARE(check->text(), QString("Do not ask again"));
            check->setChecked(true);
            QVERIFY(alert->isChecked());
            pressEscape(alert);
        });
        result = TVCAlertView::question(nullptr, "Title", "Remove the scene?", "Do not ask again",
                                        Box::Yes | Box::No, Box::Yes);
        // Escape counts as no button, yet the state of the check box is still reported.
        QCOMPARE(result.button, Box::NoButton);
        QVERIFY(result.isChecked);
    }

    void buttonClickEndsAndLogs()
    {
        tvc::test::LogCapture log;
        onAlert([](TVCAlertView *alert) { buttonBox(alert)->button(Box::No)->click(); });
        const auto button = TVCAlertView::warning(nullptr, "Title", "Overwrite?", Box::Yes | Box::No);
        QCOMPARE(button, Box::No);

        bool stepFound = false;
        // The records are searched for one that matches in all four fields, because other lines
        // may be logged around it.
        for (const auto &record : log.records()) {
            if (record.type == "uiStep" && record.controls == "TVCAlertView's No Button"
                && record.action == "Click" && record.module == "libdpiscale")
                stepFound = true;
        }
        QVERIFY(stepFound);
        QVERIFY(log.contains("UI: [ALERT] Overwrite?", "alert-view"));
    }

    void automaticClick()
    {
        tvc::test::LogCapture log;
        QElapsedTimer timer;
        timer.start();
        // Nothing else answers this alert, so only the automatic click on Cancel can end the call.
        const auto button = TVCAlertView::information(nullptr, "Title", "Saved.",
                                                      Box::Ok | Box::Cancel, Box::Cancel, 300);
        QCOMPARE(button, Box::Cancel);
        QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(log.contains("auto close alert view after 300 seconds", "alert-view"));
    }

    // The click waits its whole time also where a coarse timer would round it down to the next
    // half second of the clock Qt's timers run on (up to 5 % early): started 150 to 200 ms past a
    // half second, 2 s would end 100 ms early.
    void automaticClickWaitsItsWholeTime()
    {
        // Built before the wait below, so that its construction does not use up the 50 ms window.
        TVCAlertView alert(nullptr, TVCAlertView::Information, "Title", "Message", QString(), Box::Ok);
        for (;;) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            // Milliseconds into the current half second: 680 ms past a full second gives 180,
            // which lies in the window and ends the loop.
            const long phase = (now.tv_nsec / 1000000) % 500;
            if (phase >= 150 && phase < 200)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        QElapsedTimer timer;
        // Started before the delay is set, so the measured time cannot come out shorter than the
        // delay itself.
        timer.start();
        alert.delayAutoClick(2000, Box::Ok);
        QCOMPARE(alert.exec(), int(Box::Ok));
        QVERIFY2(timer.elapsed() >= 2000, qPrintable(QString::number(timer.elapsed())));
    }

    void noTimeoutNeverClicks()
    {
        tvc::test::LogCapture log;
        onAlert([](TVCAlertView *alert) {
            // Escape comes 300 ms later, leaving time for an automatic click to show itself if
            // there were one. The alert is the timer's context, so the call is dropped if the view
            // is gone by then.
            QTimer::singleShot(300, alert, [alert]() { pressEscape(alert); });
        });
        // A button for the click is named, but without a time it must never be pressed.
        const auto button = TVCAlertView::critical(nullptr, "Title", "Failed.", Box::Ok, Box::Ok,
                                                   std::nullopt);
        QCOMPARE(button, Box::NoButton);
        QVERIFY(!log.contains("auto close alert view"));
    }

    void restartAndCancelAutomaticClick()
    {
        TVCAlertView alert(nullptr, TVCAlertView::Information, "Title", "Message", QString(),
                           Box::Ok | Box::Cancel);
        alert.delayAutoClick(100, Box::Ok);
        alert.delayAutoClick(std::nullopt, Box::Ok); // cancels
        // 42 is no standard button's value, so getting it from exec() proves that the cancelled
        // click on Ok, due at 100 ms, did not end the loop.
        QTimer::singleShot(300, &alert, [&alert]() { alert.done(42); });
        QCOMPARE(alert.exec(), 42);

        // The same view runs a second loop. If the first request were still alive, Ok would be
        // clicked at 50 ms, before Cancel at 100 ms, and exec() would return Ok.
        alert.delayAutoClick(50, Box::Ok);
        alert.delayAutoClick(100, Box::Cancel); // the later call wins
        QCOMPARE(alert.exec(), int(Box::Cancel));
    }

    void pendingClickOfGoneViewDoesNothing()
    {
        tvc::test::LogCapture log;
        // Created on the heap because the test destroys it in the middle of the event loop; the
        // timer's lambda deletes it.
        auto *alert = new TVCAlertView(nullptr, TVCAlertView::Information, "Title", "Message",
                                       QString(), Box::Ok);
        alert->delayAutoClick(0, Box::Ok);
        // Let the timer fire and queue the click, then destroy the view before it runs.
        QTimer::singleShot(0, alert, [alert]() { delete alert; });
        // Keeps the event loop running so that a click still queued would have its chance to run
        // and log.
        QTest::qWait(100);
        QVERIFY(!log.contains("auto close alert view"));
    }

    void nameForm()
    {
        // 200 letters are too long for the name row, which forces the name to be shortened.
        const QString name = QString("Scene ") + QString(200, QLatin1Char('x'));
        TVCAlertView alert(TVCAlertView::Question, "Title", "Delete ", name, nullptr,
                           Box::Yes | Box::No, Box::No);
        QCOMPARE(label(&alert, "message")->text(), QString("D")); // the texts come with the show
        tvc::test::LogCapture log;
        alert.show();
        QVERIFY(tvc::test::waitForWindowExposed(&alert));

        QLabel *nameLabel = label(&alert, "nameLabel");
        QVERIFY(nameLabel->isVisible());
        QCOMPARE(label(&alert, "message")->width(), 360);
        QCOMPARE(label(&alert, "message")->text(), QString("Delete "));
        // The question mark is added after the shortening, so it stays visible behind the
        // ellipsis.
        QVERIFY(nameLabel->text().endsWith(QString::fromUtf8("\u2026?")));
        QVERIFY(nameLabel->text().startsWith("Scene x"));
        // Removes the question mark and measures the rest, which must leave 10 pixels of the label
        // free.
        QVERIFY(nameLabel->fontMetrics().horizontalAdvance(nameLabel->text().chopped(1))
                <= nameLabel->width() - 10);
        // The view grew to hold the name row, below the whole message.
        QVERIFY(nameLabel->geometry().bottom() < alert.content()->height());
        QLabel *message = label(&alert, "message");
        QVERIFY(message->height() >= message->sizeHint().height());
        QVERIFY(nameLabel->height() >= nameLabel->sizeHint().height());
        // The two rows must not touch; the message text carries both edges so that a failure shows
        // by how much they overlap.
        QVERIFY2(message->geometry().bottom() < nameLabel->geometry().top(),
                 qPrintable(QStringLiteral("message %1, name %2").arg(message->geometry().bottom()).arg(nameLabel->geometry().top())));
    }

    void nameElision_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << "Scene 1" << false;
        QTest::newRow("long") << QString(300, QLatin1Char('m')) << true;
        // An empty name must come back empty, without an ellipsis.
        QTest::newRow("empty") << "" << false;
    }

    void nameElision()
    {
        QFETCH(QString, name);
        QFETCH(bool, elided);
        TVCAlertView alert(nullptr, TVCAlertView::Information, "Title", "Message", QString(), Box::Ok);
        QLabel *target = label(&alert, "message");
        // With a width of 200 the name may take 190, the same 10 pixels less as in the name row;
        // the expected text below is built with that number.
        target->setFixedWidth(200);
        QString result;
        // Called by name through the meta-object, so the argument types written here must match
        // the method's declared signature.
        QVERIFY(QMetaObject::invokeMethod(&alert, "GetNameElideString", Q_RETURN_ARG(QString, result),
                                          Q_ARG(QString, name), Q_ARG(const QWidget *, target)));
        QCOMPARE(result != name, elided);
        if (elided)
            QCOMPARE(result, target->fontMetrics().elidedText(name, Qt::ElideRight, 190));

        // Without a target widget there is no width to shorten to, so even the 300 letter name
        // comes back whole.
        QVERIFY(QMetaObject::invokeMethod(&alert, "GetNameElideString", Q_RETURN_ARG(QString, result),
                                          Q_ARG(QString, name), Q_ARG(const QWidget *, nullptr)));
        QCOMPARE(result, name);
    }
};

// The include after this line is needed because a class with Q_OBJECT is defined in a .cpp file,
// and its generated code has to be compiled with it.
TVC_TEST_MAIN(TestAlertView)
#include "tst_alert_view.moc"
