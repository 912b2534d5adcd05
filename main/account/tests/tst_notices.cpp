#include "TestEnvironment.h"
#include "ServicesStandIn.h"
#include "TestWait.h"
#include "UrlCatcher.h"

#include "TVCApp.h"
#include "TVCNoticeHandler.h"
#include "TVCNoticeView.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>

namespace {

// A zero time or an empty country leaves its key out altogether, so notice(5) describes a notice
// with no end and no country limit. The time is in milliseconds since the epoch.
QJsonObject notice(int seq, qint64 validUntil = 0, const QString &gcc = QString())
{
    QJsonObject object{{"noticeSeq", seq},
                       {"title", QStringLiteral("title %1").arg(seq)},
                       {"content", QStringLiteral("http://127.0.0.1/pages/notice.html")},
                       {"detailLink", QString()}};
    if (validUntil != 0)
        object.insert("validUntilAt", validUntil);
    if (!gcc.isEmpty())
        object.insert("gcc", gcc);
    return object;
}

QByteArray cacheBytes()
{
    QFile file(TVCNoticeHandler::cacheFilePath());
    // A cache that cannot be opened gives a marker text, so it cannot be mistaken for an empty
    // cache.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace


class TestNotices : public QObject {
    Q_OBJECT

    tvc::test::ServicesStandIn m_services;

    void setNotices(const QJsonArray &list)
    {
        // A failed QVERIFY returns from this helper only; the calling slot carries on, though it
        // is already marked as failed.
        QVERIFY(m_services.writeStateDocument("notices", QJsonObject{{"notices", list}}));
    }

    // One request; the notice the callback got, or {"timeout": true}.
    QVariantMap request(QObject *receiver)
    {
        QVariantMap got;
        bool called = false;
        TVCNoticeHandler::instance()->requestNotice(receiver, m_services.apiBase() + "/notices",
                                                    QString::fromLatin1(m_services.key()),
                                                    [&](const QVariantMap &notice) {
                                                        got = notice;
                                                        called = true;
                                                    });
        // An empty map is a valid answer meaning that nothing is left to show, so a timeout needs
        // a key of its own.
        if (!tvc::test::waitFor([&] { return called; }, 30000))
            return {{"timeout", true}};
        return got;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        // Numbers left in the cache would count as shown, and the first slot expects the file to
        // hold exactly its own.
        QFile::remove(TVCNoticeHandler::cacheFilePath());
    }

    void newestFirstAndOnce()
    {
        // The list is neither ascending nor descending, so the order 9, 7, 5 can only come from
        // sorting by number.
        setNotices({notice(5), notice(9), notice(7)});
        QObject receiver;
        QCOMPARE(request(&receiver).value("noticeSeq").toInt(), 9);
        QCOMPARE(cacheBytes(), QByteArray(" 9"));
        QCOMPARE(request(&receiver).value("noticeSeq").toInt(), 7);
        QCOMPARE(cacheBytes(), QByteArray(" 9 7"));
        QCOMPARE(request(&receiver).value("noticeSeq").toInt(), 5);
        QCOMPARE(cacheBytes(), QByteArray(" 9 7 5"));
        const QVariantMap none = request(&receiver);
        QVERIFY(!none.contains("timeout"));
        QVERIFY(none.isEmpty());
        QCOMPARE(cacheBytes(), QByteArray(" 9 7 5"));
    }

    void expiredIsRecordedUnseen()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Taken from the highest number down, 21 and 20 have run out and are recorded without
        // being delivered; then 19, valid for another hour, is delivered. That gives the order 21
        // 20 19 after the tokens of the previous slot.
        setNotices({notice(19, now + 3600000), notice(20, now - 1000), notice(21, now - 2000)});
        QObject receiver;
        QCOMPARE(request(&receiver).value("noticeSeq").toInt(), 19);
        QCOMPARE(cacheBytes(), QByteArray(" 9 7 5 21 20 19"));
    }

    void onlyTheCountryOfTheLocale()
    {
        // The test's locale is "en-US": the header "gcc" is "US".
        setNotices({notice(31, 0, "KR"), notice(30, 0, "US")});
        QObject receiver;
        QCOMPARE(request(&receiver).value("noticeSeq").toInt(), 30);
        // Notice 31 is newer but meant for another country, and it is not delivered later either.
        // A timeout would fail here too, since its map has one key.
        QVERIFY(request(&receiver).isEmpty());
    }

    void noNoticesShowsNothing()
    {
        setNotices({});
        const QByteArray before = cacheBytes();
        QObject receiver;
        const QVariantMap got = request(&receiver);
        QVERIFY(!got.contains("timeout"));
        QVERIFY(got.isEmpty());
        QCOMPARE(cacheBytes(), before);
        QVERIFY(m_services.requestsTo("/talvo_pc/api/notices").last().value("signatureOk").toBool());
    }

    void goneReceiverGetsNoCall()
    {
        setNotices({notice(40)});
        bool called = false;
        auto *receiver = new QObject;
        TVCNoticeHandler::instance()->requestNotice(receiver, m_services.apiBase() + "/notices",
                                                    QString::fromLatin1(m_services.key()),
                                                    [&](const QVariantMap &) { called = true; });
        // The receiver is deleted before control returns to the event loop, so the reply finds it
        // gone.
        delete receiver;
        const int before = m_services.requestsTo("/talvo_pc/api/notices").size();
        QVERIFY(tvc::test::waitFor([&] { return m_services.requestsTo("/talvo_pc/api/notices").size() > before; }));
        // The request has reached the server by now; the extra time lets a wrongly made callback
        // arrive before the check.
        tvc::test::spin(200);
        QVERIFY(!called);
    }

    void cacheTokens()
    {
        TVCNoticeHandler *handler = TVCNoticeHandler::instance();
        // Empties what earlier slots left waiting, so the results below depend only on the lists
        // parsed here.
        while (!handler->takeNoticeToShow().isEmpty()) {
        }
        // A notice without a number is notice 0; a token of letters in the file reads as 0 too.
        handler->parseNotices(R"([{"title":"no number"}])");
        QFile file(TVCNoticeHandler::cacheFilePath());
        QVERIFY(file.open(QIODevice::Append));
        file.write("  abc");
        // Closing writes the buffered token to disk before the handler reads the file.
        file.close();
        QVERIFY(handler->takeNoticeToShow().isEmpty());
        handler->parseNotices(R"([{"noticeSeq":41}])");
        // Number 41 is not in the file, so it is still delivered: the odd token blocks notice 0
        // and nothing else.
        QCOMPARE(handler->takeNoticeToShow().value("noticeSeq").toInt(), 41);
    }

    void learnMoreOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://talvo.test/more" << true;
        QTest::newRow("http") << "http://talvo.test/more" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("custom") << "talvo://run" << false;
    }

    void learnMoreOpensOnlyWebLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        // All four schemes of the table are caught, so a link wrongly opened as file or talvo
        // would be counted as well.
        tvc::test::UrlCatcher catcher({"http", "https", "file", "talvo"});
        TVCNoticeView view(m_services.baseUrl() + "/pages/notice.html", "title", link);
        auto *more = view.findChild<QPushButton *>("learnMoreButton");
        // The dialog is not on screen yet, so isVisible() would be false for either state;
        // isHidden() tells whether the button was hidden explicitly.
        QVERIFY(!more->isHidden());
        // exec() blocks in its own event loop, so the click has to be queued beforehand and fires
        // once that loop runs.
        QTimer::singleShot(0, more, &QPushButton::click);
        QCOMPARE(view.exec(), int(QDialog::Accepted));
        QCOMPARE(catcher.urls.size(), opened ? 1 : 0);
    }

    void confirmEndsWithoutEngine()
    {
        TVCNoticeView view(m_services.baseUrl() + "/pages/notice.html", "title", QString());
        QVERIFY(view.findChild<QPushButton *>("learnMoreButton")->isHidden());
        QTimer::singleShot(0, view.findChild<QPushButton *>("confirmButton"), &QPushButton::click);
        QCOMPARE(view.exec(), int(QDialog::Accepted));
    }
};

TVC_TEST_MAIN_STUDIO(TestNotices)
#include "tst_notices.moc"
