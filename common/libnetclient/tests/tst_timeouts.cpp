// The request timer and the download stall timer.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::byName;
using tvc::test::Outcomes;
using tvc::test::ReplySnapshot;

// Every request passes through collected(), which records its end in a shared Outcomes. The tests
// wait until the expected number of snapshots is in and only then look at times, errors and files.
class TimeoutsTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    QTemporaryDir m_dir;

    static Request collected(const Request &request, const std::shared_ptr<Outcomes> &outcomes, const QString &name,
                             const QElapsedTimer &clock)
    {
        request.failResult([outcomes, name](Reply) { outcomes->note(name + " fail"); })
            .okResult([outcomes, name](Reply) { outcomes->note(name + " ok"); })
            .result([outcomes, name, &clock](Reply reply) {
                // The clock is captured by reference and has to outlive the request, while
                // outcomes is kept alive by the shared pointer.
                ReplySnapshot s = ReplySnapshot::of(reply);
                // From here on percent is a time in milliseconds since the clock started, so every
                // check of percent in this class is about duration, not progress.
                s.percent = int(clock.elapsed()); // reused: when it ended
                // The name travels in contentType because defaultTimers() collects three requests
                // in one Outcomes and has to tell them apart.
                s.contentType = name;
                outcomes->add(s);
            });
        return request;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/silent", HttpTestResponse::noAnswer());
        // 1000 of 100000 bytes arrive and then nothing more, so the download has begun when it
        // falls silent.
        m_server.route("GET", "/stall", HttpTestResponse::generated(100000).stallAfter(1000));
        // 80000 bytes at 5000 a second take about 16 seconds, just longer than the 15 second
        // timers this body has to outlast.
        m_server.route("GET", "/trickle", HttpTestResponse::generated(80000).throttled(5000));
        // At 20000 bytes a second this body needs about 50 seconds, so a 2 second timeout always
        // finds data still flowing.
        m_server.route("GET", "/flowing", HttpTestResponse::generated(1000000).throttled(20000));
    }

    void explicitTimeout()
    {
        auto outcomes = std::make_shared<Outcomes>();
        QElapsedTimer clock;
        clock.start();
        request(collected(Request().url(m_server.url("/silent")).timeout(300), outcomes, "silent", clock));
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        const ReplySnapshot s = outcomes->snapshots().first();
        QVERIFY(s.timeout && !s.failed && !s.ok && !s.aborted);
        // The lower bound shows that the timer did not fire early. The upper one leaves room for a
        // slow machine yet stays well below the 15000 ms default.
        QVERIFY2(s.percent >= 300 && s.percent < 3000, qPrintable(QString::number(s.percent)));
        QCOMPARE(s.requestErrors, QString("request timed out, timeout: 300ms"));
        QVERIFY(s.errors.endsWith("\nrequest timed out, timeout: 300ms"));
        // The reply's text is longer than the suffix, so something precedes the timeout message
        // there; the request's own errors hold that message alone.
        QVERIFY(s.errors.size() > QString("\nrequest timed out, timeout: 300ms").size());
        QCOMPARE(outcomes->events(), QStringList{"silent fail"});
    }

    void downloadTimeoutWhileDataFlows()
    {
        auto outcomes = std::make_shared<Outcomes>();
        QElapsedTimer clock;
        clock.start();
        // A timeout set explicitly limits the whole download. Arriving data does not extend it.
        request(collected(Request()
                              .url(m_server.url("/flowing"))
                              .forDownload(true)
                              .saveFilePath(m_dir.filePath("flowing.bin"))
                              .timeout(2000),
                          outcomes, "flowing", clock));
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));
        const ReplySnapshot s = outcomes->snapshots().first();
        QVERIFY(s.timeout);
        QVERIFY(s.percent >= 2000 && s.percent < 5000);
        QVERIFY(s.downloadedBytes > 0);
        QCOMPARE(s.requestErrors, QString("request timed out, timeout: 2000ms"));
        QVERIFY(!QFile::exists(m_dir.filePath("flowing.bin")));
        // The partial data sits under the target name plus ".temp", and a timeout has to remove
        // that file too.
        QVERIFY(!QFile::exists(m_dir.filePath("flowing.bin.temp")));
    }

    // The default 15 s request timer and the 15 s stall timer, and a slow download that keeps
    // its stall timer fed for longer than 15 s; run together to share the wait.
    void defaultTimers()
    {
        auto outcomes = std::make_shared<Outcomes>();
        QElapsedTimer clock;
        clock.start();
        request(collected(Request().url(m_server.url("/silent")), outcomes, "silent", clock));
        // Only a folder is given, so the library picks the file name; the checks below read it
        // back from downloadFilePath.
        request(collected(Request().url(m_server.url("/stall")).forDownload(true).saveDir(m_dir.path()), outcomes,
                          "stall", clock));
        request(collected(
            Request().url(m_server.url("/trickle")).forDownload(true).saveFilePath(m_dir.filePath("trickle.bin")),
            outcomes, "trickle", clock));
        // The three run side by side, so the wait is about as long as the slowest one, roughly 16
        // seconds, and 40 leaves a margin.
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 3; }, 40000));

        const ReplySnapshot silent = byName(outcomes, "silent");
        QVERIFY(silent.timeout);
        QCOMPARE(silent.requestErrors, QString("request timed out, timeout: 15000ms"));
        QVERIFY(silent.percent >= 15000 && silent.percent < 20000);

        const ReplySnapshot stall = byName(outcomes, "stall");
        QVERIFY(stall.timeout);
        // Both timers produce the same text. The stall timer is recognised by the request: a
        // download that was given no timeout of its own.
        QCOMPARE(stall.requestErrors, QString("request timed out, timeout: 15000ms"));
        QVERIFY(stall.percent >= 15000 && stall.percent < 20000);
        QVERIFY(!stall.downloadFilePath.isEmpty());
        QVERIFY(!QFile::exists(stall.downloadFilePath));
        QVERIFY(!QFile::exists(stall.downloadFilePath + ".temp"));

        const ReplySnapshot trickle = byName(outcomes, "trickle");
        QVERIFY2(trickle.ok, qPrintable(trickle.errors));
        // Lasting beyond 15000 ms and still ending well shows that a default download has no
        // overall limit, only one on silence.
        QVERIFY(trickle.percent > 15000);
        QCOMPARE(QFileInfo(m_dir.filePath("trickle.bin")).size(), 80000);
        QCOMPARE(outcomes->events().count("silent fail"), 1);
        QCOMPARE(outcomes->events().count("stall fail"), 1);
        QCOMPARE(outcomes->events().count("trickle ok"), 1);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, TimeoutsTest)
#include "tst_timeouts.moc"
