/*
 * Tests the alert widgets one at a time and then together: the history entries with their relative
 * times, the counter button, the popup, the resizing toast frame and the function that turns
 * message text into a link. The main view test follows one message through all of them, from the
 * toast call to the counter, the popup and the history, and then clears them. Locale texts stay as
 * their keys, so expected strings are made of keys with numbers in front. Some widgets update from
 * timers or the event loop, and those checks poll instead of comparing at once.
 */
#include "TestEnvironment.h"

#include "TVCLivingMsgView.h"
#include "TVCMainView.h"
#include "TVCToastButton.h"
#include "TVCToastMsgFrame.h"
#include "TVCToastMsgPopup.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextDocument>

// Without the studio's application object every locale text is its key.
class TestAlerts : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of each limit. Ages are rounded down: 59999 ms is still "just
    // now", and 119 minutes 59.999 seconds is still one hour. One minute and one hour have texts
    // of their own, larger values put the number before the key, and a time in the future gives an
    // empty text.
    void relativeTime_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << qint64(0) << "chat.note.time.justnow";
        QTest::newRow("59s") << qint64(59999) << "chat.note.time.justnow";
        QTest::newRow("1") << qint64(60000) << "chat.note.time.1minute";
        QTest::newRow("59") << qint64(59 * 60000) << "59chat.note.time.minutesago";
        QTest::newRow("60") << qint64(60 * 60000) << "chat.note.time.1hour";
        QTest::newRow("119") << qint64(119 * 60000 + 59999) << "chat.note.time.1hour";
        QTest::newRow("120") << qint64(120 * 60000) << "2chat.note.time.hoursago";
        QTest::newRow("future") << qint64(-1000) << "";
        QTest::newRow("far future") << qint64(-5 * 60000) << "";
    }
    void relativeTime()
    {
        QFETCH(qint64, ageMs);
        QFETCH(QString, shown);
        // A fixed clock value is passed to UpdateTime(), so the result does not depend on when the
        // test runs.
        const qint64 now = 1700000000000;
        TVCLivingMsgItem item(QStringLiteral("m"), now - ageMs, 1);
        // Until the first UpdateTime() an entry says "just now", whatever its age.
        QCOMPARE(item.timeLabel()->text(), QStringLiteral("chat.note.time.justnow"));
        item.UpdateTime(now);
        QCOMPARE(item.timeLabel()->text(), shown);
    }

    // Badge and number text switch to "9+" at different counts: at 9 the badge already shows "9+"
    // while getNumText() still returns "9", and at 10 both show it. For 0 and below the badge is
    // hidden, but getNumText() still returns the plain number.
    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("badgeText");
        QTest::addColumn<bool>("maxNum");
        QTest::addColumn<QString>("numText");
        QTest::newRow("-1") << -1 << false << "" << false << "-1";
        QTest::newRow("0") << 0 << false << "" << false << "0";
        QTest::newRow("1") << 1 << true << "1" << false << "1";
        QTest::newRow("8") << 8 << true << "8" << false << "8";
        QTest::newRow("9") << 9 << true << "9+" << true << "9";
        QTest::newRow("10") << 10 << true << "9+" << true << "9+";
    }
    void badge()
    {
        QFETCH(int, count);
        QFETCH(bool, visible);
        QFETCH(QString, badgeText);
        QFETCH(bool, maxNum);
        QFETCH(QString, numText);
        TVCToastButton button;
        // A child widget counts as visible only while its parent is shown, so without this the
        // badge check would fail for every positive count.
        button.show();
        button.setNum(count);
        QCOMPARE(button.badge()->isVisible(), visible);
        if (visible) {
            QCOMPARE(button.badge()->text(), badgeText);
            QCOMPARE(button.badge()->property("maxNum").toBool(), maxNum);
        }
        QCOMPARE(button.getNumText(), numText);
        // Back to a small count drops the wide badge.
        button.setNum(3);
        QCOMPARE(button.badge()->property("maxNum").toBool(), false);
    }

    // A left press on the outer widget, close to its corner, must act like a click on the button
    // inside: each of the two signals comes exactly once. A right press adds nothing.
    void pressOnCounterClicks()
    {
        TVCToastButton button;
        button.resize(40, 40);
        button.show();
        QSignalSpy clicked(&button, &TVCToastButton::clickButton);
        QSignalSpy pushClicked(button.getButton(), &QPushButton::clicked);
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(pushClicked.count(), 1);
        QTest::mousePress(&button, Qt::RightButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.count(), 1);
    }

    // Types 1 and 7 leave toastWaning false, while 3, 0 and 2 set it. One popup is used for all of
    // them, so the property has to follow each message and not just the first.
    void toastColourByType()
    {
        TVCToastMsgPopup popup;
        QCOMPARE(popup.width(), 325);
        popup.showMsg(QStringLiteral("a"), 1);
        QCOMPARE(popup.property("toastWaning").toBool(), false);
        // Showing a message starts the popup's timer.
        QVERIFY(popup.timer()->isActive());
        popup.showMsg(QStringLiteral("b"), 7);
        QCOMPARE(popup.property("toastWaning").toBool(), false);
        popup.showMsg(QStringLiteral("c"), 3);
        QCOMPARE(popup.property("toastWaning").toBool(), true);
        popup.showMsg(QStringLiteral("d"), 0);
        QCOMPARE(popup.property("toastWaning").toBool(), true);
        popup.showMsg(QStringLiteral("e"), 2);
        QCOMPARE(popup.property("toastWaning").toBool(), true);
        QCOMPARE(popup.text(), QStringLiteral("e"));
        popup.show();
        // Pressing anywhere on the popup hides it at once, without waiting for the timer.
        QTest::mousePress(&popup, Qt::LeftButton);
        QVERIFY(!popup.isVisible());
    }

    // The address is matched without regard to case, and both matches get the href that was passed
    // in. Their visible text is replaced by the given name, so the upper-case spelling is gone
    // from the output, and the line break becomes a br tag.
    void linkReplacedInAnyCase()
    {
        const QString out = TVCLivingMsgView::GetLinkText(
            QStringLiteral("See https://talvo.example/Help\nor HTTPS://TALVO.EXAMPLE/HELP now"),
            QStringLiteral("https://talvo.example/help"), QStringLiteral("help"));
        QCOMPARE(out.count(QStringLiteral("<a href=\"https://talvo.example/help\">")), 2);
        QVERIFY(out.contains(QStringLiteral("<br/>")));
        QVERIFY(!out.contains(QLatin1Char('\n')));
        QVERIFY(!out.contains(QStringLiteral("TALVO.EXAMPLE")));
    }

    // Setting the result as HTML and reading it back as plain text gives the original string only
    // if each markup character was escaped, so the round trip checks the escaping without fixing
    // its exact form.
    void markupShownAsText()
    {
        const QString hostile = QStringLiteral("<b>bold</b> <a href=\"file:///etc/passwd\">x</a> & <img src=y>");
        // Linked: the outside markup is escaped, and a non-web url makes no link.
        QString out = TVCLivingMsgView::GetLinkText(hostile, QStringLiteral("https://a.example"),
                                                    QStringLiteral("a"));
        QTextDocument doc;
        doc.setHtml(out);
        QCOMPARE(doc.toPlainText(), hostile);
        out = TVCLivingMsgView::GetLinkText(QStringLiteral("open file:///etc/passwd"),
                                            QStringLiteral("file:///etc/passwd"), QStringLiteral("x"));
        QVERIFY(!out.contains(QStringLiteral("<a ")));
        // The shown name and url cannot break out of the link either.
        out = TVCLivingMsgView::GetLinkText(QStringLiteral("go https://a.example/?q=\"x\""),
                                            QStringLiteral("https://a.example/?q=\"x\""),
                                            QStringLiteral("<i>n</i>"));
        doc.setHtml(out);
        // The whole address, quotes included, is replaced by the name. Had a quote ended the href
        // early, the rest of the address would show up in the plain text.
        QCOMPARE(doc.toPlainText(), QStringLiteral("go <i>n</i>"));
    }

    void historyPagesAndClose()
    {
        TVCLivingMsgView view;
        // Page 0 is shown while there are no messages and page 1 holds the list. Adding a message
        // does not switch the page by itself, hence the polling below.
        QCOMPARE(view.stackedWidget()->currentIndex(), 0);
        view.show();
        view.AddMsgItem(QStringLiteral("first"), QDateTime::currentMSecsSinceEpoch(), 1);
        view.AddMsgItem(QStringLiteral("second"), QDateTime::currentMSecsSinceEpoch(), 3);
        QCOMPARE(view.msgItems().size(), 2);
        // The next refresh tick shows the list.
        QTRY_COMPARE_WITH_TIMEOUT(view.stackedWidget()->currentIndex(), 1, 5000);
        QSignalSpy hidden(&view, &TVCLivingMsgView::hideSignal);
        // Closing hides the view and emits hideSignal once but keeps the messages. Only
        // ClearMsgItems() removes them, and it returns to page 0 directly.
        view.close();
        QVERIFY(!view.isVisible());
        QCOMPARE(hidden.count(), 1);
        QCOMPARE(view.msgItems().size(), 2);
        view.ClearMsgItems();
        QCOMPARE(view.msgItems().size(), 0);
        QCOMPARE(view.stackedWidget()->currentIndex(), 0);
    }

    // The frame keeps the width it was given and fits its height to the text. Showing and resizing
    // finish later through the event loop, so the size is read after resizeFinished. GetMessage()
    // returns the text without its markup.
    void toastFrameFitsText()
    {
        QWidget host;
        host.resize(400, 300);
        host.show();
        TVCToastMsgFrame frame(&host);
        QVERIFY(!frame.isVisible());
        QSignalSpy resized(&frame, &TVCToastMsgFrame::resizeFinished);
        frame.SetShowWidth(300);
        frame.SetMessage(QStringLiteral("<b>saved</b>"));
        frame.ShowMsg();
        QTRY_VERIFY(frame.isVisible());
        QTRY_VERIFY(resized.count() > 0);
        QCOMPARE(frame.width(), 300);
        QVERIFY(frame.height() >= 30);
        QCOMPARE(frame.GetMessage(), QStringLiteral("saved"));
        frame.HideMsg();
        QVERIFY(!frame.isVisible());
    }

    // Both toast calls must raise the count, show the popup and add a history entry. The popup
    // holds the latest message, while the history keeps the oldest first.
    void mainFrameDrivesWidgets()
    {
        TVCMainView frame;
        frame.show();
        const QString hostile = QStringLiteral("<b>x</b> see https://a.example");
        frame.toastMessageWithLink(1, hostile, QStringLiteral("https://a.example"), QStringLiteral("<i>a</i>"));
        frame.toastMessage(3, QStringLiteral("<img src=q>\nnext"));
        QCOMPARE(frame.getToastCount(), 2);
        QCOMPARE(frame.alertButton()->badge()->text(), QStringLiteral("2"));
        QVERIFY(frame.toastPopup()->isVisible());
        QTextDocument doc;
        doc.setHtml(frame.toastPopup()->text());
        // The tag must come back as text and the line break as a real one, which shows that
        // messages without a link are escaped too.
        QCOMPARE(doc.toPlainText(), QStringLiteral("<img src=q>\nnext"));
        QCOMPARE(frame.livingMsgView()->msgItems().size(), 2);
        // The cast is valid as long as the history holds TVCLivingMsgItem widgets and nothing
        // else.
        auto *first = static_cast<TVCLivingMsgItem *>(frame.livingMsgView()->msgItems().first());
        doc.setHtml(first->msgLabel()->text());
        QCOMPARE(doc.toPlainText(), QStringLiteral("<b>x</b> see <i>a</i>"));
        QVERIFY(first->msgLabel()->text().contains(QStringLiteral("href=\"https://a.example\"")));

        frame.on_alert_clicked();
        QVERIFY(frame.livingMsgView()->isVisible());
        QCOMPARE(frame.alertButton()->getButton()->property("showMode").toBool(), true);
        // The same slot opens and closes the history, and showMode on the inner button follows it.
        frame.on_alert_clicked();
        QCOMPARE(frame.alertButton()->getButton()->property("showMode").toBool(), false);

        frame.toastClear();
        QCOMPARE(frame.getToastCount(), 0);
        QVERIFY(!frame.toastPopup()->isVisible());
        QVERIFY(!frame.alertButton()->badge()->isVisible());
        QCOMPARE(frame.livingMsgView()->msgItems().size(), 0);
    }

    void grabbedImages()
    {
        TVCLivingMsgView view;
        view.AddMsgItem(TVCLivingMsgView::GetLinkText(QStringLiteral("Stream stopped <unexpectedly>. See https://x.example"),
                                                     QStringLiteral("https://x.example"), QStringLiteral("details")),
                        QDateTime::currentMSecsSinceEpoch() - 3 * 60000, 1);
        // The first entry is three minutes old and this one is new, so the picture contains two
        // different time texts.
        view.AddMsgItem(QStringLiteral("Recording saved"), QDateTime::currentMSecsSinceEpoch(), 3);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.stackedWidget()->currentIndex(), 1, 5000);
        // Lets events that are already pending, such as layout after the page change, run before
        // the picture is taken.
        QTest::qWait(0);
        const QImage history = view.grab().toImage();
        QVERIFY(!history.isNull());
        QVERIFY(history.width() >= 300 && history.height() >= 400);

        TVCToastMsgPopup popup;
        popup.showMsg(QStringLiteral("The stream could not start."), 1);
        popup.show();
        const QImage toast = popup.grab().toImage();
        QVERIFY(!toast.isNull());
        // The pictures are kept for viewing only when this variable names a directory; otherwise
        // the test ends after checking that they are not empty.
        const QString dir = qEnvironmentVariable("TVC_ALERT_GRAB_DIR");
        if (!dir.isEmpty()) {
            history.save(dir + QStringLiteral("/history.png"));
            toast.save(dir + QStringLiteral("/toast.png"));
        }
    }
};

TVC_TEST_MAIN(TestAlerts)
#include "tst_alerts.moc"
