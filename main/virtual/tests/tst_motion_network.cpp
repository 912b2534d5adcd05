// The background catalogue and its downloads against a loopback server: archives of every shape,
// names that would leave the item's folder, the download cache across runs (hits, version
// changes, a mark left by a killed run, foreground-only items).

#include "TVCMotionFileManager.h"
#include "TVCMotionNetwork.h"

#include "HttpTestServer.h"
#include "MotionTestZip.h"
#include "application.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

// This has to be the folder of the user's catalogue: the last test puts sea.zip here and expects
// the bare name to be found beside that file. itemOutcomes also looks here for an entry that
// climbed out.
QString virtualFolder()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/virtual");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Asks the network object anew at each call, so a test sees the state after a download and not a
// copy taken before it.
MotionData listed(const QString &itemId)
{
    MotionData md;
    TVCMotionNetwork::instance()->findResource(md, itemId);
    return md;
}

} // namespace

// The tests build on each other in the order declared, with one network object, one server and one
// download cache. The first fills the cache, itemOutcomes reads what it left, and the next run is
// served from it. The version change and the killed run then each disturb a single item. Run
// alone, itemOutcomes would find no items.
class TestMotionNetwork : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueAndItemsAreDownloaded();
    void itemOutcomes_data();
    void itemOutcomes();
    void nextRunServesCompleteItemsFromTheCache();
    void aVersionChangeFetchesAgain();
    void aMarkLeftByAKilledRunDoesNotBlock();
    void aCatalogueBesideItsFilesIsCopied();

private:
    void serveCatalogue(int auroraVersion);
    int requestsFor(const QByteArray &path) const;
    // clear() empties the request log but keeps the routes: aVersionChangeFetchesAgain sets a
    // route before it and is served from it afterwards.
    HttpTestServer m_server;
    // Path of the local index that holds the catalogue's address; each downloadList call starts
    // from it.
    QString m_categoryIndex;
};

void TestMotionNetwork::initTestCase()
{
    QVERIFY(m_server.start());
    // Opens like a PNG but is no picture. That is enough here, since the outcomes follow from the
    // entry names and not from the pixels.
    const QByteArray png = "\x89PNG fake";
    m_server.route("GET", "/items/aurora.zip",
                   HttpTestResponse::ok(zipOf({{"background_motion.mp4", "m"}, {"background_static.png", png}})));
    // The numbered name has to be recognised as well, so looking for exactly background_static.png
    // would not do.
    m_server.route("GET", "/items/still.zip", HttpTestResponse::ok(zipOf({{"background_static_1.png", png}})));
    m_server.route("GET", "/items/front.zip",
                   HttpTestResponse::ok(zipOf({{"foreground_motion.mp4", "m"}, {"foreground_static.png", png}})));
    m_server.route("GET", "/items/empty.zip", HttpTestResponse::ok(zipOf({{"readme.txt", "nothing"}})));
    // The climbing entry comes first, so dealing with it must not end the unpacking: the two good
    // entries behind it still have to arrive.
    m_server.route("GET", "/items/escape.zip",
                   HttpTestResponse::ok(zipOf({{"../../escaped.png", png},
                                               {"background_static.png", png},
                                               {"background_motion.mp4", "m"}})));
    m_server.route("GET", "/items/notazip.zip", HttpTestResponse::ok("no archive"));
    // evil gets a thumbnail like the others, so only its archive address can make it fail.
    for (const char *name : {"aurora", "still", "front", "empty", "escape", "notazip", "evil"})
        m_server.route("GET", QByteArray("/thumbs/") + name + ".png", HttpTestResponse::ok(png));
    serveCatalogue(1);
    m_categoryIndex = tvc::test::TestEnvironment::root() + QStringLiteral("/category.json");
    // Another category stands before virtual_bg, so the entry has to be found by its categoryId
    // and not by its place.
    writeFile(m_categoryIndex, QJsonDocument(QJsonArray{QJsonObject{{"categoryId", "library"}},
                                                         QJsonObject{{"categoryId", "virtual_bg"},
                                                                     {"resourceUrl", m_server.urlString("/cat.json")}}})
                                   .toJson());
}

// Sets the route for the whole catalogue anew, in place of the earlier answer. Only aurora's
// version varies, so two catalogues differ in that one item.
void TestMotionNetwork::serveCatalogue(int auroraVersion)
{
    auto item = [this](const QString &id, const QString &type, int version, const QString &zip) {
        return QJsonObject{{"itemId", id},
                           {"title", id.toUpper()},
                           {"type", type},
                           {"version", version},
                           {"resourceUrl", m_server.urlString(QStringLiteral("/items/") + zip)},
                           {"thumbnailUrl", m_server.urlString(QStringLiteral("/thumbs/") + id + ".png")}};
    };
    // evil's address carries %2F and has no plain slash in its last part; decoded it reads
    // ../../evil.zip. So the name has to be judged after decoding. "../up" makes the same attempt
    // through the item's id, with a harmless archive.
    const QJsonArray talvo{item("aurora", "motion", auroraVersion, "aurora.zip"),
                           item("still", "static", 1, "still.zip"),
                           item("front", "motion", 1, "front.zip"),
                           item("empty", "motion", 1, "empty.zip"),
                           item("escape", "motion", 1, "escape.zip"),
                           item("notazip", "static", 1, "notazip.zip"),
                           item("evil", "static", 1, "..%2F..%2Fevil.zip"),
                           item("../up", "static", 1, "still.zip")};
    const QJsonObject catalogue{
        {"data", QJsonObject{{"group", QJsonArray{QJsonObject{{"groupId", "TALVO"}, {"items", talvo}},
                                                    QJsonObject{{"groupId", "FREE"}, {"items", QJsonArray()}}}}}}};
    m_server.route("GET", "/cat.json", HttpTestResponse::json(QJsonDocument(catalogue).toJson()));
}

// Counts exact matches of the path in the server's log, which starts again at each
// m_server.clear().
int TestMotionNetwork::requestsFor(const QByteArray &path) const
{
    int count = 0;
    for (const auto &request : m_server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

void TestMotionNetwork::catalogueAndItemsAreDownloaded()
{
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    QVERIFY(network->talvoItems().isEmpty()); // no catalogue on disk yet
    QSignalSpy talvoDone(network, &TVCMotionNetwork::talvoListFinishedSignal);
    QSignalSpy freeStarted(network, &TVCMotionNetwork::freeListStartedSignal);
    QSignalSpy freeDone(network, &TVCMotionNetwork::freeListFinishedSignal);
    QSignalSpy delivered(network, &TVCMotionNetwork::talvoResourceDownloadFinished);
    network->downloadList(m_categoryIndex);
    // The finished signal has to come once for the whole list, failures included: empty, notazip
    // and evil fail here and must not hold it back.
    QTRY_COMPARE_WITH_TIMEOUT(talvoDone.size(), 1, 30000);
    QVERIFY(network->isTalvoListFinished());
    // The empty group finishes as soon as it starts.
    QCOMPARE(freeStarted.size(), 1);
    QCOMPARE(freeDone.size(), 1);
    QVERIFY(QFile::exists(TVCMotionNetwork::userCatalogueFile()));
    // "../up" names no folder of ours; the rest are listed in catalogue order.
    QStringList ids;
    for (const MotionData &md : network->talvoItems())
        ids.append(md.itemId);
    QCOMPARE(ids, (QStringList{"aurora", "still", "front", "empty", "escape", "notazip", "evil"}));
    QStringList ok;
    for (const QList<QVariant> &args : qAsConst(delivered))
        ok.append(args.at(0).value<MotionData>().itemId);
    // Sorted, because the order in which downloads finish is not part of the check.
    ok.sort();
    QCOMPARE(ok, (QStringList{"aurora", "escape", "front", "still"}));
    // A name that decodes to a path outside the folder is never requested.
    for (const auto &request : m_server.requests())
        QVERIFY2(!request.path.contains("evil.zip"), request.path.constData());
}

// In these rows 1 means the file is there, 4 that the item has no such part, and 3 that it failed.
// A missing part is 4 only if the item as a whole succeeded: front has 4 for both background slots
// and 1 for the rest. A failed item has 3 in all five, even where the server has its thumbnail.
void TestMotionNetwork::itemOutcomes_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<QList<int>>("states"); // resource, still, foreground, foreground still, thumbnail
    QTest::addColumn<QStringList>("files"); // file names of the five paths ("" none)
    QTest::newRow("motion without foreground")
        << "aurora" << QList<int>{1, 1, 4, 4, 1}
        << QStringList{"background_motion.mp4", "background_static.png", "", "", "aurora.png"};
    QTest::newRow("static: one picture in both slots")
        << "still" << QList<int>{1, 1, 4, 4, 1}
        << QStringList{"background_static_1.png", "background_static_1.png", "", "", "still.png"};
    QTest::newRow("foreground only is complete")
        << "front" << QList<int>{4, 4, 1, 1, 1}
        << QStringList{"", "", "foreground_motion.mp4", "foreground_static.png", "front.png"};
    // The archive itself is valid and arrives. The item fails because its one entry, readme.txt,
    // fits none of the slots.
    QTest::newRow("no picture at all fails") << "empty" << QList<int>{3, 3, 3, 3, 3} << QStringList();
    QTest::newRow("no archive fails") << "notazip" << QList<int>{3, 3, 3, 3, 3} << QStringList();
    QTest::newRow("a name leaving the folder fails") << "evil" << QList<int>{3, 3, 3, 3, 3} << QStringList();
    QTest::newRow("entries stay inside the folder")
        << "escape" << QList<int>{1, 1, 4, 4, 1}
        << QStringList{"background_motion.mp4", "background_static.png", "", "", "escape.png"};
}

// Starts no download: it reads the state that catalogueAndItemsAreDownloaded left behind.
void TestMotionNetwork::itemOutcomes()
{
    QFETCH(QString, itemId);
    QFETCH(QList<int>, states);
    QFETCH(QStringList, files);
    const MotionData md = listed(itemId);
    QCOMPARE((QList<int>{md.resourceState, md.staticImgState, md.foregroundState, md.foregroundStaticImgState,
                         md.thumbnailState}),
             states);
    const QStringList paths{md.resourcePath, md.staticImgPath, md.foregroundPath, md.foregroundStaticImgPath,
                            md.thumbnailPath};
    // The loop follows files, not paths. A failed row lists no names, so its paths are not
    // compared, while "" demands that the path be empty.
    for (int i = 0; i < files.size(); ++i) {
        if (files.at(i).isEmpty()) {
            QVERIFY(paths.at(i).isEmpty());
        } else {
            QCOMPARE(paths.at(i), TVCMotionNetwork::downloadFolder(itemId) + QLatin1Char('/') + files.at(i));
            QVERIFY(QFile::exists(paths.at(i)));
        }
    }
    // Only the escape archive holds this entry, but it was unpacked before the first row ran, so
    // the check applies in each row.
    QVERIFY(!QFile::exists(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/escaped.png")));
    QVERIFY(!QFile::exists(virtualFolder() + QStringLiteral("/escaped.png")));
}

void TestMotionNetwork::nextRunServesCompleteItemsFromTheCache()
{
    // A new run: the state comes from download_cache.json alone.
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    network->reloadCatalogue();
    // front has no background files, so its foreground states are what show it as complete. They
    // have to survive the reload, or it would be fetched again below.
    QCOMPARE(listed("front").foregroundState, 1);
    m_server.clear();
    QSignalSpy delivered(network, &TVCMotionNetwork::talvoResourceDownloadFinished);
    QSignalSpy done(network, &TVCMotionNetwork::talvoListFinishedSignal);
    network->refreshTalvoList(false);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    QStringList fromCache;
    for (const QList<QVariant> &args : qAsConst(delivered)) {
        QCOMPARE(args.at(1).toBool(), false);
        fromCache.append(args.at(0).value<MotionData>().itemId);
    }
    fromCache.sort();
    // Items from the cache are still delivered, so a listener gets the same four as in the first
    // run.
    QCOMPARE(fromCache, (QStringList{"aurora", "escape", "front", "still"}));
    // Complete items (the foreground-only one included) send no request; failed ones try again.
    for (const char *path : {"/items/aurora.zip", "/items/still.zip", "/items/front.zip", "/thumbs/front.png"})
        QCOMPARE(requestsFor(path), 0);
    // The earlier failure is not kept as a final answer, and one refresh makes exactly one new
    // attempt.
    QCOMPARE(requestsFor("/items/empty.zip"), 1);
}

void TestMotionNetwork::aVersionChangeFetchesAgain()
{
    serveCatalogue(2);
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    m_server.clear();
    QSignalSpy done(network, &TVCMotionNetwork::talvoListFinishedSignal);
    network->downloadList(m_categoryIndex);
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    // aurora's files are complete, so only the step from version 1 to 2 can cause this request.
    // still stays at version 1 and causes none.
    QCOMPARE(requestsFor("/items/aurora.zip"), 1);
    QCOMPARE(requestsFor("/items/still.zip"), 0);
    QCOMPARE(listed("aurora").version, 2);
    QCOMPARE(listed("aurora").resourceState, 1);
}

// The mark 5 stands for a download under way, which is true only within the run that set it. If a
// mark read from disk counted as busy, "still" would never be fetched again.
void TestMotionNetwork::aMarkLeftByAKilledRunDoesNotBlock()
{
    // The run was killed while "still" downloaded: its record kept the mark 5, its files are gone.
    const QString cachePath = TVCMotionNetwork::downloadCacheFile();
    QFile file(cachePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject cache = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray talvo = cache.value("TALVO").toArray();
    for (int i = 0; i < talvo.size(); ++i) {
        // Qt's JSON getters return copies. The changed record has to go back into the array, and
        // the array into the cache object, or the file would be written as it was.
        QJsonObject record = talvo.at(i).toObject();
        if (record.value("itemId").toString() == "still") {
            record.insert("resourceState", 5);
            talvo.replace(i, record);
        }
    }
    cache.insert("TALVO", talvo);
    writeFile(cachePath, QJsonDocument(cache).toJson());
    QVERIFY(QDir(TVCMotionNetwork::downloadFolder("still")).removeRecursively());

    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    // Until this reload the object in memory still has the state from before the edit, and the
    // test would not meet the mark at all.
    network->reloadCatalogue();
    m_server.clear();
    int ok = 0;
    network->downloadTalvoItem(listed("still"), true, [&ok](const MotionData &) { ++ok; });
    // A second ask while this run fetches it does nothing.
    int second = 0;
    // Both calls are made before the event loop runs again, so the second meets the first in
    // flight. Its success and failure callbacks raise the same counter, so 0 at the end shows that
    // neither ran. The counters are captured by reference, so the test waits for the download
    // before it returns.
    network->downloadTalvoItem(listed("still"), true, [&second](const MotionData &) { ++second; },
                               [&second](const MotionData &) { ++second; });
    QTRY_COMPARE_WITH_TIMEOUT(ok, 1, 30000);
    QCOMPARE(second, 0);
    QCOMPARE(requestsFor("/items/still.zip"), 1);
    QCOMPARE(listed("still").resourceState, 1);
    QVERIFY(QFile::exists(listed("still").resourcePath));
}

void TestMotionNetwork::aCatalogueBesideItsFilesIsCopied()
{
    // As the catalogue installed with the program: addresses are file names beside it.
    const QString folder = virtualFolder();
    writeFile(folder + QStringLiteral("/sea.zip"), zipOf({{"background_static.png", "\x89PNG"}}));
    writeFile(folder + QStringLiteral("/sea.png"), "\x89PNG");
    // Takes the place of the downloaded catalogue. The groups stand at the top level here, while
    // the server's answer wraps them in "data"; both forms have to be read.
    writeFile(TVCMotionNetwork::userCatalogueFile(),
              R"({"group":[{"groupId":"FREE","items":[{"itemId":"sea","title":"Sea","type":"static","version":1,)"
              R"("resourceUrl":"sea.zip","thumbnailUrl":"sea.png"}]}]})");
    TVCMotionNetwork *network = TVCMotionNetwork::instance();
    m_server.clear();
    QSignalSpy delivered(network, &TVCMotionNetwork::freeResourceDownloadFinished);
    QSignalSpy done(network, &TVCMotionNetwork::freeListFinishedSignal);
    // No reloadCatalogue comes first, so this call has to pick up the new file itself.
    network->refreshFreeList(true);
    // Nothing waits here: with local files, the delivery and the end of the list have to be
    // signalled before refreshFreeList returns.
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(done.size(), 1);
    const MotionData md = listed("sea");
    QCOMPARE(md.resourceState, 1);
    QCOMPARE(md.resourcePath, TVCMotionNetwork::downloadFolder("sea") + QStringLiteral("/background_static.png"));
    QVERIFY(network->isFreeListFinished());
    // Neither the archive nor the thumbnail may be asked of the server, since both addresses are
    // bare file names.
    QCOMPARE(m_server.requestCount(), 0);
}

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestMotionNetwork)
#include "tst_motion_network.moc"
