// The Giphy API worker on its own thread against the loopback Giphy stand-in: one request at a
// time, equal URLs dropped, the reply's parsing (meta, sizes, renditions), redirects, the loading
// hint after 500 ms, the 10 s time-out emptying the queue, and no API key in the log.
#include "GiphyWebHandler.h"

#include "GiphyStandIn.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using tvc::test::GiphyStandIn;

// The worker's signals, queued to the test's thread: a spy of the worker itself records on the
// worker's thread, where a quick answer can come before the spy's wait has read its count.
class WorkerSignals : public QObject {
    Q_OBJECT
signals:
    void FetchResult(ResponData data);
    void FetchError(RequestTaskData task, RequestErrorInfo errorInfo);
    void LoadingVisible(RequestTaskData task, bool visible);
};

class TestGiphyApi : public QObject {
    Q_OBJECT

    GiphyStandIn giphy;
    QThread thread;
    // Has no parent, since a QObject with one cannot change threads; the thread's finished signal
    // deletes it.
    GiphyWebHandler *handler = nullptr;
    WorkerSignals worker;
    QObject target;

    // Builds one request: task("search", 0, "cat") ends in offset=0&lang=en&q=cat. The worker
    // drops equal URLs, so cases vary the offset to get distinct tasks. The keyword is not
    // percent-encoded here.
    RequestTaskData task(const QString &endpoint, int offset, const QString &keyword = QString())
    {
        RequestTaskData data;
        data.keyword = keyword;
        data.url = giphy.address() + QStringLiteral("/v1/stickers/%1?api_key=%2&limit=3&rating=G&offset=%3&lang=en")
                                         .arg(endpoint, QLatin1String(GiphyStandIn::kApiKey))
                                         .arg(offset);
        if (!keyword.isEmpty())
            data.url += QStringLiteral("&q=") + keyword;
        data.target = &target;
        return data;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(giphy.start());
        // Queued connections copy their arguments through the meta-type system, so the types are
        // registered before any signal can be queued.
        tvc_register_giphy_types();
        handler = new GiphyWebHandler;
        connect(handler, &GiphyWebHandler::FetchResult, &worker, &WorkerSignals::FetchResult, Qt::QueuedConnection);
        connect(handler, &GiphyWebHandler::FetchError, &worker, &WorkerSignals::FetchError, Qt::QueuedConnection);
        connect(handler, &GiphyWebHandler::LoadingVisible, &worker, &WorkerSignals::LoadingVisible,
                Qt::QueuedConnection);
        handler->moveToThread(&thread);
        // Deferred deletes are still carried out as a QThread finishes, so the worker is destroyed
        // on its own thread.
        connect(&thread, &QThread::finished, handler, &QObject::deleteLater);
        thread.start();
    }

    void cleanupTestCase()
    {
        thread.quit();
        // Destroying a QThread that still runs aborts the program, so its end is awaited before
        // the member goes.
        thread.wait();
    }

    void init()
    {
        // Runs before each case and each data row, so a mode, delay or hold left by a case that
        // stopped early does not spread, and request counts start from zero.
        giphy.setMode(GiphyStandIn::Mode::Normal);
        giphy.setApiDelay(0);
        giphy.setApiHold({});
        giphy.server().clear();
    }

    void parsesPagesAndRenditions()
    {
        QSignalSpy results(&worker, &WorkerSignals::FetchResult);
        // The nonzero offset shows that the value goes out in the URL and comes back in the page,
        // whose first sticker is then s3.
        handler->postFetch(task(QStringLiteral("trending"), 3));
        QVERIFY(results.wait(20000));
        const ResponData data = results.first().first().value<ResponData>();
        QCOMPARE(data.status, 200);
        QCOMPARE(data.offset, 3);
        QCOMPARE(data.count, 3);
        QCOMPARE(data.totalCount, 60);
        QCOMPARE(data.data.size(), 3);
        QCOMPARE(data.data.first().id, QStringLiteral("s3"));
        QCOMPARE(data.data.first().previewSize, QSize(200, 100));
        QCOMPARE(data.data.first().originalSize, QSize(480, 240));
        QVERIFY(data.data.first().originalUrl.endsWith(QLatin1String("/media/s3/giphy.gif")));
        QCOMPARE(data.taskData.target.data(), &target);
    }

    // The renditions in order of preference; a numeric size reads as 0.
    void renditionFallback_data()
    {
        QTest::addColumn<QByteArray>("images");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QSize>("size");
        QTest::newRow("downsampled") << QByteArray(R"({"fixed_width_downsampled":{"url":"a","width":"200","height":"100"},
            "preview_gif":{"url":"b","width":"1","height":"1"}})") << "a" << QSize(200, 100);
        // A key with an empty object counts as absent, and the next rendition is used.
        QTest::newRow("empty downsampled") << QByteArray(R"({"fixed_width_downsampled":{},
            "preview_gif":{"url":"b","width":"20","height":"10"}})") << "b" << QSize(20, 10);
        QTest::newRow("still") << QByteArray(R"({"fixed_width_still":{"url":"c","width":"7","height":"8"}})") << "c"
                               << QSize(7, 8);
        // Width and height are read from JSON strings; given as numbers they yield 0 x 0 while the
        // URL is still taken.
        QTest::newRow("numeric sizes") << QByteArray(R"({"preview_gif":{"url":"d","width":200,"height":100}})") << "d"
                                       << QSize(0, 0);
    }

    void renditionFallback()
    {
        QFETCH(QByteArray, images);
        QFETCH(QString, url);
        QFETCH(QSize, size);
        GiphyData data;
        GiphyWebHandler::parseImages(QJsonDocument::fromJson(images).object(), data);
        QCOMPARE(data.previewUrl, url);
        QCOMPARE(data.previewSize, size);
    }

    void metaRules()
    {
        ResponData limited;
        // A reply with only a meta status parses well: a refusal by the service is a result with
        // its status, not a parse error.
        QVERIFY(GiphyWebHandler::parseResponse(R"({"meta":{"status":429}})", limited));
        QCOMPARE(limited.status, 429);
        QVERIFY(limited.data.isEmpty());
        QCOMPARE(limited.offset + limited.count + limited.totalCount, 0);
        ResponData none;
        QVERIFY(!GiphyWebHandler::parseResponse(R"({"data":[]})", none));
        QVERIFY(!GiphyWebHandler::parseResponse(R"({"meta":{}})", none));
        QVERIFY(!GiphyWebHandler::parseResponse("{\"meta\":", none));
    }

    // What the stand-in's failures reach the panel as.
    void failures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<QString>("message");
        // Rate limiting arrives as a result with status 429, so this row alone expects no error.
        QTest::newRow("429") << int(GiphyStandIn::Mode::RateLimited) << false << QString();
        QTest::newRow("no meta") << int(GiphyStandIn::Mode::NoMeta) << true
                                 << QStringLiteral("parse sticker list json data error.");
        QTest::newRow("bad json") << int(GiphyStandIn::Mode::BadJson) << true
                                  << QStringLiteral("parse sticker list json data error.");
        QTest::newRow("302") << int(GiphyStandIn::Mode::Redirect) << true << QStringLiteral("Request was redirected.");
    }

    void failures()
    {
        QFETCH(int, mode);
        QFETCH(bool, isError);
        QFETCH(QString, message);
        giphy.setMode(GiphyStandIn::Mode(mode));
        QSignalSpy results(&worker, &WorkerSignals::FetchResult);
        QSignalSpy errors(&worker, &WorkerSignals::FetchError);
        handler->postFetch(task(QStringLiteral("trending"), 0));
        QTRY_COMPARE_WITH_TIMEOUT(results.size() + errors.size(), 1, 5000);
        QCOMPARE(errors.size(), isError ? 1 : 0);
        if (isError) {
            const RequestErrorInfo info = errors.first().at(1).value<RequestErrorInfo>();
            QCOMPARE(info.errorType, 1);
            QCOMPARE(info.errorMessage, message);
        } else {
            QCOMPARE(results.first().first().value<ResponData>().status, 429);
        }
        // The next task still runs.
        giphy.setMode(GiphyStandIn::Mode::Normal);
        handler->postFetch(task(QStringLiteral("trending"), 6));
        // After an error row this is the first result; after the 429 row it is the second.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), isError ? 1 : 2, 5000);
        // No row, the redirect among them, may lead to a request for /elsewhere.
        for (const tvc::test::RecordedRequest &request : giphy.server().requests())
            QVERIFY(request.path != "/elsewhere");
    }

    // One request in flight; an equal URL in flight or first in the queue is dropped.
    void serialAndDeduplicated()
    {
        giphy.setApiDelay(300);
        QSignalSpy results(&worker, &WorkerSignals::FetchResult);
        const RequestTaskData first = task(QStringLiteral("trending"), 0);
        const RequestTaskData second = task(QStringLiteral("search"), 0, QStringLiteral("cat"));
        handler->postFetch(first);
        // Once the server has seen the request it is surely in flight, so the repeat below tests
        // that rule and not the queue's.
        QVERIFY(giphy.server().waitForRequests(1));
        handler->postFetch(first);  // in flight
        handler->postFetch(second); // queued
        handler->postFetch(second); // first in queue
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 5000);
        // Longer than the 300 ms delay, so a third request would have been answered by now.
        QTest::qWait(400); // nothing further comes
        QCOMPARE(results.size(), 2);
        const QList<tvc::test::RecordedRequest> sent = giphy.apiRequests();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path, QByteArray("/v1/stickers/trending"));
        QCOMPARE(sent.at(1).queryValue(QStringLiteral("q")), QStringLiteral("cat"));
        QCOMPARE(results.at(1).first().value<ResponData>().taskData.keyword, QStringLiteral("cat"));
    }

    // The hint shows when a request still runs after half a second by the worker's own timer. The
    // times are taken on the worker's thread from just before the post, so they are at least the
    // worker's own: a quicker answer never shows it, and a shown hint came no earlier than its
    // delay (a coarse timer may fire 5 % early). The slow answer is held until the hint shows.
    void loadingShownOnceAfterHalfASecond()
    {
        QSignalSpy loading(&worker, &WorkerSignals::LoadingVisible);
        QSignalSpy results(&worker, &WorkerSignals::FetchResult);
        auto shown = std::make_shared<std::atomic_bool>(false);
        // Atomic because the worker's thread writes them and the test's thread reads them; -1
        // means not yet.
        std::atomic<qint64> shownAfter{-1};
        std::atomic<qint64> answeredAfter{-1};
        QElapsedTimer sincePost;
        // The direct connection runs the lambda on the worker's thread at the moment of the
        // signal, without the delay of a queue.
        const QMetaObject::Connection hint = connect(
            handler, &GiphyWebHandler::LoadingVisible, handler,
            [&, shown](const RequestTaskData &, bool visible) {
                if (visible) {
                    shownAfter = sincePost.elapsed();
                    *shown = true;
                }
            },
            Qt::DirectConnection);
        const QMetaObject::Connection answer = connect(
            handler, &GiphyWebHandler::FetchResult, handler,
            [&](const ResponData &) { answeredAfter = sincePost.elapsed(); }, Qt::DirectConnection);
        // The lambdas hold references to locals, so they are disconnected on every way out, a
        // failed check's early return included.
        const auto cleanup = qScopeGuard([&] {
            disconnect(hint);
            disconnect(answer);
            giphy.setApiHold({});
        });
        // With a 500 ms delay this is 475 ms.
        const qint64 earliest = GiphyWebHandler::kLoadingDelayMs * 95 / 100;

        sincePost.start();
        handler->postFetch(task(QStringLiteral("trending"), 0));
        QVERIFY(results.wait(20000));
        QVERIFY(!loading.isEmpty());
        QCOMPARE(loading.last().at(1).toBool(), false); // the hide comes last
        if (answeredAfter < earliest)
            QCOMPARE(loading.size(), 1);
        // A slower answer may come just before or just after the hint, so both outcomes pass; two
        // signals mean a show and then the hide.
        if (loading.size() > 1) {
            QCOMPARE(loading.size(), 2);
            QVERIFY2(shownAfter >= earliest, qPrintable(QString::number(shownAfter)));
        }

        // The second round starts with everything reset; with the old flag still set, the hold
        // would open at once.
        loading.clear();
        *shown = false;
        shownAfter = -1;
        giphy.setApiHold([shown] { return shown->load(); });
        sincePost.start();
        handler->postFetch(task(QStringLiteral("trending"), 3));
        QVERIFY(results.wait(20000));
        // The answer waits for the hint, so here the count is exact: one show, one hide.
        QCOMPARE(loading.size(), 2);
        QCOMPARE(loading.at(0).at(1).toBool(), true);
        QCOMPARE(loading.at(1).at(1).toBool(), false);
        QVERIFY2(shownAfter >= earliest, qPrintable(QString::number(shownAfter)));
    }

    // A stall ends after 10 s with a time-out, the waiting tasks gone, and no key in the log.
    void stallEmptiesTheQueue()
    {
        tvc::test::LogCapture log;
        giphy.setMode(GiphyStandIn::Mode::Stall);
        QSignalSpy errors(&worker, &WorkerSignals::FetchError);
        QSignalSpy results(&worker, &WorkerSignals::FetchResult);
        handler->postFetch(task(QStringLiteral("trending"), 0));
        // The first task has to be out before the others are posted, so that they wait in the
        // queue when the time-out strikes.
        QVERIFY(giphy.server().waitForRequests(1));
        handler->postFetch(task(QStringLiteral("trending"), 3));
        handler->postFetch(task(QStringLiteral("trending"), 6));
        // The test allows 10 s beyond the worker's own limit, so that the worker's time-out ends
        // the wait.
        QVERIFY(errors.wait(GiphyWebHandler::kTimeoutMs + 10000));
        // Type 0 marks the time-out; the parse and redirect errors above have type 1.
        QCOMPARE(errors.first().at(1).value<RequestErrorInfo>().errorType, 0);
        QCOMPARE(errors.first().at(1).value<RequestErrorInfo>().errorMessage, QStringLiteral("Request time out."));
        QVERIFY(log.contains(QStringLiteral("Request time out 10 s.")));
        giphy.setMode(GiphyStandIn::Mode::Normal);
        handler->postFetch(task(QStringLiteral("trending"), 9));
        QVERIFY(results.wait(5000));
        // The first result is that of offset 9, so nothing came for offsets 3 and 6.
        QCOMPARE(results.first().first().value<ResponData>().offset, 9);
        QCOMPARE(giphy.apiRequests().size(), 2); // the two waiting tasks never went out
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(QLatin1String(GiphyStandIn::kApiKey)), qPrintable(line));
    }

    void keyMaskedInLoggedUrls()
    {
        tvc::test::LogCapture log;
        QSignalSpy errors(&worker, &WorkerSignals::FetchError);
        // An endpoint that fails makes the worker log the request's URL.
        handler->postFetch(task(QStringLiteral("missing"), 0));
        QVERIFY(errors.wait(5000));
        QVERIFY(log.contains(QStringLiteral("api_key=***&limit=3")));
        for (const QString &line : log.messages())
            QVERIFY2(!line.contains(QLatin1String(GiphyStandIn::kApiKey)), qPrintable(line));
        // Only the value of api_key is replaced; the parameters after it stay readable.
        QCOMPARE(GiphyWebHandler::maskedUrl(QStringLiteral("https://h/v1/stickers/search?api_key=SECRET&limit=3&q=a")),
                 QStringLiteral("https://h/v1/stickers/search?api_key=***&limit=3&q=a"));
    }
};

// The Q_OBJECT classes sit in this .cpp, so the .moc include below has to follow them; without it
// their meta-object code would be missing at link time.
TVC_TEST_MAIN(TestGiphyApi)
#include "tst_giphy_api.moc"
