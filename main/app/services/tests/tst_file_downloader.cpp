/*
 * Runs TVCFileDownloader against a local HTTP server and checks four outcomes: the files on disk,
 * the downloadResult signals, the task callbacks and the list of tasks waiting for a retry. A test
 * sets its routes, creates a downloader with a Results collector, calls Get and waits until the
 * expected number of results has arrived. The server is started once and shared, while its routes
 * and the save folder are renewed before each test. Since downloads finish asynchronously, files
 * and lists are read only after the wait, and the absence of a result is shown by a fixed pause.
 */
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestEnvironment.h"

#include "application.h"
#include "HttpTestServer.h"
#include "TestWait.h"
#include "TVCFileDownloader.h"
#include "TVCNetworkMonitor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

// Lets HttpTestResponse serve as a data column, which truncatedBodyKeepsOldFile_data and
// failures_data rely on.
Q_DECLARE_METATYPE(tvc::test::HttpTestResponse)

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::waitFor;

using tvc::test::readFile;
using tvc::test::writeFile;

namespace {

// Collects the downloadResult signals on the test thread.
struct Results : QObject {
    // Results in order of arrival. Nothing is ever removed, so an index stays valid for the whole
    // test.
    QList<TaskResponData> list;
    explicit Results(TVCFileDownloader &downloader)
    {
        // Passing this as the context runs the lambda on the thread that owns Results, so the list
        // needs no lock. It also ends the connection with Results, which the tests declare after
        // the downloader and which is therefore destroyed first.
        connect(&downloader, &TVCFileDownloader::downloadResult, this,
                [this](const TaskResponData &result) { list.append(result); });
    }
    // n is the total since construction, not the number of further results: after two results,
    // waiting for two more means waitCount(4). Extra results satisfy it too, so tests that allow
    // no more compare the size as well.
    bool waitCount(int n, int ms = 10000)
    {
        return waitFor([this, n] { return list.size() >= n; }, ms);
    }
};

} // namespace

class TestFileDownloader : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    // Replaced in init(); the assignment deletes the previous folder together with its files.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Builds a task that saves into the folder of the current test. Every task gets the same key,
    // so tests that need a different key, folder or callback change the returned copy. An empty
    // fileName leaves the name to the url.
    DownloadTaskData task(const QString &path, const QString &fileName = QString()) const
    {
        DownloadTaskData t;
        t.taskKey = QStringLiteral("key");
        t.url = m_server.urlString(path);
        t.savePath = m_dir->path() + QLatin1Char('/');
        t.fileName = fileName;
        return t;
    }
    QString saved(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_server.start() != 0); }
    // Some tests compare the number of requests with a fixed count, so nothing may carry over from
    // the test before on the shared server.
    void init()
    {
        m_server.clearRoutes();
        m_server.clear();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // Saved once, then answered from disk without a request; forced, fetched and replaced.
    void savesThenServesLocalCopyThenForcedReplaces()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/img/a.png", HttpTestResponse::ok("first"));
        downloader.Get(task("/img/a.png"), false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 0);
        QCOMPARE(results.list[0].notTimedOut, 1);
        // The save folder ends in a slash, so the path is normalised before it is compared as
        // text.
        QCOMPARE(QDir::cleanPath(results.list[0].filePath), saved("a.png"));
        QCOMPARE(readFile(saved("a.png")), QByteArray("first"));

        // The callback reads the downloader's guarded state: no lock is held while it runs.
        std::atomic_int calls{0};
        DownloadTaskData local = task("/img/a.png");
        // If the downloader held its lock here, retryTasks() would block and the second result
        // would not arrive.
        local.resultCallback = [&downloader, &calls](const TaskResponData &) {
            downloader.retryTasks();
            ++calls;
        };
        downloader.Get(local, false);
        QVERIFY(results.waitCount(2));
        QCOMPARE(results.list[1].resultCode, 0);
        QCOMPARE(QDir::cleanPath(results.list[1].filePath), saved("a.png"));
        QCOMPARE(calls.load(), 1);
        // Still the one request of the first Get, so the second result came from the file on disk.
        QCOMPARE(m_server.requests().size(), 1);

        // The new body makes it visible which answer the file holds after the forced Get.
        m_server.route("GET", "/img/a.png", HttpTestResponse::ok("second"));
        downloader.Get(task("/img/a.png"), true);
        QVERIFY(results.waitCount(3));
        QCOMPARE(results.list[2].resultCode, 0);
        QCOMPARE(readFile(saved("a.png")), QByteArray("second"));
        QCOMPARE(m_server.requests().size(), 2);
    }

    void savedName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        // A given name takes the suffix of the url: "pic" and "/x/y.jpg" make "pic.jpg". "/x/list"
        // has no suffix to give, so "pic" stays bare.
        QTest::newRow("name and url suffix") << "/x/y.jpg" << "pic" << "pic.jpg";
        QTest::newRow("url file name") << "/x/y.jpg" << "" << "y.jpg";
        QTest::newRow("url without suffix") << "/x/list" << "pic" << "pic";
    }
    void savedName()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", path.toUtf8(), HttpTestResponse::ok("body"));
        downloader.Get(task(path, fileName), false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 0);
        QCOMPARE(QDir::cleanPath(results.list[0].filePath), saved(expected));
        QCOMPARE(readFile(saved(expected)), QByteArray("body"));
    }

    // A body cut short is a failure: the old file stays and the task waits for a retry.
    void truncatedBodyKeepsOldFile_data()
    {
        QTest::addColumn<HttpTestResponse>("response");
        QTest::newRow("closed mid-body") << HttpTestResponse::generated(4000).stallAfter(1000, 0, true);
        // Five bytes arrive where 100 were announced, and then the connection closes.
        QTest::newRow("shorter than length")
            << HttpTestResponse::ok("short").setHeader("Content-Length", "100").closingConnection();
    }
    void truncatedBodyKeepsOldFile()
    {
        QFETCH(HttpTestResponse, response);
        TVCFileDownloader downloader;
        Results results(downloader);
        writeFile(saved("b.bin"), "old");
        m_server.route("GET", "/b.bin", response);
        // Forced, because the "old" file would otherwise answer the task without a request.
        downloader.Get(task("/b.bin"), true);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 1);
        QVERIFY2(results.list[0].errorMsg.startsWith("Download of "), qPrintable(results.list[0].errorMsg));
        QCOMPARE(readFile(saved("b.bin")), QByteArray("old"));
        QCOMPARE(downloader.retryTasks().size(), 1);
    }

    // The last column is the expected size of the retry list: a missing file or a dropped
    // connection is kept for another try, while a redirect or an oversized answer is given up.
    void failures_data()
    {
        QTest::addColumn<HttpTestResponse>("response");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("retries");
        QTest::newRow("redirect") << HttpTestResponse::redirect(302, "/elsewhere.png")
                                  << "Request was redirected." << 0;
        QTest::newRow("not found") << HttpTestResponse::notFound() << "Download of " << 1;
        QTest::newRow("closed") << HttpTestResponse::closeWithoutAnswer() << "Download of " << 1;
        // Announced beyond the cap: refused at the headers, and never retried.
        QTest::newRow("too large") << HttpTestResponse::ok("x").setHeader("Content-Length", "999999999")
                                   << "Download of " << 0;
    }
    void failures()
    {
        QFETCH(HttpTestResponse, response);
        QFETCH(QString, error);
        QFETCH(int, retries);
        TVCFileDownloader downloader;
        Results results(downloader);
        // The redirect target really exists, so a downloader that followed the redirect would
        // succeed and fail the checks below.
        m_server.route("GET", "/elsewhere.png", HttpTestResponse::ok("moved"));
        m_server.route("GET", "/c.png", response);
        downloader.Get(task("/c.png"), false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 1);
        // Only the start is compared, since the rest of the "Download of " texts varies with the
        // task.
        QVERIFY2(results.list[0].errorMsg.startsWith(error), qPrintable(results.list[0].errorMsg));
        QVERIFY(!QFile::exists(saved("c.png")));
        QVERIFY(!QFile::exists(saved("elsewhere.png")));
        QCOMPARE(downloader.retryTasks().size(), retries);
    }

    // The folder is a plain file: nothing can be saved, and a retry would not help.
    void saveFailure()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        writeFile(saved("blocker"), "x");
        m_server.route("GET", "/m.png", HttpTestResponse::ok("m"));
        DownloadTaskData t = task("/m.png");
        // A path below a plain file can't be created, whatever the rights of the user running the
        // test.
        t.savePath = saved("blocker") + QLatin1Char('/');
        downloader.Get(t, false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 1);
        QCOMPARE(results.list[0].errorMsg, QStringLiteral("Save file to disk failed"));
        QVERIFY(downloader.retryTasks().isEmpty());
    }

    // The disk fills up half-way through the save: the old file stays whole, nothing is left over.
    void failedSaveKeepsTheOldFile()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        writeFile(saved("d.bin"), "old");
        // 64 KiB against a limit of 4096 bytes: the save breaks off after a sixteenth of the body
        // at the latest.
        m_server.route("GET", "/d.bin", HttpTestResponse::generated(64 * 1024));
        {
            // The limit holds only inside this block, so the checks afterwards run without it. The
            // wait has to stay inside as well: the save happens asynchronously and must meet the
            // limit.
            tvc::test::FileSizeLimit limit(4096);
            if (!limit.active())
                QFAIL("the file-size limit could not be lowered");
            downloader.Get(task("/d.bin"), true);
            QVERIFY(results.waitCount(1));
        }
        QCOMPARE(results.list[0].resultCode, 1);
        QCOMPARE(results.list[0].errorMsg, QStringLiteral("Save file to disk failed"));
        QCOMPARE(readFile(saved("d.bin")), QByteArray("old"));
        // Hidden files are listed too, so a temporary file left behind by the broken save would
        // show up.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"d.bin"});
    }

    // One time-out result, no later result, no retry.
    void timeout()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/slow.png", HttpTestResponse::noAnswer());
        DownloadTaskData t = task("/slow.png");
        // Short enough to keep the test quick; the route gives no answer, so only the time-out can
        // end the task.
        t.timeoutMs = 300;
        downloader.Get(t, false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 1);
        // A time-out is told from other failures by notTimedOut being 0 and by the empty error
        // text.
        QCOMPARE(results.list[0].notTimedOut, 0);
        QVERIFY(results.list[0].errorMsg.isEmpty());
        // The condition is never true, so this is a plain pause of 500 ms. It is longer than the
        // 300 ms time-out, which leaves room for a second result to appear if there were one.
        tvc::test::waitFor([] { return false; }, 500);
        QCOMPARE(results.list.size(), 1);
        QVERIFY(downloader.retryTasks().isEmpty());
    }

    // Down: fails at once without a request; back: retried, and the list empties on success.
    void networkDownThenBack()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/d.png", HttpTestResponse::ok("back"));
        // /e.png has no route yet, so this task fails as not found and joins the retry list.
        downloader.Get(task("/e.png"), false); // starts the worker
        QVERIFY(results.waitCount(1));
        // The system's connectivity monitor tells the downloader.
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(false);
        std::atomic_int dataCalls{0};
        DownloadTaskData t = task("/d.png");
        // Counts only calls with empty bytes, which is how a failure reaches the data callback.
        t.dataCallback = [&dataCalls](const QByteArray &bytes, const TaskResponData &) {
            if (bytes.isEmpty())
                ++dataCalls;
        };
        downloader.Get(t, false);
        QVERIFY(results.waitCount(2));
        QCOMPARE(results.list[1].errorMsg, QStringLiteral("Network is not accessible"));
        QCOMPARE(dataCalls.load(), 1);
        // The one request is that of /e.png; /d.png never reached the server.
        QCOMPARE(m_server.requests().size(), 1);
        // The not-found task waits as well.
        QCOMPARE(downloader.retryTasks().size(), 2);

        // Set before the network comes back, since the retry starts with that notification and
        // needs a good answer by then.
        m_server.route("GET", "/e.png", HttpTestResponse::ok("e"));
        TVCNetworkMonitor::Instance()->OnNotifyNetworkState(true);
        // Two failures so far plus one retry for each of the two waiting tasks make four.
        QVERIFY(results.waitCount(4));
        QCOMPARE(results.list[2].resultCode, 0);
        QCOMPARE(results.list[3].resultCode, 0);
        QVERIFY(downloader.retryTasks().isEmpty());
        QVERIFY(readFile(saved("e.png")) == "e");
        QVERIFY(!QFile::exists(saved("d.png"))); // the data callback took the bytes
    }

    // Running tasks are dropped when the network goes: retrying ones wait, the others fail now.
    void networkLostWhileRunning()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/j.png", HttpTestResponse::noAnswer());
        m_server.route("GET", "/k.png", HttpTestResponse::noAnswer());
        DownloadTaskData once = task("/k.png");
        // The only difference in behaviour between the two tasks: this one may not wait for a
        // retry, so it has to report its failure.
        once.retryOnFailure = false;
        downloader.Get(task("/j.png"), false);
        downloader.Get(once, false);
        // Both requests must have reached the server first; otherwise the network would go before
        // the tasks are running.
        QVERIFY(m_server.waitForRequests(2));
        // Called by name and queued, so it runs from the event loop of the downloader's thread and
        // this line returns at once.
        QMetaObject::invokeMethod(&downloader, "OnNetworkAccessChanged", Qt::QueuedConnection, Q_ARG(int, 0));
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].taskData.url, once.url);
        QCOMPARE(results.list[0].errorMsg, QStringLiteral("Network is not accessible"));
        // /j.png moved to the retry list without a result of its own; the pause below shows that
        // none follows later.
        const QList<DownloadTaskData> kept = downloader.retryTasks();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].url, task("/j.png").url);
        tvc::test::waitFor([] { return false; }, 300);
        QCOMPARE(results.list.size(), 1);
    }

    // retryDownload runs what the predicate accepts; a success leaves the list.
    void retryDownloadWithPredicate()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/f.png", HttpTestResponse::closeWithoutAnswer());
        downloader.Get(task("/f.png"), false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(downloader.retryTasks().size(), 1);

        // The good answer is in place before the refusing predicate is tried, so a task run by
        // mistake would give a second result.
        m_server.route("GET", "/f.png", HttpTestResponse::ok("f"));
        // The task was saved with the temporary folder as its path, so this matches nothing and
        // the list keeps its entry.
        downloader.retryDownload([](const DownloadTaskData &t) { return t.savePath == "/elsewhere/"; });
        tvc::test::waitFor([] { return false; }, 200);
        QCOMPARE(results.list.size(), 1);
        QCOMPARE(downloader.retryTasks().size(), 1);

        // Must equal the savePath made by task() character for character, slash included, as the
        // predicate compares text.
        const QString cache = m_dir->path() + QLatin1Char('/');
        downloader.retryDownload([cache](const DownloadTaskData &t) { return t.savePath == cache; });
        QVERIFY(results.waitCount(2));
        QCOMPARE(results.list[1].resultCode, 0);
        QVERIFY(downloader.retryTasks().isEmpty());
        QCOMPARE(readFile(saved("f.png")), QByteArray("f"));
    }

    // The data callback takes the bytes; the result callback hears only failures.
    void dataCallback()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/g.png", HttpTestResponse::ok("gdata"));
        QByteArray got;
        std::atomic_int resultCalls{0};
        DownloadTaskData t = task("/g.png");
        // got has no lock, so the test reads it only after the result signal has arrived.
        t.dataCallback = [&got](const QByteArray &bytes, const TaskResponData &) { got = bytes; };
        t.resultCallback = [&resultCalls](const TaskResponData &) { ++resultCalls; };
        downloader.Get(t, false);
        QVERIFY(results.waitCount(1));
        QCOMPARE(got, QByteArray("gdata"));
        QCOMPARE(resultCalls.load(), 0);
        // With a data callback the bytes are handed over and no file is written.
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

        // The same task with a url that has no route: now the download fails and the result
        // callback is heard once.
        t.url = m_server.urlString("/missing.png");
        downloader.Get(t, false);
        QVERIFY(results.waitCount(2));
        QCOMPARE(results.list[1].resultCode, 1);
        QCOMPARE(resultCalls.load(), 1);
    }

    void abortRunningTask()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/h.png", HttpTestResponse::noAnswer());
        downloader.Get(task("/h.png"), false);
        QVERIFY(m_server.waitForRequests(1));
        // Same url but another key: aborting it must leave the running task alone, so the key
        // counts in the match.
        DownloadTaskData other = task("/h.png");
        other.taskKey = "other";
        downloader.abortTask(other);
        tvc::test::waitFor([] { return false; }, 200);
        QVERIFY(results.list.isEmpty());
        downloader.abortTask(task("/h.png"));
        // An aborted task ends like a failed download: it reports a result and waits in the retry
        // list rather than vanishing.
        QVERIFY(results.waitCount(1));
        QCOMPARE(results.list[0].resultCode, 1);
        QVERIFY(results.list[0].errorMsg.startsWith("Download of "));
        QCOMPARE(downloader.retryTasks().size(), 1);
    }

    void nothingAfterStop()
    {
        TVCFileDownloader downloader;
        Results results(downloader);
        m_server.route("GET", "/i.png", HttpTestResponse::ok("i"));
        m_server.route("GET", "/slow.png", HttpTestResponse::noAnswer());
        // Keeps one task running when Stop() is called, so the test covers both a task cut off by
        // the stop and a Get that comes after it.
        downloader.Get(task("/slow.png"), false);
        QVERIFY(m_server.waitForRequests(1));
        downloader.Stop();
        downloader.Get(task("/i.png"), false);
        // Half a second for a late result: neither the stopped task nor the new one may report.
        tvc::test::waitFor([] { return false; }, 500);
        QVERIFY(results.list.isEmpty());
        QVERIFY(!QFile::exists(saved("i.png")));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestFileDownloader)
#include "tst_file_downloader.moc"
