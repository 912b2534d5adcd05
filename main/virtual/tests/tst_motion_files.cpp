// The user's own motion files: adding them on the add thread (probe, size limit, suffixes, GIF
// frames, thumbnails, the request's summary), cache.json in its odd forms, and deleting only
// what is ours.

#include "TVCMotionFileManager.h"
#include "TVCMotionItemView.h"
#include "TVCMotionResourceThreads.h"
#include "TVCMotionThumbnailCache.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

QString mediaFolder()
{
    return tvc::test::TestEnvironment::root() + QStringLiteral("/media");
}

QString media(const QString &name)
{
    return mediaFolder() + QLatin1Char('/') + name;
}

// Runs the ffmpeg found on the PATH. True means it started, ended by itself within 60 seconds and
// returned 0. With -y it overwrites an old output instead of asking.
bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"),
                                                        QStringLiteral("error")} + arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A file that cannot be opened gives an empty string. That parses to no JSON object, so the
// callers' checks fail instead of passing by accident.
QString cacheText()
{
    QFile file(TVCMotionFileManager::cacheFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Parent folders are made first, since QFile does not create them. A failed QVERIFY returns from
// this helper only: the test is marked failed, but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// What one request produced. records and isLast run in step, one entry for each record signal.
// error stays -1 if no summary came in time.
struct AddResult {
    QList<MotionData> records;
    QList<bool> isLast;
    int error = -1;
};

// Adds the files for one requester and waits for its summary.
AddResult addFiles(QObject *requester, const QStringList &paths)
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    // Both spies connect before the request goes out, so an early signal is not missed.
    QSignalSpy added(files, &TVCMotionFileManager::addResourceFinished);
    QSignalSpy finished(files, &TVCMotionFileManager::addResourcesFinished);
    files->addMyResources(requester, paths);
    AddResult result;
    // Other requests use the same manager, so a summary counts only if its first argument is this
    // requester. 0 means success, hence -1 for "none yet".
    auto summary = [&]() {
        for (const QList<QVariant> &args : qAsConst(finished))
            if (args.at(0).value<QObject *>() == requester)
                return args.at(1).toInt();
        return -1;
    };
    if (!QTest::qWaitFor([&]() { return summary() >= 0; }, 30000))
        return result;
    result.error = summary();
    // The records are read once the summary is in, which relies on each record being announced
    // before it.
    for (const QList<QVariant> &args : qAsConst(added)) {
        if (args.at(0).value<QObject *>() != requester)
            continue;
        result.records.append(args.at(1).value<MotionData>());
        result.isLast.append(args.at(2).toBool());
    }
    return result;
}

} // namespace

// The slots run in the order declared and share one manager. initTestCase has to be the first to
// touch it and makes the media that later tests add. The quit test has to stay last, because it
// stops the threads.
class TestMotionFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void addingFiles_data();
    void addingFiles();
    void theLastRecordOfARequestIsMarkedLast();
    void requestsInOneBatchKeepTheirOwnErrors();
    void cacheFileForms_data();
    void cacheFileForms();
    void deletingRemovesOnlyOurThumbnails();
    void quitStopsTheThreadsWhateverTheCacheHeld();
};

// The order of the steps is fixed: the broken cache.json before the first instance() call, the
// tile counts while there are no own files, then the media for the later tests.
void TestMotionFiles::initTestCase()
{
    // The manager starts over a broken cache.json: empty lists, its threads start on first use.
    writeFile(TVCMotionFileManager::cacheFile(), "{ broken");
    QVERIFY(TVCMotionFileManager::instance()->myList().isEmpty());
    QVERIFY(TVCMotionFileManager::instance()->addThread()->isRunning());
    // No catalogue and no own files: the tile pool gets its 100 spare tiles, in slices on the
    // event loop, once; a second request adds none.
    QCOMPARE(TVCMotionItemView::idleCount(), 0);
    TVCMotionFileManager::instance()->reserveTilesWhenIdle();
    // Fewer than 100 right after the call shows that the caller is not held up while all the tiles
    // are made.
    QVERIFY(TVCMotionItemView::idleCount() < 100);
    QTRY_COMPARE(TVCMotionItemView::idleCount(), 100);
    QVERIFY(TVCMotionItemView::blockCount() > 1);
    TVCMotionFileManager::instance()->reserveTilesWhenIdle();
    // A turn of the event loop gives a wrongly queued second fill the chance to show before the
    // count is compared.
    QCoreApplication::processEvents();
    QCOMPARE(TVCMotionItemView::idleCount(), 100);
    QVERIFY(QDir().mkpath(mediaFolder()));
    const QString lavfi = QStringLiteral("lavfi");
    // The two large pictures have the same width and differ by one row. 2160 rows are refused and
    // 2159 are taken, so a limit that is off by one shows.
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "color=c=blue:s=3840x2160", "-frames:v", "1", media("uhd.png")}));
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "color=c=green:s=3840x2159", "-frames:v", "1", media("below-uhd.png")}));
    // The GIFs differ only in their number of frames, 3 and 8, so nothing else can explain the
    // different types expected of them.
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "testsrc=s=320x240:r=5", "-frames:v", "3", media("three.gif")}));
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "testsrc=s=320x240:r=5", "-frames:v", "8", media("eight.gif")}));
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "color=c=red:s=640x480", "-frames:v", "1", media("CAPITAL.PNG")}));
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "color=c=red:s=64x64", "-frames:v", "1", media("still.webp")}));
    // testsrc delivers RGB; yuv420p keeps the clip in a pixel format that decoders commonly read.
    // One second at 10 frames a second gives ten frames.
    QVERIFY(ffmpeg({"-f", lavfi, "-i", "testsrc=s=320x240:r=10", "-t", "1", "-pix_fmt", "yuv420p", media("clip.mp4")}));
    writeFile(media("broken.png"), "this is no picture");
    // A folder with a picture's suffix passes a check of the name, so it has to be refused for
    // what it is.
    QVERIFY(QDir().mkpath(media("folder.png")));
}

// error is a sum of flags, one for each kind of refusal: 1 too large, 2 unreadable, 8 a suffix not
// taken, 16 a folder. In the last row uhd.png gives 1 and broken.png gives 2, together 3. types
// has one entry for each record expected, so refused files add none.
void TestMotionFiles::addingFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("error");
    QTest::addColumn<QList<int>>("types");
    QTest::newRow("3840x2160 refused") << QStringList{"uhd.png"} << 1 << QList<int>{};
    QTest::newRow("3840x2159 taken") << QStringList{"below-uhd.png"} << 0 << QList<int>{MotionType::Static};
    QTest::newRow("gif of 3 frames is still") << QStringList{"three.gif"} << 0 << QList<int>{MotionType::Static};
    QTest::newRow("gif of 8 frames moves") << QStringList{"eight.gif"} << 0 << QList<int>{MotionType::Motion};
    QTest::newRow("suffix in capitals") << QStringList{"CAPITAL.PNG"} << 0 << QList<int>{MotionType::Static};
    QTest::newRow("video") << QStringList{"clip.mp4"} << 0 << QList<int>{MotionType::Motion};
    QTest::newRow("webp refused") << QStringList{"still.webp"} << 8 << QList<int>{};
    QTest::newRow("unreadable") << QStringList{"broken.png"} << 2 << QList<int>{};
    QTest::newRow("a folder") << QStringList{"folder.png"} << 16 << QList<int>{};
    QTest::newRow("too large and unreadable") << QStringList{"uhd.png", "broken.png"} << 3 << QList<int>{};
}

void TestMotionFiles::addingFiles()
{
    QFETCH(QStringList, names);
    QFETCH(int, error);
    QFETCH(QList<int>, types);
    QStringList paths;
    for (const QString &name : names)
        paths.append(media(name));
    QObject requester;
    const AddResult result = addFiles(&requester, paths);
    QCOMPARE(result.error, error);
    // Compared before the loop: a mismatch leaves the test here, so records.at(i) cannot run past
    // the end.
    QCOMPARE(result.records.size(), types.size());
    for (int i = 0; i < types.size(); ++i) {
        const MotionData &md = result.records.at(i);
        QCOMPARE(md.type, types.at(i));
        QCOMPARE(md.dataType, int(MotionDataType::My));
        // The id is made anew for each add, so only its length can be compared.
        QCOMPARE(md.itemId.size(), 32);
        QCOMPARE(md.title, names.at(i));
        // The record points at the user's own file, not at a copy.
        QCOMPARE(md.resourcePath, paths.at(i));
        QCOMPARE(md.staticImgPath, md.thumbnailPath);
        QCOMPARE(md.thumbnailPath, TVCMotionFileManager::thumbnailPathOf(md.itemId));
        // The thumbnail covers 600 x 337.
        const QImage thumbnail(md.thumbnailPath);
        // To cover the box, both sides must reach it and one must meet it exactly. The 640x480
        // picture becomes 600x450: the width meets 600 and 450 is above 337. Fitted inside the box
        // it would be about 449x337 and fail. An unreadable thumbnail has width 0 and fails too.
        QVERIFY(thumbnail.width() >= 600 && thumbnail.height() >= 337);
        QVERIFY(thumbnail.width() == 600 || thumbnail.height() == 337);
        QVERIFY(TVCMotionThumbnailCache::instance()->hasCachedThumbnail(md.itemId));
        QVERIFY(TVCMotionFileManager::instance()->isResourceValid(md, true));
    }
}

void TestMotionFiles::theLastRecordOfARequestIsMarkedLast()
{
    // The request ends with a file that fails: the record before it is still the last one, so
    // the list view saves it and selects it.
    QObject requester;
    const AddResult result =
        addFiles(&requester, {media("CAPITAL.PNG"), media("three.gif"), media("CAPITAL.PNG"), media("broken.png")});
    QCOMPARE(result.error, 2);
    // Four paths with one failure leave three records. The mark cannot simply go with the last
    // path: here that is broken.png, which has no record to carry it.
    QCOMPARE(result.records.size(), 3);
    QCOMPARE(result.isLast, (QList<bool>{false, false, true}));
    // The same file twice gives two records and two thumbnails.
    QVERIFY(result.records.at(0).itemId != result.records.at(2).itemId);
    QVERIFY(QFile::exists(result.records.at(0).thumbnailPath));
    QVERIFY(QFile::exists(result.records.at(2).thumbnailPath));
}

void TestMotionFiles::requestsInOneBatchKeepTheirOwnErrors()
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    QObject first, second;
    QSignalSpy finished(files, &TVCMotionFileManager::addResourcesFinished);
    // The second request is made without waiting for the first, so both can be pending together.
    // If errors were gathered for the batch, the 1 of uhd.png would also show in the second
    // answer, which has to be 0.
    files->addMyResources(&first, {media("uhd.png")});
    files->addMyResources(&second, {media("below-uhd.png")});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    // Keyed by requester, as the test does not depend on which summary comes first. A requester
    // without one reads as -1.
    QMap<QObject *, int> errors;
    for (const QList<QVariant> &args : qAsConst(finished))
        errors.insert(args.at(0).value<QObject *>(), args.at(1).toInt());
    QCOMPARE(errors.value(&first, -1), 1);
    QCOMPARE(errors.value(&second, -1), 0);
}

// readable is what loadCacheFile returns, own the number of own files afterwards. An empty file
// and valid JSON of the wrong shape count as readable but hold nothing; only text that does not
// parse gives false.
void TestMotionFiles::cacheFileForms_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("own");
    // The same record goes into two lists and names no dataType, so the type can only come from
    // the list. It has no version either, hence the -1 expected later.
    const QByteArray record = R"({"motionID":"a1","motionTitle":"A","motionType":2,"resourcePath":"/r.png",)"
                              R"("thumnailPath":"/t.png","staticImgPath":"/s.png","foregroundPath":"/f.mp4",)"
                              R"("foregroundStaticImgPath":"/f.png"})";
    QTest::newRow("lists") << QByteArray(R"({"propertyRecentList":[],"virtualRecentList":[)" + record
                                         + R"(],"myFileList":[)" + record + "]}")
                           << true << 1;
    QTest::newRow("an array") << QByteArray("[1, 2]") << true << 0;
    QTest::newRow("broken text") << QByteArray("{\"myFileList\": [") << false << 0;
    QTest::newRow("empty") << QByteArray() << true << 0;
}

void TestMotionFiles::cacheFileForms()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(int, own);
    writeFile(TVCMotionFileManager::cacheFile(), content);
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    QCOMPARE(files->loadCacheFile(), readable);
    // Each row loads over the state of the one before. After "lists" the count is 1 and "an array"
    // has to bring it to 0, so a load replaces the list and does not add to it.
    QCOMPARE(files->myList().size(), own);
    if (content.isEmpty()) {
        // Loading an empty file also writes the three empty lists to it. keys() comes back sorted,
        // hence the alphabetical order.
        const QJsonObject skeleton = QJsonDocument::fromJson(cacheText().toUtf8()).object();
        QCOMPARE(skeleton.keys(), (QStringList{"myFileList", "propertyRecentList", "virtualRecentList"}));
    }
    if (own) {
        // Every path comes back, the foreground ones included; dataType follows the list.
        const MotionData recent = files->recentList(QStringLiteral("virtualRecentList")).at(0);
        QCOMPARE(recent.dataType, int(MotionDataType::VirtualRecent));
        QCOMPARE(recent.foregroundPath, QStringLiteral("/f.mp4"));
        QCOMPARE(recent.foregroundStaticImgPath, QStringLiteral("/f.png"));
        QCOMPARE(files->myList().at(0).dataType, int(MotionDataType::My));
        QCOMPARE(files->myList().at(0).version, -1);
    }
}

// A thumbnail is ours only if its path is the one thumbnailPathOf gives for the same item's id. b1
// alone meets this; b4's path has the right form but belongs to "zz".
void TestMotionFiles::deletingRemovesOnlyOurThumbnails()
{
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    files->loadCacheFile();
    files->myList().clear();
    const QString folder = TVCMotionFileManager::motionFolder();
    const QString ours = TVCMotionFileManager::thumbnailPathOf(QStringLiteral("b1"));
    const QString elsewhere = media("keep.png");
    const QString sibling = folder + QStringLiteral("/download_cache.json");
    const QString otherId = TVCMotionFileManager::thumbnailPathOf(QStringLiteral("zz"));
    // All four files exist before anything is deleted, so one that is missing later was removed by
    // the manager.
    for (const QString &path : {ours, elsewhere, sibling, otherId})
        writeFile(path, "x");
    auto own = [](const QString &id, const QString &thumbnail) {
        MotionData md;
        md.itemId = id;
        md.title = id;
        md.type = MotionType::Static;
        md.thumbnailPath = thumbnail;
        return md;
    };
    // A thumbnail path elsewhere, a sibling file of ours, another item's thumbnail: all kept.
    files->addToList(own(QStringLiteral("b1"), ours), QStringLiteral("myFileList"));
    files->addToList(own(QStringLiteral("b2"), elsewhere), QStringLiteral("myFileList"));
    files->addToList(own(QStringLiteral("b3"), sibling), QStringLiteral("myFileList"));
    files->addToList(own(QStringLiteral("b4"), otherId), QStringLiteral("myFileList"));
    // b2 stands in two lists: deleting it from myFileList has to take it out of the recent list as
    // well.
    files->addToList(own(QStringLiteral("b2"), elsewhere), QStringLiteral("virtualRecentList"));

    QSignalSpy deleted(files, &TVCMotionFileManager::deleteResourceFinished);
    QVERIFY(files->deleteResource(nullptr, QStringLiteral("b2"), QStringLiteral("myFileList"), true, false));
    // No event loop runs in between, so the signal has to be sent before deleteResource returns.
    QCOMPARE(deleted.size(), 1);
    QVERIFY(files->recentList(QStringLiteral("virtualRecentList")).isEmpty());
    QVERIFY(QFile::exists(elsewhere));
    // b1 exists, so the refusal comes from the unknown list name.
    QVERIFY(!files->deleteResource(nullptr, QStringLiteral("b1"), QStringLiteral("otherList"), false, false));

    // Sign-out: cache.json goes, and of the thumbnails only b1's own one.
    files->deleteAllCacheFiles();
    QVERIFY(files->myList().isEmpty());
    QVERIFY(!QFile::exists(TVCMotionFileManager::cacheFile()));
    QVERIFY(!QFile::exists(ours));
    QVERIFY(QFile::exists(sibling));
    QVERIFY(QFile::exists(otherId));
    QVERIFY(QFile::exists(elsewhere));
}

void TestMotionFiles::quitStopsTheThreadsWhateverTheCacheHeld()
{
    // Made over a broken cache.json (initTestCase), the manager still saves and stops its threads
    // at quit.
    TVCMotionFileManager *files = TVCMotionFileManager::instance();
    QVERIFY(files->addThread());
    // aboutToQuit is a private signal, so it is sent by name. The direct call means that handlers
    // on this thread have run when the next line looks at the result.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QVERIFY(!files->addThread());
    // The delete test left no cache.json behind, so with the tests run in order the object read
    // here was written at quit.
    QVERIFY(QJsonDocument::fromJson(cacheText().toUtf8()).isObject());
}

TVC_TEST_MAIN(TestMotionFiles)
#include "tst_motion_files.moc"
