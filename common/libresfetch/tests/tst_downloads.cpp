// Downloads through libnetclient against the loopback fixture: signed and unsigned requests,
// the headers they carry, waiting or not, missing settings, the temporary file and its rename,
// batches keyed by their original URL, download lists with package hand-off, and collisions.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ResTestSupport.h"
#include "TestEnvironment.h"
#include "ZipTestWriter.h"

#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "application.h"
#include "libnetclient.h"

#include <QMutex>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::LogCapture;
using tvc::test::ZipTestWriter;
using namespace tvc::test;

// Lets the type be a data table column and be read by QFETCH in the failure test; the macro has to
// stand outside every namespace.
Q_DECLARE_METATYPE(tvc::test::HttpTestResponse)

namespace {

// Collects the callbacks of single downloads. The callback may run on another thread than the
// test, so calls is read and written under the mutex. Tests hold it by shared_ptr, which keeps it
// alive for a callback that comes after the test function has returned.
struct Outcome {
    QMutex mutex;
    QList<QPair<TVCResEvents, QString>> calls;

    int count()
    {
        QMutexLocker locker(&mutex);
        return calls.size();
    }
    QPair<TVCResEvents, QString> first()
    {
        QMutexLocker locker(&mutex);
        // value(0) gives a default pair when nothing was recorded instead of failing an assertion,
        // so tests compare count() first.
        return calls.value(0);
    }
};

std::function<void(TVCResEvents, const QString &)> recordInto(const std::shared_ptr<Outcome> &outcome)
{
    // The lambda holds its own reference to the outcome, and one recorder can be passed for
    // several downloads: the entries simply add up.
    return [outcome](TVCResEvents event, const QString &url) {
        QMutexLocker locker(&outcome->mutex);
        outcome->calls.append({event, url});
    };
}

// Serves both batch callback forms: the map form fills event, the list form fills allOk and items.
// Both flags start as failure, so a success seen by a test was really reported. Tests poll calls
// under the mutex and read the other fields after it reached the expected number, which relies on
// each batch reporting once.
struct BatchOutcome {
    QMutex mutex;
    int calls = 0;
    QMap<QString, bool> results;
    bool allOk = false;
    TVCResEvents event = DownloadFailed;
    QJsonArray items;
};

} // namespace

// Tests call the static functions of TVCResCommonFuns and read progress from the manager, whose
// counters, like the gcc value and the service settings, outlive a single test. That is why init
// resets what it can and why tests that change the settings write them back. Each test gets a
// folder of its own for the saved files.
class DownloadsTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    TVCResourceManager *m_manager = nullptr;

    // Needs the folder made by init, and points into a different folder in each test.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        writeServiceSettings(m_server.urlString(""));
        // The header is a marker: singleDownload looks for it to prove that library downloads go
        // through the client's default headers.
        tvc::http::setDefaultRequestHeadersFactory([] {
            return QMap<QString, QVariant>{{"X-Default", "present"}};
        });
        // The factory is stored on the client thread: wait until new requests carry it.
        QTRY_VERIFY(!tvc::http::Request().request().rawHeader("X-Default").isEmpty());
        m_manager = TVCResourceManager::instance();
    }

    void init()
    {
        m_server.clear();
        // Routes are dropped separately from the recorded requests, so a path that one test serves
        // is unknown to the next.
        m_server.clearRoutes();
        // Assigning the new folder deletes the previous test's folder with its files.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // singleDownload and the batch test set other values, and this one is global.
        TVCResCommonFuns::setGcc("KR");
        m_manager->startDownloadResources({}); // counters back to 0
        QCOMPARE(m_manager->getCurrentDownloadNum(), 0);
    }

    void singleDownload_data()
    {
        QTest::addColumn<bool>("sign");
        QTest::newRow("unsigned") << false;
        QTest::newRow("signed") << true;
    }

    void singleDownload()
    {
        QFETCH(bool, sign);
        m_server.route("GET", "/res/file.bin", HttpTestResponse::ok("file body"));
        TVCResCommonFuns::setGcc("US");
        // The query holds an encoded space, so any decoding or second encoding of the address on
        // its way would show in the comparisons below.
        const QString url = m_server.urlString("/res/file.bin?a=1&b=x%20y");
        auto outcome = std::make_shared<Outcome>();

        // The three flags are, in order: count the item in the manager's progress, sign the
        // request, and wait for the end. With waiting on, the callback has run by the time the
        // call returns, so no polling is needed.
        TVCResCommonFuns::downloadResource(url, recordInto(outcome), path("file.bin"), false, sign, true, 5000);

        QCOMPARE(outcome->count(), 1); // waited for
        QCOMPARE(outcome->first().first, DownloadSuccess);
        // The callback reports the address the caller passed even when a signed one was requested,
        // so callers can use it as a key.
        QCOMPARE(outcome->first().second, url); // as given, unsigned
        QCOMPARE(readFile(path("file.bin")), QByteArray("file body"));
        // The body is first written under this name; after success it must have become the target
        // file.
        QVERIFY(!QFileInfo::exists(path("file.bin.temp")));
        QCOMPARE(m_server.requestCount(), 1);
        const RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("gcc"), QByteArray("US"));
        QCOMPARE(request.header("X-Default"), QByteArray("present"));
        if (sign) {
            const auto check = HttpTestServer::verifySignedUrl(request, kGatewayKey);
            QVERIFY2(check.valid, qPrintable(check.reason));
            // Taking the signature off must give back the caller's address byte for byte, query
            // included.
            QCOMPARE(check.unsignedUrl, url.toUtf8());
        } else {
            QCOMPARE(request.target, QByteArray("/res/file.bin?a=1&b=x%20y"));
            // These are the query items to look for on a signed request; an unsigned one must have
            // neither.
            QVERIFY(!request.hasQueryItem("msgpad") && !request.hasQueryItem("md"));
        }
    }

    void withoutWaitingTheCallbackComesLater()
    {
        // The delay of 100 ms makes sure the answer cannot be there yet when the count of 0 is
        // compared right after the call.
        m_server.route("GET", "/res/late.bin", HttpTestResponse::ok("late").delayed(100));
        auto outcome = std::make_shared<Outcome>();
        TVCResCommonFuns::downloadResource(m_server.urlString("/res/late.bin"), recordInto(outcome), path("late.bin"),
                                           true, false, false, 5000);
        QCOMPARE(outcome->count(), 0);
        QVERIFY(waitFor([&] { return outcome->count() == 1; }));
        QCOMPARE(outcome->first().first, DownloadSuccess);
        // countDownloaded: one finished item.
        QTRY_COMPARE(m_manager->getCurrentDownloadNum(), 1);
        // Time for a wrong second callback to arrive before the count is compared again.
        spin(100);
        QCOMPARE(outcome->count(), 1);
    }

    void missingSettingsFailClearly_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("sign");
        QTest::addColumn<QString>("logLine");
        // The address is usable here, so it is the signing step that has to refuse the download.
        QTest::newRow("signed without a key") << "/res/file.bin" << true << "gateway download key is not set";
        // Without signing no key is needed, so the address check alone must stop this one.
        QTest::newRow("empty url") << "" << false << "download url is empty";
    }

    void missingSettingsFailClearly()
    {
        QFETCH(QString, url);
        QFETCH(bool, sign);
        QFETCH(QString, logLine);
        writeServiceSettings(m_server.urlString(""), QByteArray());
        // An empty address is passed on as it is: urlString would turn it into the fixture's own
        // address, and the check for an empty one would not be reached.
        const QString full = url.isEmpty() ? QString() : m_server.urlString(url);
        LogCapture log;
        auto outcome = std::make_shared<Outcome>();

        TVCResCommonFuns::downloadResource(full, recordInto(outcome), path("x.bin"), true, sign, false, 5000);
        // Even a failure known at once is reported later when the caller does not wait, so callers
        // never get the callback from inside the call.
        QCOMPARE(outcome->count(), 0);
        QVERIFY(waitFor([&] { return outcome->count() == 1; }));
        QCOMPARE(outcome->first(), qMakePair(DownloadFailed, full));
        QVERIFY(log.contains(logLine, "resource/download"));
        // A failed item counts as finished; otherwise the progress of a batch with a failure would
        // not reach its end.
        QTRY_COMPARE(m_manager->getCurrentDownloadNum(), 1);
        QCOMPARE(m_server.requestCount(), 0);

        // Waiting: the callback has run when the call returns.
        TVCResCommonFuns::downloadResource(full, recordInto(outcome), path("x.bin"), false, sign, true, 5000);
        // The same outcome is used for both calls, so the count goes from 1 to 2.
        QCOMPARE(outcome->count(), 2);
        // Puts the key back for the tests that follow.
        writeServiceSettings(m_server.urlString(""));
    }

    void bodyGoesToATemporaryFileFirst()
    {
        // 10 bytes times 100 make 1000. The route below stalls after 500 of them for 800 ms, which
        // leaves a window in which the download is half done and can be looked at.
        const QByteArray body = QByteArray("0123456789").repeated(100);
        QVERIFY(writeFile(path("res.bin"), "old"));
        m_server.route("GET", "/res/slow.bin", HttpTestResponse::ok(body).stallAfter(500, 800));
        auto outcome = std::make_shared<Outcome>();
        TVCResCommonFuns::downloadResource(m_server.urlString("/res/slow.bin"), recordInto(outcome), path("res.bin"),
                                           false, false, false, 5000);
        // Once the temporary file exists the transfer is under way, and the target must still hold
        // its old content.
        QVERIFY(waitFor([&] { return QFileInfo::exists(path("res.bin.temp")); }));
        QCOMPARE(readFile(path("res.bin")), QByteArray("old"));
        QVERIFY(waitFor([&] { return outcome->count() == 1; }));
        QCOMPARE(outcome->first().first, DownloadSuccess);
        // All 1000 bytes must be there, which also shows that the half before the stall was not
        // taken for the whole.
        QCOMPARE(readFile(path("res.bin")), body);
        QVERIFY(!QFileInfo::exists(path("res.bin.temp")));
    }

    void failedDownloadKeepsTheOldFile_data()
    {
        // The rows fail at different points: after 500 of 1000 bytes have been written, with an
        // error status that may carry a body ("boom"), and without any answer. None of these may
        // reach the target file.
        QTest::addColumn<HttpTestResponse>("response");
        QTest::newRow("connection lost half-way")
            << HttpTestResponse::ok(QByteArray(1000, 'n')).stallAfter(500, 50, true);
        QTest::newRow("not found") << HttpTestResponse::notFound();
        QTest::newRow("server error") << HttpTestResponse(500, "boom");
        QTest::newRow("closed without answer") << HttpTestResponse::closeWithoutAnswer();
    }

    void failedDownloadKeepsTheOldFile()
    {
        QFETCH(HttpTestResponse, response);
        QVERIFY(writeFile(path("res.bin"), "old"));
        m_server.route("GET", "/res/bad.bin", response);
        auto outcome = std::make_shared<Outcome>();
        // Waits, but does not count the item, so progress plays no part here.
        TVCResCommonFuns::downloadResource(m_server.urlString("/res/bad.bin"), recordInto(outcome), path("res.bin"),
                                           false, false, true, 5000);
        QCOMPARE(outcome->count(), 1);
        QCOMPARE(outcome->first().first, DownloadFailed);
        QCOMPARE(readFile(path("res.bin")), QByteArray("old"));
        // A half-written temporary file has to be cleaned up as well, not only kept away from the
        // target.
        QVERIFY(!QFileInfo::exists(path("res.bin.temp")));
    }

    void batchResultsAreKeyedByTheOriginalUrl()
    {
        m_server.route("GET", "/b/one.json", HttpTestResponse::ok("[1]"));
        m_server.route("GET", "/b/two.json", HttpTestResponse::ok("[2]"));
        TVCResCommonFuns::setGcc("JP");
        // A query with an encoded space makes an unsuitable key if the address is changed anywhere
        // on the way; the result map must hold this very text.
        const QString one = m_server.urlString("/b/one.json?v=1&name=a%20b");
        const QString two = m_server.urlString("/b/two.json");
        // No route is set for this address, so it is the failing member of the first batch.
        const QString missing = m_server.urlString("/b/missing.json");
        auto outcome = std::make_shared<BatchOutcome>();
        // Used for both batches: calls goes from 1 to 2, and the other fields are overwritten by
        // the second.
        const auto callback = [outcome](const QMap<QString, bool> &results, TVCResEvents event) {
            QMutexLocker locker(&outcome->mutex);
            ++outcome->calls;
            outcome->results = results;
            outcome->event = event;
        };

        TVCResCommonFuns::downloadResources({{one, path("one.json")}, {missing, path("missing.json")}}, callback, true);
        // The condition takes the mutex itself because the callback may be writing at the same
        // moment.
        QVERIFY(waitFor([&] { QMutexLocker l(&outcome->mutex); return outcome->calls == 1; }));
        QCOMPARE(outcome->results, (QMap<QString, bool>{{one, true}, {missing, false}}));
        // One failed item makes the event of the whole batch a failure, although the map still
        // tells which item succeeded.
        QCOMPARE(outcome->event, DownloadFailed);
        // Both items are counted, the failed one included.
        QTRY_COMPARE(m_manager->getCurrentDownloadNum(), 2);
        QCOMPARE(readFile(path("one.json")), QByteArray("[1]"));
        for (const RecordedRequest &r : m_server.requests()) {
            QCOMPARE(r.header("gcc"), QByteArray("JP"));
            QVERIFY(!r.hasQueryItem("msgpad")); // never signed
        }

        // This batch is not counted: after it has ended, the number below must still be 2 and not
        // 4.
        TVCResCommonFuns::downloadResources({{one, path("one.json")}, {two, path("two.json")}}, callback, false);
        QVERIFY(waitFor([&] { QMutexLocker l(&outcome->mutex); return outcome->calls == 2; }));
        QCOMPARE(outcome->results, (QMap<QString, bool>{{one, true}, {two, true}}));
        QCOMPARE(outcome->event, DownloadSuccess);
        // Lets a late, wrong increment arrive before the number is compared.
        spin(50);
        QCOMPARE(m_manager->getCurrentDownloadNum(), 2);
    }

    void batchItemsNeverShareASaveFile()
    {
        // With both answers delayed by 50 ms, two downloads to one file would overlap if both were
        // started.
        m_server.route("GET", "/b/one.json", HttpTestResponse::ok("[1]").delayed(50));
        m_server.route("GET", "/b/two.json", HttpTestResponse::ok("[2]").delayed(50));
        const QString one = m_server.urlString("/b/one.json");
        const QString two = m_server.urlString("/b/two.json");
        auto outcome = std::make_shared<BatchOutcome>();
        LogCapture log;
        // QMap hands out its entries in key order, so one.json comes before two.json and gets the
        // file. The second item is refused without a request, and the batch still reports a result
        // for it.
        TVCResCommonFuns::downloadResources(
            {{one, path("same.json")}, {two, path("same.json")}},
            [outcome](const QMap<QString, bool> &results, TVCResEvents event) {
                QMutexLocker locker(&outcome->mutex);
                ++outcome->calls;
                outcome->results = results;
                outcome->event = event;
            },
            true);
        QVERIFY(waitFor([&] { QMutexLocker l(&outcome->mutex); return outcome->calls == 1; }));
        QCOMPARE(outcome->results, (QMap<QString, bool>{{one, true}, {two, false}}));
        // The refused item must not reach the server at all, not just lose its answer.
        QCOMPARE(m_server.requestCount(), 1);
        QCOMPARE(readFile(path("same.json")), QByteArray("[1]"));
        QVERIFY(log.contains("is taken by another item"));
        QTRY_COMPARE(m_manager->getCurrentDownloadNum(), 2); // progress still reaches the end
    }

    void emptyInputsSendNothing()
    {
        LogCapture log;
        // Atomic because a wrong callback could come from another thread. It may be captured by
        // reference since the test expects no callback to run.
        std::atomic<int> calls{0};
        TVCResCommonFuns::downloadResources(QMap<QString, QString>(),
                                            [&calls](const QMap<QString, bool> &, TVCResEvents) { ++calls; }, true);
        TVCResCommonFuns::downloadResources(QJsonArray(),
                                            [&calls](const QMap<QString, bool> &, bool, const QJsonArray &) { ++calls; },
                                            true, false);
        spin(200);
        // Neither overload calls back for an empty input, so a caller must not wait for an answer
        // in that case.
        QCOMPARE(calls.load(), 0);
        QCOMPARE(m_server.requestCount(), 0);
        // Two empty calls are made but the line appears once: only one of the two overloads writes
        // it.
        QCOMPARE(log.count("url is empty, stop donwload", "resource/download"), 1);
    }

    void downloadListHandsPackagesToTheManager()
    {
        // Inside the package two.png lies one folder deeper than one.png. The sub file entries
        // name just the file, so it has to be found below the package's folder.
        QVERIFY(writeFile(path("zips/motion.zip"), ZipTestWriter().file("motion/one.png", "ONE").file("motion/x/two.png", "TWO").bytes()));
        // This package is served under a name without an extension, so its address does not show
        // that it is one.
        QVERIFY(writeFile(path("zips/pack"), ZipTestWriter().file("pack/three.png", "THREE").bytes()));
        m_server.route("GET", "/f/a.png", HttpTestResponse::ok("A"));
        m_server.route("GET", "/pkgs/motion.zip", HttpTestResponse::ok(readFile(path("zips/motion.zip"))));
        m_server.route("GET", "/pkgs/pack", HttpTestResponse::ok(readFile(path("zips/pack"))));
        m_server.route("GET", "/f/list.zip.json", HttpTestResponse::ok("{}"));

        // In a sub file entry the web name is the name inside the package and the path is where
        // the file must end up; the name in between may be empty.
        const auto sub = [](const QString &web, const QString &name, const QString &where) {
            return QJsonObject{{"resource_web_name", web}, {"resource_name", name}, {"resource_path", where}};
        };
        // Four items cover the combinations of type and address: a plain file, a package by both,
        // a package by type alone, and a plain file whose address looks like a package. The first
        // package also asks for absent.png, which it does not contain.
        const QJsonArray items{
            QJsonObject{{"type", "png"}, {"resource_path", path("res/a.png")}, {"resource_url", m_server.urlString("/f/a.png")}},
            QJsonObject{{"type", "zip"},
                        {"resource_url", m_server.urlString("/pkgs/motion.zip")},
                        {"resource_sub_files", QJsonArray{sub("one.png", "first.png", path("res/img/first.png")),
                                                          sub("two.png", "", path("res/img/two.png")),
                                                          sub("absent.png", "", path("res/img/absent.png"))}}},
            // Type says package, the URL does not.
            QJsonObject{{"type", "zip"},
                        {"resource_url", m_server.urlString("/pkgs/pack")},
                        {"resource_sub_files", QJsonArray{sub("three.png", "", path("res/img/three.png"))}}},
            // The URL mentions ".zip", the type does not: saved at its own path, left as it is.
            QJsonObject{{"type", "json"}, {"resource_path", path("res/list.json")},
                        {"resource_url", m_server.urlString("/f/list.zip.json")}},
        };
        auto outcome = std::make_shared<BatchOutcome>();
        LogCapture log;
        TVCResCommonFuns::downloadResources(
            items,
            [outcome](const QMap<QString, bool> &results, bool allOk, const QJsonArray &list) {
                QMutexLocker locker(&outcome->mutex);
                ++outcome->calls;
                outcome->results = results;
                outcome->allOk = allOk;
                outcome->items = list;
            },
            true, false);

        // Unpacking is waited for by its results, separately from the batch callback further down,
        // since the two are different steps with no order between them assumed here.
        QVERIFY(waitFor([&] { return QFileInfo::exists(path("res/img/three.png")) && QFileInfo::exists(path("res/img/two.png")); }));
        QCOMPARE(readFile(path("res/a.png")), QByteArray("A"));
        QCOMPARE(readFile(path("res/img/first.png")), QByteArray("ONE"));
        QCOMPARE(readFile(path("res/img/two.png")), QByteArray("TWO"));
        QCOMPARE(readFile(path("res/img/three.png")), QByteArray("THREE"));
        // A sub file that the package lacks produces no file, and does not stop its neighbours
        // from being placed.
        QVERIFY(!QFileInfo::exists(path("res/img/absent.png")));
        QCOMPARE(readFile(path("res/list.json")), QByteArray("{}"));
        // The line is expected for the two items of type zip and for list.zip.json, whose address
        // contains ".zip"; a.png has neither. For the JSON file the line has no further effect, as
        // its unchanged content shows.
        QCOMPARE(log.count("this is zip file need uzip.", "resource/download"), 3);

        // Packages were saved in the temp folder under their own names, unpacked there and removed.
        const QString temp = QFileInfo(m_manager->getResourceTmpFilePath("motion.zip")).path();
        QVERIFY(log.contains("zip file name = motion.zip uzip success", "Zip/UZip"));
        QVERIFY(!QFileInfo::exists(temp + "/motion.zip"));
        // Only the package itself is removed: the unpacked files stay in the temp folder and keep
        // their inner folders.
        QCOMPARE(readFile(temp + "/motion/x/two.png"), QByteArray("TWO"));

        QVERIFY(waitFor([&] { QMutexLocker l(&outcome->mutex); return outcome->calls == 1; }));
        QCOMPARE(outcome->results.size(), 4);
        // This flag covers the downloads. It is true although absent.png could not be placed.
        QVERIFY(outcome->allOk);
        // The callback gets the list back as it was passed in, so the caller can match results to
        // its items.
        QCOMPARE(outcome->items, items);
        // A package counts as one item however many sub files it has: 1 + 1 + 1 + 1 = 4.
        QTRY_COMPARE(m_manager->getCurrentDownloadNum(), 4);
    }

    void packagesOfOneNameFromTwoUrlsStayApart()
    {
        // Both packages are called pkg.zip and unpack to pkg/same.txt, so in a shared temp folder
        // each could overwrite the other. The equal delays make them arrive close together, and
        // the different texts show whose file ended up where.
        m_server.route("GET", "/a/pkg.zip", HttpTestResponse::ok(ZipTestWriter().file("pkg/same.txt", "from a").bytes()).delayed(50));
        m_server.route("GET", "/b/pkg.zip", HttpTestResponse::ok(ZipTestWriter().file("pkg/same.txt", "from b").bytes()).delayed(50));
        const auto zipItem = [this](const QString &url, const QString &target) {
            return QJsonObject{{"type", "zip"}, {"resource_url", m_server.urlString(url)},
                               {"resource_sub_files", QJsonArray{QJsonObject{{"resource_web_name", "same.txt"},
                                                                             {"resource_name", ""},
                                                                             {"resource_path", target}}}}};
        };
        // No callback is passed, which must be accepted; the test watches the target files
        // instead.
        TVCResCommonFuns::downloadResources(QJsonArray{zipItem("/a/pkg.zip", path("a.txt")), zipItem("/b/pkg.zip", path("b.txt"))},
                                            nullptr, false, false);
        QVERIFY(waitFor([&] { return QFileInfo::exists(path("a.txt")) && QFileInfo::exists(path("b.txt")); }));
        QCOMPARE(readFile(path("a.txt")), QByteArray("from a"));
        QCOMPARE(readFile(path("b.txt")), QByteArray("from b"));
        // Equal names must not make the second package count as already fetched.
        QCOMPARE(m_server.requestCount(), 2);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, DownloadsTest)
#include "tst_downloads.moc"
