// The request and response log lines, their flag, and the masking of URLs in unflagged lines.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"
#include "tracelog.h"

#include <algorithm>

using namespace tvc::http;
using tracelog::testing::Record;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::LogCapture;

namespace {

// Sends requests whose URLs carry a marker text, captures the library's log and checks which lines
// may show it. Each test opens a capture before its request, runs the request against the local
// server and reads the captured lines back as simple records. Unflagged lines must stay free of
// the marker, flagged ones may hold the full URL, and texts hidden by the request must appear in
// neither. Lines can be written after the result has been delivered, so the tests with late lines
// poll the log before they judge it.
const QString kSecret = "S3CR3T";

struct Line {
    bool kr = false;
    int level = -1;
    QString message;
};

// Takes a fresh copy of the records logged under "libnetclient" so far, in their order. Later
// lines are not added to it, so code that waits for a line has to call this again.
QList<Line> netLines(const LogCapture &log)
{
    QList<Line> lines;
    for (const Record &record : log.lines("libnetclient")) {
        lines.append({record.kr, record.level, QString::fromStdString(record.message)});
    }
    return lines;
}

} // namespace

// The fixture keeps one server for all tests. Its routes are set once in initTestCase(), and each
// test makes its own LogCapture, so no test reads another's lines.
class LoggingTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;

    // A URL with a secret in its query, fragment and user info.
    QUrl secretUrl(const QString &path) const
    {
        // Puts the marker in all three parts that unflagged lines must drop. For "/json" the URL
        // ends in "/json?token=S3CR3T&x=1#fragS3CR3T", with "user:S3CR3T" before the host, so one
        // search for the marker covers every part.
        QUrl url = m_server.url(path + "?token=" + kSecret + "&x=1");
        url.setUserInfo("user:" + kSecret);
        url.setFragment("frag" + kSecret);
        return url;
    }

    // The form an unflagged line shows when the request gives no log text: the same address
    // without user info, query and fragment.
    QString plainUrl(const QString &path) const { return m_server.urlString(path); }

    // A failing QVERIFY2 returns from this helper only. The failure is recorded, but the calling
    // test goes on.
    static void verifyNoSecretUnflagged(const QList<Line> &lines)
    {
        for (const Line &line : lines) {
            if (!line.kr) {
                QVERIFY2(!line.message.contains(kSecret), qPrintable(line.message));
            }
        }
    }

private slots:
    // Runs before every test and data row, after the routes were registered, so the tests rely on
    // clear() leaving routes in place. It has to reset the request count, which
    // secretsStayInFlaggedLines waits on.
    void init() { m_server.clear(); }

    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/json", HttpTestResponse::json("{\"ok\":true}"));
        m_server.route("GET", "/charset", HttpTestResponse::ok("{\"a\":1}", "application/json; charset=utf-8"));
        m_server.route("GET", "/png", HttpTestResponse::ok("PNG", "image/png"));
        m_server.route("GET", "/fail", HttpTestResponse::json("{\"error\":\"bad\"}", 400));
        m_server.route("GET", "/slow", HttpTestResponse::ok("late").delayed(800));
        m_server.route("GET", "/silent", HttpTestResponse::noAnswer());
        // These two routes send the marker back in the body, so it can reach the log through the
        // response data as well as through the URL.
        m_server.route("GET", "/echo", HttpTestResponse::json("{\"token\":\"" + kSecret.toUtf8() + "\"}"));
        m_server.route("GET", "/echo-fail", HttpTestResponse::json("{\"bad\":\"" + kSecret.toUtf8() + "\"}", 400));
    }

    // A fixed log text stands in for the URL. Four lines are expected, in pairs: the start without
    // and with the flag, then the failure without and with it.
    void fixedTextOnFailure()
    {
        LogCapture log;
        const auto outcome = tvc::test::exchange(Request().url(secretUrl("/fail")).withLog("masked-call"));
        QVERIFY(outcome && outcome->failed);
        // Makes sure the marker really is in the error text. Otherwise its absence from the
        // unflagged failure line, which quotes that error, would prove nothing.
        QVERIFY(outcome->errors.contains(kSecret)); // the Qt error text names the URL
        const QList<Line> lines = netLines(log);
        verifyNoSecretUnflagged(lines);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].kr, false);
        QCOMPARE(lines[0].level, int(TVC_LOG_INFO));
        QCOMPARE(lines[0].message, QString("http request start: Get, url = masked-call."));
        QCOMPARE(lines[1].kr, true);
        // Only the flagged start line holds the full URL.
        QVERIFY(lines[1].message.contains(kSecret));
        QCOMPARE(lines[2].kr, false);
        QVERIFY(lines[2].message.startsWith("http response failed, url = masked-call, networkReplyError = "));
        QVERIFY(lines[2].message.contains(", statusCode = 400, Qt error: "));
        QVERIFY(lines[2].message.contains("masked-call"));
        QCOMPARE(lines[3].kr, true);
        // The answer's body is logged in the flagged line only.
        QVERIFY(lines[3].message.endsWith(", response data = {\"error\":\"bad\"}"));
        QVERIFY(lines[3].message.startsWith("http response failed, url = masked-call"));
        // Flagged or not, the failure lines use the fixed text, also inside the quoted Qt error.
        QVERIFY(!lines[3].message.contains(kSecret));
    }

    void responseLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("include");
        QTest::addColumn<QStringList>("expected"); // "0:" or "1:" for the flag, then the start of the text

        // A text body gives two lines: a short one with the log text "t", and a flagged one with
        // the real URL and the body.
        QTest::newRow("success, json body") << "/json" << int(LogInclude::All)
                                            << QStringList{"0:http response success, url = t, statusCode = 200",
                                                           "1:http response success, url = " + plainUrl("/json")
                                                               + ", statusCode = 200, response data = {\"ok\":true}"};
        QTest::newRow("success, json with charset")
            << "/charset" << int(LogInclude::Success)
            << QStringList{"0:http response success, url = t, statusCode = 200",
                           "1:http response success, url = " + plainUrl("/charset")
                               + ", statusCode = 200, response data = {\"a\":1}"};
        // An image body is not written to the log, so the flagged second line is left out.
        QTest::newRow("success, image: one line") << "/png" << int(LogInclude::All)
                                                  << QStringList{"0:http response success, url = t, statusCode = 200"};
        QTest::newRow("success, failures only: nothing") << "/json" << int(LogInclude::Failed) << QStringList{};
        QTest::newRow("failure, successes only: nothing") << "/fail" << int(LogInclude::Success) << QStringList{};
        // 7 is cast to LogInclude without matching a known choice; such a value must log nothing
        // rather than everything.
        QTest::newRow("unknown include: nothing") << "/json" << 7 << QStringList{};
    }

    void responseLines()
    {
        QFETCH(QString, path);
        QFETCH(int, include);
        QFETCH(QStringList, expected);
        LogCapture log;
        // Only the after-log is requested, so no start line appears and the count covers response
        // lines alone.
        QVERIFY(tvc::test::exchange(Request().url(m_server.url(path)).withAfterLog("t", LogInclude(include))));
        const QList<Line> lines = netLines(log);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].kr, expected[i].startsWith("1:"));
            // mid(2) cuts off the "0:" or "1:" marker that the line above compares with the flag.
            QCOMPARE(lines[i].message, expected[i].mid(2));
        }
    }

    // An empty log text falls back to the URL. This URL has no query, fragment or user info and
    // the body is an image, so a flagged copy would add nothing and each stage logs a single line.
    void emptyLogTextLogsTheUrlOnce()
    {
        LogCapture log;
        QVERIFY(tvc::test::exchange(
            Request().url(m_server.url("/png")).withLog([](const QString &) { return QString(); })));
        const QList<Line> lines = netLines(log);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].message, "http request start: Get, url = " + plainUrl("/png") + ".");
        QCOMPARE(lines[1].message, "http response success, url = " + plainUrl("/png") + ", statusCode = 200");
        QVERIFY(!lines[0].kr && !lines[1].kr);
    }

    // The log text function receives the URL after signing, with "msgpad" and "md" already
    // appended, so a function that masks URLs has to cope with those parameters too.
    void logTextFunctionSeesTheSignedUrl()
    {
        LogCapture log;
        QString seen;
        // The log text function may run on another thread, so both the write to seen and the later
        // read take this lock.
        QMutex mutex;
        QVERIFY(tvc::test::exchange(Request().hmacUrl(m_server.url("/png"), "k").withBeforeLog([&](const QString &url) {
            QMutexLocker locker(&mutex);
            seen = url;
            return QStringLiteral("signed call");
        })));
        QMutexLocker locker(&mutex);
        QVERIFY(seen.contains("msgpad=") && seen.contains("&md="));
        QCOMPARE(netLines(log).first().message, QString("http request start: Get, url = signed call."));
    }

    // Without any of the log calls, a successful request writes no line at all.
    void noLoggingAsked()
    {
        LogCapture log;
        QVERIFY(tvc::test::exchange(Request().url(m_server.url("/json"))));
        QVERIFY(netLines(log).isEmpty());
    }

    // A hidden text reaches no line at all, flagged or not: not in the URL (plain or
    // percent-encoded), the Qt error or the response data.
    void hiddenTextsReachNoLine_data()
    {
        QTest::addColumn<QString>("path");
        // 0 means that the row sets no timer; the test then leaves the request's default alone.
        QTest::addColumn<int>("timeout");
        QTest::newRow("success with the text in the answer") << "/echo" << 0;
        QTest::newRow("failure with the text in the answer") << "/echo-fail" << 0;
        QTest::newRow("timeout") << "/silent" << 200;
    }
    void hiddenTextsReachNoLine()
    {
        QFETCH(QString, path);
        QFETCH(int, timeout);
        LogCapture log;
        // Slash and plus change under percent-encoding, so the text appears in the URL as
        // "S3CR3T%2F%2B". A search for the plain form would not find it there.
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(kSecret + "/+"));
        QUrl url = secretUrl(path);
        url.setQuery(url.query() + "&key=" + encoded);
        Request request;
        // The log text function returns its input unchanged, so all masking must come from
        // hideInLogs(). The first hidden text is also the start of the second, so both can match
        // at the same place.
        request.url(url).withLog([](const QString &text) { return text; }).hideInLogs(kSecret).hideInLogs(kSecret + "/+");
        if (timeout > 0) {
            request.timeout(timeout);
        }
        const auto outcome = tvc::test::exchange(request);
        QVERIFY(outcome);
        const auto finished = [&] {
            const QList<Line> lines = netLines(log);
            // Two masked lines mean that both the start and the outcome have been logged. Checking
            // earlier could pass just because a line had not been written yet.
            return std::count_if(lines.begin(), lines.end(), [](const Line &line) { return line.message.contains("***"); }) >= 2;
        };
        QVERIFY(tvc::test::waitFor(finished));
        // Unlike verifyNoSecretUnflagged(), this loop makes no exception for flagged lines.
        for (const Line &line : netLines(log)) {
            QVERIFY2(!line.message.contains(kSecret), qPrintable(line.message));
            QVERIFY2(!line.message.contains(encoded), qPrintable(line.message));
        }
    }

    // Unflagged lines never show the query, fragment or user info of a URL, whether or not
    // the request masks its URL; the full URL appears only in flagged lines.
    void secretsStayInFlaggedLines_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("withLogText");
        // Five scenarios with and without a log text give ten rows. The names must match the
        // comparisons in the test, where any other name would fall through to the "/slow" route.
        for (const char *scenario : {"success", "failure", "timeout", "abort", "abortNotAllowed"}) {
            QTest::addRow("%s, no log text", scenario) << QString(scenario) << false;
            QTest::addRow("%s, log text", scenario) << QString(scenario) << true;
        }
    }

    void secretsStayInFlaggedLines()
    {
        QFETCH(QString, scenario);
        QFETCH(bool, withLogText);

        LogCapture log;
        // Both abort scenarios use "/slow": its delay keeps the request open while abortAll()
        // runs, and the request that refuses the abort can still finish with an answer.
        const QString path = scenario == "success"   ? "/json"
                             : scenario == "failure" ? "/fail"
                             : scenario == "timeout" ? "/silent"
                                                     : "/slow";
        Request request;
        request.url(secretUrl(path));
        if (withLogText) {
            request.withLog([](const QString &url) {
                QString masked = url;
                return masked.replace(kSecret, "***");
            });
        } else if (scenario == "success" || scenario == "failure") {
            request.withBeforeLog(LogTextFn([](const QString &) { return QString(); }));
            request.withAfterLog(LogTextFn([](const QString &) { return QString(); }), LogInclude::All);
        }
        if (scenario == "timeout") {
            request.timeout(200);
        }
        request.allowAbort(scenario != "abortNotAllowed");
        auto outcomes = std::make_shared<tvc::test::Outcomes>();
        request.result([outcomes](Reply reply) { outcomes->add(tvc::test::ReplySnapshot::of(reply)); });
        tvc::http::request(request);
        if (scenario.startsWith("abort")) {
            // Aborting only after the server has seen the request makes sure that a running
            // request is hit, not one still waiting to be sent.
            QVERIFY(tvc::test::waitFor([&] { return m_server.requestCount() > 0; }));
            abortAll(true);
        }
        QVERIFY(tvc::test::waitFor([&] { return outcomes->count() == 1; }));

        // Success and failure have no debug line of their own, so the null pointer skips the
        // checks that depend on it.
        const char *debugText = scenario == "timeout"           ? "request timeout. url: "
                                : scenario == "abort"           ? "request aborted. url: "
                                : scenario == "abortNotAllowed" ? "request abort not allowed. url: "
                                                                : nullptr;
        // The lines may be written on the worker's thread after the result was handed over.
        const auto complete = [debugText](const QList<Line> &lines) {
            const bool flaggedFull = std::any_of(lines.begin(), lines.end(), [](const Line &line) {
                return line.kr && line.message.contains("token=" + kSecret);
            });
            return flaggedFull && (!debugText || std::any_of(lines.begin(), lines.end(), [debugText](const Line &line) {
                return line.message.startsWith(debugText);
            }));
        };
        QVERIFY(tvc::test::waitFor([&] { return complete(netLines(log)); }));
        const QList<Line> lines = netLines(log);
        verifyNoSecretUnflagged(lines);
        if (debugText) {
            int unflagged = 0;
            for (const Line &line : lines) {
                // Flagged copies of the debug line are passed over; exactly one unflagged line
                // must remain, at debug level.
                if (line.message.startsWith(debugText) && !line.kr) {
                    ++unflagged;
                    QCOMPARE(line.level, int(TVC_LOG_DEBUG));
                    if (!withLogText) {
                        // Without a log text the library itself strips the URL, so
                        // "/silent?token=..." must be logged as the bare "/silent" address.
                        QCOMPARE(line.message, debugText + plainUrl(path));
                    } else {
                        // With a log text the function's result is shown instead, so its "***"
                        // must appear.
                        QVERIFY(line.message.contains("***"));
                    }
                }
            }
            QCOMPARE(unflagged, 1);
        }
    }
};

// As in the download tests, the library's own application class is needed for requests to run at
// all.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, LoggingTest)
#include "tst_logging.moc"
