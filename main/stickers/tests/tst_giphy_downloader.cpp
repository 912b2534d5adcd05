// The Giphy file downloader on its thread against the loopback stand-in: cache names (also for
// ids that try to leave the folder), answers from the cache, the media type rule, the size limit,
// redirects, and parking while the network is down, for retryable tasks only.
#include "GiphyDownloader.h"

#include "GiphyStandIn.h"
#include "TVCNetworkMonitor.h"
#include "TestEnvironment.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

using tvc::test::GiphyStandIn;
using tvc::test::HttpTestResponse;

namespace {
DownloadTaskData giphyTask(const QString &id, const QString &file, int kind = 0, bool retry = true)
{
    DownloadTaskData task;
    task.taskKey = id;
    task.url = QStringLiteral("https://media.giphy.example/media/%1/%2").arg(id, file);
    task.userIndex = kind;
    task.retryOnFailure = retry;
    return task;
}

// The results of the downloader for one id.
QList<TaskResponData> resultsOf(const QSignalSpy &spy, const QString &id)
{
    // The downloader is shared, so a spy can also see answers for other ids; filtering by key
    // keeps the counts apart, in order of arrival.
    QList<TaskResponData> found;
    for (const QList<QVariant> &arguments : spy) {
        const TaskResponData result = arguments.first().value<TaskResponData>();
        if (result.taskData.taskKey == id)
            found << result;
    }
    return found;
}

int mediaRequestsFor(GiphyStandIn &giphy, const QByteArray &id)
{
    int count = 0;
    // The slash after the id keeps "abc" from counting requests for "abcd".
    for (const tvc::test::RecordedRequest &request : giphy.server().requests())
        count += request.path.startsWith("/media/" + id + "/") ? 1 : 0;
    return count;
}
} // namespace

class TestGiphyDownloader : public QObject {
    Q_OBJECT

    GiphyStandIn giphy;
    GiphyDownloader *downloader = nullptr;

    // Feeds a network state to the monitor by calling its slot by name; the direct connection
    // means the slot has run when this returns. A case that goes offline must come back online for
    // the sake of later downloads.
    void setOnline(bool online)
    {
        QMetaObject::invokeMethod(TVCNetworkMonitor::Instance(), "OnNotifyNetworkState", Qt::DirectConnection,
                                  Q_ARG(bool, online));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(giphy.start());
        QVERIFY(giphy.writeServiceSettings(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini")));
        downloader = GiphyDownloader::instance();
        downloader->Start();
        QVERIFY(downloader->isStarted());
    }

    void cacheNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("thumbnail") << "abc" << "https://m/media/abc/200w_d.gif" << 0 << "abc_thumbnail.gif";
        QTest::newRow("original") << "abc" << "https://m/media/abc/giphy.gif?cid=1" << 1 << "abc_original.gif";
        // Without an id the URL's own file name is used, with no kind added.
        QTest::newRow("no id") << "" << "https://m/media/abc/200w_d.gif" << 0 << "200w_d.gif";
        // An id that is a path cannot be a file name; the MD5 of the whole URL takes its place,
        // with the kind kept.
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash("https://m/media/x/giphy.gif", QCryptographicHash::Md5).toHex());
        QTest::newRow("id up the tree") << "../x" << "https://m/media/x/giphy.gif" << 1 << hash + "_original.gif";
        // Here neither the id nor the last path part, "..", can serve as a name, so the hash is
        // used again; with no extension to take over, the name still ends in .gif.
        const QString dotted = QString::fromLatin1(
            QCryptographicHash::hash("https://m/media/x/..", QCryptographicHash::Md5).toHex());
        QTest::newRow("no suffix") << "" << "https://m/media/x/.." << 0 << dotted + "_thumbnail.gif";
    }

    void cacheNames()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(int, kind);
        QFETCH(QString, name);
        DownloadTaskData task;
        task.taskKey = id;
        task.url = url;
        task.userIndex = kind;
        QCOMPARE(GiphyDownloader::cacheFileName(QUrl(url, QUrl::TolerantMode), task), name);
    }

    void downloadsThenAnswersFromCache()
    {
        QSignalSpy results(downloader, &GiphyDownloader::downloadResult);
        downloader->postTask(giphyTask(QStringLiteral("abc"), QStringLiteral("200w_d.gif")));
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, QStringLiteral("abc")).size(), 1, 10000);
        const TaskResponData first = resultsOf(results, QStringLiteral("abc")).first();
        // Code 0 is success and 1 failure throughout these cases.
        QCOMPARE(first.resultCode, 0);
        QCOMPARE(first.filePath, QDir(GiphyDownloader::cacheFolder()).filePath(QStringLiteral("abc_thumbnail.gif")));
        QFile file(first.filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), giphy.gif(6));
        // The same task again: a second result with the same path, while the request count stays
        // at 1, shows that the cache answered.
        downloader->postTask(giphyTask(QStringLiteral("abc"), QStringLiteral("200w_d.gif")));
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, QStringLiteral("abc")).size(), 2, 10000);
        QCOMPARE(resultsOf(results, QStringLiteral("abc")).last().filePath, first.filePath);
        QCOMPARE(mediaRequestsFor(giphy, "abc"), 1);
    }

    // The media type must be image/gif, in any case, with nothing after it; the body at most 32 MiB.
    void replyRules_data()
    {
        // A size of 0 selects a small GIF as body, and a redirect of 0 a plain answer.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("redirect");
        QTest::addColumn<QString>("error");
        QTest::newRow("upper case") << "upper" << QByteArray("IMAGE/GIF") << qint64(0) << 0 << QString();
        QTest::newRow("webp") << "webp" << QByteArray("image/webp") << qint64(0) << 0
                              << QStringLiteral("Save file to disk failed");
        QTest::newRow("parameter") << "param" << QByteArray("image/gif; charset=x") << qint64(0) << 0
                                   << QStringLiteral("Save file to disk failed");
        // 33 MiB is 34,603,008 bytes, 1 MiB above the limit of 33,554,432.
        QTest::newRow("over 32 MiB") << "huge" << QByteArray("image/gif") << qint64(33) * 1024 * 1024 << 0
                                     << QStringLiteral("the file is too large");
        QTest::newRow("302") << "moved" << QByteArray("image/gif") << qint64(0) << 302
                             << QStringLiteral("Request was redirected.");
    }

    void replyRules()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, type);
        QFETCH(qint64, size);
        QFETCH(int, redirect);
        QFETCH(QString, error);
        HttpTestResponse answer = redirect ? HttpTestResponse::redirect(redirect, giphy.address().toUtf8() + "/x.gif")
                                  : size    ? HttpTestResponse::generated(size)
                                            : HttpTestResponse::ok(giphy.gif(6));
        // Set last, so the row's type replaces whatever the answer was built with.
        answer.setHeader("Content-Type", type);
        giphy.server().route("GET", "/media/" + id.toUtf8() + "/giphy.gif", answer);
        QSignalSpy results(downloader, &GiphyDownloader::downloadResult);
        // Retry is allowed here, so the zero retry count at the end shows that a bad reply is
        // final, not that parking was switched off.
        downloader->postTask(giphyTask(id, QStringLiteral("giphy.gif"), 1, true));
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, id).size(), 1, 20000);
        const TaskResponData result = resultsOf(results, id).first();
        QCOMPARE(result.resultCode, error.isEmpty() ? 0 : 1);
        QVERIFY2(result.errorMsg.contains(error), qPrintable(result.errorMsg));
        // A refused reply must leave no file, or the next request for the id could be answered
        // from the cache with it.
        QCOMPARE(QFileInfo::exists(QDir(GiphyDownloader::cacheFolder()).filePath(id + "_original.gif")), error.isEmpty());
        QCOMPARE(downloader->retryCount(), 0); // none of these is parked
    }

    // An id that names a parent folder still lands in the cache.
    void idCannotLeaveTheCache()
    {
        QSignalSpy results(downloader, &GiphyDownloader::downloadResult);
        DownloadTaskData task = giphyTask(QStringLiteral("../x"), QStringLiteral("giphy.gif"), 1);
        // giphyTask would put the id into the path as well; a plain URL leaves the task key as the
        // only odd part.
        task.url = QStringLiteral("https://media.giphy.example/media/up/giphy.gif");
        downloader->postTask(task);
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, QStringLiteral("../x")).size(), 1, 10000);
        const TaskResponData result = resultsOf(results, QStringLiteral("../x")).first();
        QCOMPARE(result.resultCode, 0);
        QCOMPARE(QFileInfo(result.filePath).absolutePath(), QDir::cleanPath(GiphyDownloader::cacheFolder()));
        QVERIFY(!QFileInfo::exists(QDir(GiphyDownloader::cacheFolder()).filePath(QStringLiteral("../x_original.gif"))));
    }

    // Offline, a thumbnail is parked and fetched when the network returns; an original is not.
    void offlineParksThumbnailsOnly()
    {
        QSignalSpy results(downloader, &GiphyDownloader::downloadResult);
        setOnline(false);
        downloader->postTask(giphyTask(QStringLiteral("park"), QStringLiteral("200w_d.gif"), 0, true));
        downloader->postTask(giphyTask(QStringLiteral("orig"), QStringLiteral("giphy.gif"), 1, false));
        // The original is posted second, so once its answer is in, the thumbnail's is expected too
        // and is checked without a wait.
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, QStringLiteral("orig")).size(), 1, 10000);
        QCOMPARE(resultsOf(results, QStringLiteral("park")).size(), 1);
        // Both fail at once with the same message: parking does not hold back the first result.
        for (const QString &id : {QStringLiteral("park"), QStringLiteral("orig")}) {
            QCOMPARE(resultsOf(results, id).first().resultCode, 1);
            QCOMPARE(resultsOf(results, id).first().errorMsg, QStringLiteral("Network is not accessible"));
        }
        QCOMPARE(downloader->retryCount(), 1);
        QCOMPARE(mediaRequestsFor(giphy, "park") + mediaRequestsFor(giphy, "orig"), 0);
        setOnline(true);
        // The parked thumbnail now gets its second result, a success, while the original stays at
        // one result and no request.
        QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, QStringLiteral("park")).size(), 2, 10000);
        QCOMPARE(resultsOf(results, QStringLiteral("park")).last().resultCode, 0);
        QCOMPARE(resultsOf(results, QStringLiteral("orig")).size(), 1);
        QCOMPARE(mediaRequestsFor(giphy, "orig"), 0);
    }

    // A network loss drops three running downloads without results; they run again after it.
    void droppedDownloadsAreRetried()
    {
        // Shared and atomic: the three routes use one counter and keep it beyond this case, and
        // the server may call them on another thread.
        auto answered = std::make_shared<QAtomicInt>(0);
        const QByteArray gif = giphy.gif(7);
        // fetchAndAddRelaxed returns the value before adding, so the calls that see 0, 1 and 2
        // stay silent and those from 3 on are answered.
        const auto handler = [answered, gif](const tvc::test::RecordedRequest &) {
            // The first three go silent, the retries are answered.
            return answered->fetchAndAddRelaxed(1) < 3 ? HttpTestResponse::noAnswer()
                                                       : HttpTestResponse::ok(gif, "image/gif");
        };
        for (const QByteArray id : {"run1", "run2", "run3"})
            giphy.server().route("GET", "/media/" + id + "/200w_d.gif", handler);
        QSignalSpy results(downloader, &GiphyDownloader::downloadResult);
        const QStringList ids{QStringLiteral("run1"), QStringLiteral("run2"), QStringLiteral("run3")};
        for (const QString &id : ids)
            downloader->postTask(giphyTask(id, QStringLiteral("200w_d.gif")));
        // All three must be at the server unanswered before the network goes, so the downloader
        // has to run them side by side.
        QTRY_COMPARE_WITH_TIMEOUT(answered->loadRelaxed(), 3, 10000);
        setOnline(false);
        QTRY_COMPARE_WITH_TIMEOUT(downloader->retryCount(), 3, 10000);
        // Unlike a task posted while offline, a running one reports nothing when it is dropped.
        for (const QString &id : ids)
            QCOMPARE(resultsOf(results, id).size(), 0);
        setOnline(true);
        for (const QString &id : ids) {
            QTRY_COMPARE_WITH_TIMEOUT(resultsOf(results, id).size(), 1, 10000);
            QCOMPARE(resultsOf(results, id).first().resultCode, 0);
        }
        // Retried tasks no longer count as parked once they succeed.
        QCOMPARE(downloader->retryCount(), 0);
    }
};

// The .moc include has to come after the Q_OBJECT class of this .cpp, as it holds that class's
// meta-object code.
TVC_TEST_MAIN(TestGiphyDownloader)
#include "tst_giphy_downloader.moc"
