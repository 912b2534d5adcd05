// The main frame's toasts: the count in the alert badge, the log lines, the store, the popup's
// place at the content's corner, link toasts and the live message list.
#include "FrameTestSetup.h"

#include "LogCapture.h"
#include "TVCApp.h"
#include "TVCLivingMsgView.h"
#include "TVCMainView.h"
#include "TVCToastButton.h"
#include "TVCToastMsgPopup.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <util/config-file.h>

#include <memory>

class TestToasts : public QObject {
    Q_OBJECT

    std::unique_ptr<TVCMainView> frame;

    TVCLivingMsgItem *item(int index) const
    {
        return static_cast<TVCLivingMsgItem *>(frame->livingMsgView()->msgItems().at(index));
    }

    // Where the popup belongs: 10 px in from the content area's top-right corner.
    QPoint expectedPopupPos() const
    {
        QWidget *content = frame->content();
        const QPoint corner = frame->mapFromGlobal(content->mapToGlobal(QPoint(content->width(), 0)));
        return QPoint(corner.x() - frame->toastPopup()->width() - 10, corner.y() + 10);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::initGlobalConfig());
        frame = tvc::test::shownFrame();
        QVERIFY(frame);
    }

    void cleanup() { frame->toastClear(); }

    void cleanupTestCase() { frame.reset(); }

    void badgeCountsAndClears()
    {
        QLabel *badge = frame->alertButton()->badge();
        QVERIFY(!badge->isVisible());
        for (int i = 1; i <= 10; ++i) {
            frame->toastMessage(1, QStringLiteral("notice %1").arg(i));
            QCOMPARE(badge->text(), i > 8 ? QStringLiteral("9+") : QString::number(i));
        }
        QVERIFY(badge->isVisible());
        QCOMPARE(frame->getToastCount(), 10);
        QCOMPARE(frame->livingMsgView()->msgItems().size(), 10);
        QVERIFY(frame->toastPopup()->isVisible());

        frame->toastClear();
        QVERIFY(!badge->isVisible());
        QCOMPARE(frame->getToastCount(), 0);
        QCOMPARE(frame->livingMsgView()->msgItems().size(), 0);
        QVERIFY(!frame->toastPopup()->isVisible());
    }

    void textLoggedUnchanged_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("percent") << QStringLiteral("CPU at 100% now");
        QTest::newRow("conversions") << QStringLiteral("%s %d %n %%");
        QTest::newRow("trailing") << QStringLiteral("50%");
    }

    void textLoggedUnchanged()
    {
        QFETCH(QString, message);
        tvc::test::LogCapture capture;
        frame->toastMessage(2, message);
        QTRY_VERIFY(capture.contains(QStringLiteral("a new toast message:") + message, "main/notice"));
        QCOMPARE(capture.messages("main/notice").last(), QStringLiteral("a new toast message:") + message);
        QTRY_VERIFY(capture.messages("PlatformService").contains(message));
    }

    void toastsInOneMillisecondAreAllKept()
    {
        // Two toasts made just after a millisecond begins share it (a toast takes well under a
        // millisecond; a loaded machine may delay one pair, not hundreds); each one is counted.
        int count = 0;
        bool shared = false;
        while (!shared && count < 2000) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            while (QDateTime::currentMSecsSinceEpoch() == now) {
            }
            for (int i = 0; i < 2; ++i)
                frame->toastMessage(1, QStringLiteral("burst %1").arg(count++));
            shared = item(count - 1)->getTime() == item(count - 2)->getTime();
        }
        QVERIFY2(shared, "no two toasts shared a millisecond");
        QCOMPARE(frame->getToastCount(), count);
        QCOMPARE(frame->livingMsgView()->msgItems().size(), count);
        // The badge as shown: "9+" from 9 on (the button's own number text says "9" for 9).
        QCOMPARE(frame->alertButton()->badge()->text(), count > 8 ? QStringLiteral("9+") : QString::number(count));
    }

    void popupKeepsToContentCorner()
    {
        frame->resize(1100, 700);
        QTRY_COMPARE(frame->width(), 1100);
        frame->toastMessage(1, QStringLiteral("placed"));
        QCOMPARE(frame->toastPopup()->pos(), expectedPopupPos());
        frame->resize(1400, 800);
        QTRY_COMPARE(frame->width(), 1400);
        QTRY_COMPARE(frame->toastPopup()->pos(), expectedPopupPos());
        QVERIFY(frame->toastPopup()->pos().x() > 1100 - frame->toastPopup()->width());
    }

    void linkToast()
    {
        frame->toastMessageWithLink(3, QStringLiteral("See HTTPS://help.example\nfirst\nsecond"),
                                    QStringLiteral("https://help.example"), QStringLiteral("help"));
        // The popup shows the replaced text; the url matched in its own case only.
        QTextDocument doc;
        doc.setHtml(frame->toastPopup()->text());
        QCOMPARE(doc.toPlainText(), QStringLiteral("See HTTPS://help.example\nfirst\nsecond"));
        QCOMPARE(frame->toastPopup()->property("toastWaning").toBool(), true);
        // The list's link ignores case; two line feeds make three lines.
        const QString listText = item(0)->msgLabel()->text();
        QVERIFY(listText.contains(QStringLiteral("<a href=\"https://help.example\"><span style=\"color:#effc35;\">help</span></a>")));
        QCOMPARE(listText.count(QStringLiteral("<br/>")), 2);

        frame->toastMessageWithLink(1, QStringLiteral("Open https://help.example"), QStringLiteral("https://help.example"),
                                    QStringLiteral("help"));
        doc.setHtml(frame->toastPopup()->text());
        QCOMPARE(doc.toPlainText(), QStringLiteral("Open help"));
        QCOMPARE(frame->toastPopup()->property("toastWaning").toBool(), false);
        QCOMPARE(frame->getToastCount(), 2);
    }

    void alertButtonOpensListMaximisedAgain()
    {
        TVCLivingMsgView *list = frame->livingMsgView();
        config_set_bool(App()->GlobalConfig(), "LivingMsgView", "MaximizedState", true);
        frame->on_alert_clicked();
        QTRY_VERIFY(list->isVisible());
        QVERIFY(list->getMaxState());
        QCOMPARE(frame->alertButton()->getButton()->property("showMode").toBool(), true);
        QCOMPARE(config_get_bool(App()->GlobalConfig(), "LivingMsgView", "showMode"), true);
        frame->on_alert_clicked();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(frame->alertButton()->getButton()->property("showMode").toBool(), false);
        QCOMPARE(config_get_bool(App()->GlobalConfig(), "LivingMsgView", "showMode"), false);
        config_set_bool(App()->GlobalConfig(), "LivingMsgView", "MaximizedState", false);
    }
};

TVC_TEST_MAIN_STUDIO(TestToasts)
#include "tst_toasts.moc"
