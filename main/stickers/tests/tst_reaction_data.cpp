// The reaction stickers' package rules: paths from ids and package addresses (unsafe names
// refused), the two config formats, the poster frame from the remote reaction list, a package
// with an entry that climbs out of its folder, and a package written by minizip from ffmpeg-made
// PNG sequences prepared into clips that ffprobe checks.
#include "TVCStickerDataHandler.h"

#include "MediaProbe.h"
#include "ReactionPackages.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace {
// The result ends with a slash: the tests append ids and file names to it directly.
QString folder()
{
    return TVCStickerDataHandler::StickerFolder();
}

} // namespace

// The work folder holds the configs, poster frames and PNG sequences and goes away with the test
// object. Packages are unpacked under the sticker folder, which the tests share and do not empty,
// so each package test uses ids of its own; a reused id could find an earlier test's package
// already prepared.
class TestReactionData : public QObject {
    Q_OBJECT

    QTemporaryDir work;

private slots:
    // Runs once, before any test asks for a still image. Frame numbers count from 1, so 0 names no
    // frame. The same entries stand under "reaction" and at the top level, and pack1's numbers, 2
    // and 1, decide the images expected in packagePreparedIntoClips.
    void initTestCase()
    {
        // The remote reaction list: which frame of a sequence is the still image.
        const QByteArray policy = R"({"reaction": {"like": [
            {"itemId": "poster", "landscapeFrame": 1, "portraitFrame": 0},
            {"itemId": "far", "landscapeFrame": 9, "portraitFrame": 3},
            {"itemId": "pack1", "landscapeFrame": 2, "portraitFrame": 1}]},
            "like": [{"itemId": "poster", "landscapeFrame": 1, "portraitFrame": 0},
                     {"itemId": "far", "landscapeFrame": 9, "portraitFrame": 3},
                     {"itemId": "pack1", "landscapeFrame": 2, "portraitFrame": 1}]})";
        QVERIFY(writeFile(tvc::test::TestEnvironment::userFolder()
                              + "/library/library_Policy_PC/Talvo_Sticker_Reaction.json",
                          policy));
    }

    // Two names are at work: the id names the archive and the unpack folder, while the last part
    // of the address names the folder inside the package and its config file.
    void paths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("zip");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("config");
        // The package name ends at the first dot, so pack.v2.zip gives pack, while the archive's
        // suffix is what follows the last dot, zip.
        QTest::newRow("suffix") << "abc" << "https://h/res/pack.v2.zip" << "abc.zip" << "abc/pack/" << "pack.json";
        // Without a suffix the dot is still written, so the archive is named "abc." and not "abc".
        QTest::newRow("no suffix") << "abc" << "https://h/res/pack" << "abc." << "abc/pack/" << "pack.json";
    }

    void paths()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QFETCH(QString, zip);
        QFETCH(QString, resource);
        QFETCH(QString, config);
        QCOMPARE(TVCStickerDataHandler::GetZipFilePath(id, url), folder() + zip);
        // The unpack folder comes without a trailing slash and the resource folder with one, so
        // clip names can be appended to the latter as they are.
        QCOMPARE(TVCStickerDataHandler::GetUnzipFolder(id, url), folder() + id);
        QCOMPARE(TVCStickerDataHandler::GetResourceFolder(id, url), folder() + resource);
        QCOMPARE(TVCStickerDataHandler::GetConfigFileName(id, url), config);
    }

    // The id becomes a folder name: ".." would mean the parent of the sticker folder, "." the
    // sticker folder itself, and a slash would make a path of several parts. The last row has a
    // good id, but its address ends in "..", which would become the inner folder's name.
    void unsafeNamesRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("url");
        QTest::newRow("..") << ".." << "https://h/res/pack.zip";
        QTest::newRow(".") << "." << "https://h/res/pack.zip";
        QTest::newRow("slash") << "a/../b" << "https://h/res/pack.zip";
        QTest::newRow("package ..") << "ok" << "https://h/res/..";
    }

    // An unsafe id prepares nothing and deletes nothing: the user folder stays.
    void unsafeNamesRefused()
    {
        QFETCH(QString, id);
        QFETCH(QString, url);
        QVERIFY(writeFile(tvc::test::TestEnvironment::userFolder() + "/keep.txt", "kept"));
        StickerData data;
        data.id = id;
        data.resourceUrl = url;
        int downloads = 0;
        // The callback only counts, so a refused name that still asked for a download would show
        // up.
        const StickerHandleResult result = TVCStickerDataHandler::HandleSticker(data, [&downloads] { ++downloads; });
        QVERIFY(!result.success);
        // needDownload must be false as well: a refusal is final, and a caller must not fetch the
        // package and try again.
        QVERIFY(!result.needDownload);
        QCOMPARE(downloads, 0);
        QVERIFY(QFile::exists(tvc::test::TestEnvironment::userFolder() + "/keep.txt"));
    }

    // A like package lists "items" with "fps" and an orientation; RandomTouch lists "randomItems"
    // with "frameRate", and its items count as landscape.
    void configs_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("orientations"); // L or P per item
        QTest::addColumn<int>("fps");
        QTest::newRow("2D") << "like"
                            << QByteArray(R"({"stickerId":"s","name":"n","items":[
                {"frameCount":5,"resourceDirectory":"a","fps":12,"orientation":"LANDSCAPE"},
                {"frameCount":5,"resourceDirectory":"b","fps":12,"orientation":"PORTRAIT"}]})")
                            << true << "LP" << 12;
        // The orientation is compared with case: only LANDSCAPE in capitals is landscape, and
        // other text makes the item portrait.
        QTest::newRow("lower-case landscape") << "like"
                                              << QByteArray(R"({"items":[{"resourceDirectory":"a","fps":5,
                "orientation":"landscape"}]})") << true << "P" << 5;
        QTest::newRow("random touch") << "RandomTouch"
                                      << QByteArray(R"({"name":"n","randomItems":[
                {"resourceCount":3,"resourceDirectory":"a","frameRate":24},{"resourceDirectory":"b","frameRate":24}]})")
                                      << true << "LL" << 24;
        // ParseConfig reports whether the file could be read, not whether it made sense. A config
        // without items, or one that is not JSON at all, returns true with an empty list, so
        // callers have to look at the items too.
        QTest::newRow("no items") << "like" << QByteArray(R"({"name":"n"})") << true << "" << 0;
        QTest::newRow("not json") << "like" << QByteArray("{{") << true << "" << 0;
        QTest::newRow("missing") << "like" << QByteArray() << false << "" << 0;
    }

    void configs()
    {
        QFETCH(QString, category);
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, orientations);
        QFETCH(int, fps);
        // The row's name is part of the file name, so the "missing" row cannot pick up a config
        // written by an earlier row.
        const QString path = work.filePath(QStringLiteral("config-%1.json").arg(QTest::currentDataTag()));
        if (readable)
            QVERIFY(writeFile(path, json));
        const auto parser = TVCStickerDataHandler::CreateParamWrapper(category);
        QCOMPARE(parser->ParseConfig(path), readable);
        QString made;
        // The letters are gathered in list order, so the comparison below checks the number and
        // order of the items as well as their orientation. With no items the fps column is not
        // looked at.
        for (const StickerItem &item : parser->items) {
            made += item.landscape ? QLatin1Char('L') : QLatin1Char('P');
            QCOMPARE(item.fps, fps);
        }
        QCOMPARE(made, orientations);
    }

    // The sorted frames are A.png, b.png and c.png. Frame 1 is A.png and frame 3 c.png, while 0, 9
    // and an id the list does not have all give an empty path.
    void posterFrames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("image");
        QTest::newRow("frame 1, case ignored") << "poster" << true << "A.png";
        QTest::newRow("frame 0") << "poster" << false << "";
        QTest::newRow("past the end") << "far" << true << "";
        QTest::newRow("frame 3") << "far" << false << "c.png";
        QTest::newRow("unknown id") << "other" << true << "";
    }

    void posterFrames()
    {
        QFETCH(QString, id);
        QFETCH(bool, landscape);
        QFETCH(QString, image);
        const QString frames = work.filePath(QStringLiteral("poster"));
        // The files are written out of order on purpose: the frame number must follow the sorted
        // names, not the order of creation.
        for (const char *name : {"b.png", "A.png", "c.png"})
            QVERIFY(writeFile(frames + "/" + name, "x"));
        // A folder beside the frames must not be counted as one, or the numbering could shift.
        QDir().mkpath(frames + "/sub");
        const QString path = TVCStickerDataHandler::GetStickerImagePath(frames, QStringLiteral("like"), id, landscape);
        QCOMPARE(path, image.isEmpty() ? QString() : frames + "/" + image);
    }

    // An entry that climbs out of the package writes nothing outside the unpack folder.
    void climbingEntryStaysInside()
    {
        const QString zip = folder() + QStringLiteral("climb.zip");
        QDir().mkpath(folder());
        // Seen from the climb folder, "../../" leads past the sticker folder to its parent, so the
        // entry would land outside if its name were simply appended.
        QVERIFY(writeZip(zip, {{"climb/climb.json", "{}"}, {"../../escaped.txt", "out"}}));
        QString error;
        // The return value and the error text are not checked: the archive may be refused or the
        // entry placed inside, as long as nothing lands elsewhere.
        TVCStickerDataHandler::UnzipFile(zip, folder() + QStringLiteral("climb"), error);
        // The whole test root is searched, since an escaped file could turn up at any level.
        // Finding no such file also passes.
        QDirIterator all(tvc::test::TestEnvironment::root(), QDir::Files, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (path.endsWith(QLatin1String("escaped.txt")))
                QVERIFY2(path.startsWith(folder() + QStringLiteral("climb/")), qPrintable(path));
        }
    }

    // A package made by minizip from ffmpeg PNG sequences: unpacked, its clips made and checked.
    void packagePreparedIntoClips()
    {
        StickerData data;
        data.id = QStringLiteral("pack1");
        data.category = QStringLiteral("like");
        data.resourceUrl = QStringLiteral("https://h/res/pack1.zip");
        int downloads = 0;
        // Nothing has been stored for this id yet, so the first call can only ask for the
        // download. The callback runs before HandleSticker returns, which is why the count is
        // already 1.
        StickerHandleResult result = TVCStickerDataHandler::HandleSticker(data, [&downloads] { ++downloads; });
        QVERIFY(result.needDownload);
        QCOMPARE(downloads, 1);

        QList<QPair<QByteArray, QByteArray>> entries{
            {"pack1/pack1.json", R"({"stickerId":"pack1","items":[
                {"frameCount":6,"resourceDirectory":"land","fps":12,"orientation":"LANDSCAPE"},
                {"frameCount":4,"resourceDirectory":"port","fps":8,"orientation":"PORTRAIT"}]})"}};
        entries += pngSequence(work.path(), "pack1/land/", 6, QStringLiteral("64x36"));
        entries += pngSequence(work.path(), "pack1/port/", 4, QStringLiteral("36x64"));
        // One config, six landscape frames and four portrait ones; a lower count would mean ffmpeg
        // did not make every picture.
        QCOMPARE(entries.size(), 11);
        const QString zip = TVCStickerDataHandler::GetZipFilePath(data.id, data.resourceUrl);
        // The archive is put just where a finished download would have left it, so the next call
        // finds it and goes on to unpack and make the clips.
        QVERIFY(writeZip(zip, entries));

        result = TVCStickerDataHandler::HandleSticker(data, [&downloads] { ++downloads; });
        QVERIFY(result.success);
        // The count is still 1: with the archive in place the callback is not called again.
        QCOMPARE(downloads, 1);
        // Once unpacked the archive is deleted, so later calls have to work from the unpacked
        // folder alone.
        QVERIFY(!QFile::exists(zip));
        const QString resource = TVCStickerDataHandler::GetResourceFolder(data.id, data.resourceUrl);
        QCOMPARE(result.landscapeVideo, resource + QStringLiteral("land.mp4"));
        QCOMPARE(result.portraitVideo, resource + QStringLiteral("port.mp4"));
        // The list from initTestCase gives pack1 landscape frame 2 and portrait frame 1, hence
        // frame_002 here and frame_001 below.
        QCOMPARE(result.landscapeImage, resource + QStringLiteral("land/frame_002.png"));
        QCOMPARE(result.portraitImage, resource + QStringLiteral("port/frame_001.png"));
        const QJsonObject land = tvc::test::probeVideoStream(result.landscapeVideo);
        // This is the number of frames ffprobe actually read, so all six pictures must be in the
        // clip. The rate of 12/1 comes from the config's fps.
        QCOMPARE(land.value("nb_read_frames").toString(), QStringLiteral("6"));
        QCOMPARE(land.value("r_frame_rate").toString(), QStringLiteral("12/1"));
        QCOMPARE(land.value("width").toInt(), 64);
        // rgba has an alpha channel, so the clip can keep the transparency of the PNG frames.
        QCOMPARE(land.value("pix_fmt").toString(), QStringLiteral("rgba"));
        const QJsonObject port = tvc::test::probeVideoStream(result.portraitVideo);
        QCOMPARE(port.value("nb_read_frames").toString(), QStringLiteral("4"));
        QCOMPARE(port.value("height").toInt(), 64);

        // A second preparation makes no clip again.
        const QDateTime made = QFileInfo(result.landscapeVideo).lastModified();
        // The pause makes sure that a clip written again would carry a later time than the one
        // noted above.
        QTest::qWait(20);
        // No callback is needed, because the package is already prepared and no download is asked
        // for.
        result = TVCStickerDataHandler::HandleSticker(data, nullptr);
        QVERIFY(result.success);
        QCOMPARE(QFileInfo(result.landscapeVideo).lastModified(), made);
    }

    // Only portrait items: both pairs are the portrait clip; no items: success with no paths.
    void missingOrientationsFilled()
    {
        StickerData data;
        data.id = QStringLiteral("portrait1");
        data.category = QStringLiteral("like");
        data.resourceUrl = QStringLiteral("https://h/res/pp.zip");
        QList<QPair<QByteArray, QByteArray>> entries{
            {"pp/pp.json", R"({"items":[{"resourceDirectory":"p","fps":5,"orientation":"PORTRAIT"}]})"}};
        // The config gives no frameCount for this item, and the package must be prepared all the
        // same.
        entries += pngSequence(work.path(), "pp/p/", 2, QStringLiteral("16x16"));
        // The archive is there before the first call, so HandleSticker goes straight to unpacking
        // and a null callback will do.
        QVERIFY(writeZip(TVCStickerDataHandler::GetZipFilePath(data.id, data.resourceUrl), entries));
        StickerHandleResult result = TVCStickerDataHandler::HandleSticker(data, nullptr);
        QVERIFY(result.success);
        QVERIFY(!result.portraitVideo.isEmpty());
        // The missing landscape side is filled with the portrait clip's own path; no second clip
        // is made.
        QCOMPARE(result.landscapeVideo, result.portraitVideo);
        QCOMPARE(result.landscapeImage, result.portraitImage);

        // The same data is used again with a new id and address, so nothing prepared for portrait1
        // can be found. Its config "{}" has no items, which counts as success with both video
        // paths empty.
        data.id = QStringLiteral("empty1");
        data.resourceUrl = QStringLiteral("https://h/res/ee.zip");
        QVERIFY(writeZip(TVCStickerDataHandler::GetZipFilePath(data.id, data.resourceUrl), {{"ee/ee.json", "{}"}}));
        result = TVCStickerDataHandler::HandleSticker(data, nullptr);
        QVERIFY(result.success);
        QVERIFY(result.landscapeVideo.isEmpty() && result.portraitVideo.isEmpty());
    }

    void clearedRecentList()
    {
        // The file has to exist first, or its absence at the end would prove nothing.
        QVERIFY(writeFile(folder() + QStringLiteral("recent_used.json"), R"({"recentList": []})"));
        // The flag is static and outlives a single test, so it is reset to show that
        // ClearRecentUsed itself sets it.
        TVCStickerDataHandler::SetRecentUsedCleared(false);
        QVERIFY(TVCStickerDataHandler::ClearRecentUsed());
        QVERIFY(TVCStickerDataHandler::IsRecentUsedCleared());
        QVERIFY(!QFile::exists(folder() + QStringLiteral("recent_used.json")));
    }
};

// The test class with Q_OBJECT is declared in this .cpp, so moc's output has to be included at the
// end, after the class is complete.
TVC_TEST_MAIN(TestReactionData)
#include "tst_reaction_data.moc"
