/*
 * Checks how the policy library turns the JSON files of its folder into maps, and how it fetches
 * the assets those files name. The tests write documents whose asset URLs point to a local HTTP
 * server, load them through the manager's single instance, and then compare the maps, the files on
 * disk and the requests the server received. The folder, the country code, the downloaded files
 * and the request list carry over from slot to slot. The slot that renames the folder runs first
 * and leaves its final path in m_folder, from which the later slots build theirs.
 */
#include "TestEnvironment.h"

#include "HttpTestServer.h"
#include "TVCSyncServerManager.h"
#include "TestWait.h"
#include "application.h"
#include "frontkit-callbacks.h"
#include "frontkit.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

// Parent of the policy folder. The folder's own name is left out because its case changes during
// the run.
QString libraryRoot()
{
    return tvc_get_user_path(QStringLiteral("TalvoCast/library"));
}

// Creates the missing parent folders and truncates, so a shorter document leaves no tail of the
// one before it. The file object closes on return, which puts the data on disk before the caller
// loads it.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Counts over the server's whole request list, not since the last call, so a result of 1 also
// rules out a repeat from an earlier load.
int requestsFor(const HttpTestServer &server, const QByteArray &path)
{
    int count = 0;
    for (const auto &request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

} // namespace

class TestPolicyLibrary : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    // Full path of the policy folder in its present case; the renaming slot updates it for each
    // row.
    QString m_folder;

    // One arg() call fills every %1, since it replaces all places with the lowest marker number.
    // The zorbi entry lacks a timeout and portrait clips on purpose, to show how missing keys come
    // out.
    QByteArray outroPolicy() const
    {
        const QString base = m_server.urlString(QStringLiteral("/assets/"));
        return QStringLiteral(R"({
            "talvo": {"timeoutMs": 4000, "outroUrl": {
                "kr": {"resource_land": "%1kr_land.mp4", "resource_portrait": "%1kr_portrait.mp4"},
                "en": {"resource_land": "%1en_land.mp4", "resource_portrait": "%1en_portrait.mp4"}}},
            "zorbi": {"outroUrl": {"en": {"resource_land": "%1en_land.mp4"}, "kr": {"resource_land": "%1kr_land.mp4"}}}
        })")
            .arg(base)
            .toUtf8();
    }

    // The folder and parent resources end in "/" and "/..", so neither names a file. The last
    // policy entry refers to a schema and a resource that neither list contains. Only talvo exists
    // for both regions, with different schemas, so its entry shows which region was read.
    QByteArray watermarkPolicy() const
    {
        const QString base = m_server.urlString(QStringLiteral("/assets/"));
        return QStringLiteral(R"({
            "schemas": [{"name": "always"}, {"name": "periodic01", "startUpMs": 10000, "intervalMs": 60000,
                         "periodicMs": 10000, "animationMs": 500}],
            "resource": [{"name": "logo", "resourceUrl": "%1logo.png", "scaleRatio": "0.1",
                          "land": {"rightMarginRatio": "0.011"}},
                         {"name": "folder", "resourceUrl": "%1"},
                         {"name": "parent", "resourceUrl": "%1.."}],
            "policy": {
                "kr": {"talvo": {"schema": "periodic01", "resource": "logo", "canOnOff": false}},
                "others": {"talvo": {"schema": "always", "resource": "logo", "canOnOff": true},
                           "nofile": {"schema": "always", "resource": "folder"},
                           "up": {"schema": "always", "resource": "parent"},
                           "unknown": {"schema": "none", "resource": "none"}}}
        })")
            .arg(base)
            .toUtf8();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // later.png is served but stays out of the first policy documents; it is needed for the
        // reload check.
        for (const char *name : {"/assets/kr_land.mp4", "/assets/kr_portrait.mp4", "/assets/en_land.mp4",
                                 "/assets/en_portrait.mp4", "/assets/logo.png", "/assets/later.png"})
            m_server.route("GET", name, HttpTestResponse::ok(QByteArray("asset ") + name));
        // The package writes the folder in lower case.
        m_folder = libraryRoot() + QStringLiteral("/library_policy_pc");
        QVERIFY(QDir().mkpath(m_folder));
    }

    // Names below the library are matched ignoring case, whichever case the folder has.
    void folderMatchedIgnoringCase_data()
    {
        QTest::addColumn<QString>("onDisk");
        // The rows build on each other: each one renames the folder from the name the previous row
        // left. After the last row it stays Library_Policy_PC for the rest of the run.
        QTest::newRow("lower") << "library_policy_pc";
        QTest::newRow("as written") << "library_Policy_PC";
        QTest::newRow("guide's case") << "Library_Policy_PC";
    }
    void folderMatchedIgnoringCase()
    {
        QFETCH(QString, onDisk);
        // The first row already matches the folder made at the start, so it renames nothing.
        if (QFileInfo(m_folder).fileName() != onDisk)
            QVERIFY(QDir(libraryRoot()).rename(QFileInfo(m_folder).fileName(), onDisk));
        m_folder = libraryRoot() + QLatin1Char('/') + onDisk;
        // The result carries the spelling found on disk, not a fixed one, so paths built from it
        // fit the real folder.
        QCOMPARE(TVCSyncServerManager::libraryFolder(), m_folder);
        QCOMPARE(TVCSyncServerManager::libraryFilePath(QStringLiteral("Policy_Outro_PC_v2.6.0.json")),
                 m_folder + QStringLiteral("/Policy_Outro_PC_v2.6.0.json"));
        writeFile(m_folder + QStringLiteral("/ResolutionGuide.json"), R"([{"channel_name": "YouTube"}])");
        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        QCOMPARE(library->getResolutionGuide().size(), 1);
        // With the list emptied and the file removed there is nothing left to return, so the
        // single entry of the next row has to come from that row's own file.
        library->getResolutionGuide().clear();
        QFile::remove(m_folder + QStringLiteral("/ResolutionGuide.json"));
        QVERIFY(library->getResolutionGuide().isEmpty());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/a/b.png" << "b.png";
        QTest::newRow("query stays") << "http://h/b.png?v=2" << "b.png?v=2";
        QTest::newRow("no slash") << "b.png" << "b.png";
        QTest::newRow("trailing slash") << "http://h/a/" << "";
        QTest::newRow("parent") << "http://h/a/.." << "";
        QTest::newRow("empty") << "" << "";
    }
    void fileNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(TVCSyncServerManager::getFileName(url), name);
        // Both sides are truth values: a URL has a local path exactly when it has a file name.
        QCOMPARE(TVCSyncServerManager::getLocalFilePath(url).isEmpty(), name.isEmpty());
        // The folder itself never counts as an asset.
        QVERIFY(!TVCSyncServerManager::isFileExists(url) || !name.isEmpty());
    }

    // The region by the country code; the assets are fetched once, unsigned.
    void outroRegionsAndDownloads_data()
    {
        QTest::addColumn<QString>("gcc");
        QTest::addColumn<QString>("region");
        QTest::newRow("KR") << "KR" << "kr";
        QTest::newRow("US") << "US" << "en";
    }
    void outroRegionsAndDownloads()
    {
        QFETCH(QString, gcc);
        QFETCH(QString, region);
        // The map holds the paths of one region only, so the country has to be set before the
        // policy is loaded.
        tvc_set_gcc_data(gcc);
        const QString policy = m_folder + QStringLiteral("/Policy_Outro_PC_v2.6.0.json");
        writeFile(policy, outroPolicy());
        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        QVERIFY(library->loadOutroPolicyFile(policy));
        const QVariantMap talvo = library->getOutroPolicyMap().value(QStringLiteral("talvo"));
        QCOMPARE(talvo.value(QStringLiteral("timeoutMs")).toInt(), 4000);
        const QString land = m_folder + QStringLiteral("/%1_land.mp4").arg(region);
        const QString portrait = m_folder + QStringLiteral("/%1_portrait.mp4").arg(region);
        // The local path is in the map before the file has been waited for; a reader of the map
        // must allow for a clip that is still on its way.
        QCOMPARE(talvo.value(QStringLiteral("resourceLandPath")).toString(), land);
        QCOMPARE(talvo.value(QStringLiteral("resourcePortraitPath")).toString(), portrait);
        const QVariantMap zorbi = library->getOutroPolicyMap().value(QStringLiteral("zorbi"));
        // The two missing keys come out differently. A missing timeout leaves its key with an
        // invalid value, while a missing portrait clip leaves no key at all, so contains() alone
        // does not prove that there is a timeout.
        QVERIFY(zorbi.contains(QStringLiteral("timeoutMs")));
        QVERIFY(!zorbi.value(QStringLiteral("timeoutMs")).isValid());
        QVERIFY(!zorbi.contains(QStringLiteral("resourcePortraitPath")));

        // On a timeout the message shows how many requests reached the server, which tells a
        // missing request from a missing file.
        QVERIFY2(tvc::test::waitFor([&] { return QFile::exists(land) && QFile::exists(portrait); }),
                 qPrintable(QString::number(m_server.requestCount())));
        const QByteArray landPath = "/assets/" + region.toUtf8() + "_land.mp4";
        QCOMPARE(requestsFor(m_server, landPath), 1);
        QVERIFY(!m_server.lastRequest().hasQueryItem(QStringLiteral("md")));

        // A second load finds the files in place: only the new file of this load is fetched.
        QVERIFY(library->loadOutroPolicyFile(policy));
        // Both regions name the same new file, so one document serves the KR and the US row.
        const QJsonObject later{{QStringLiteral("resource_land"), m_server.urlString(QStringLiteral("/assets/later.png"))}};
        const QJsonObject regions{{QStringLiteral("en"), later}, {QStringLiteral("kr"), later}};
        writeFile(policy, QJsonDocument(QJsonObject{{QStringLiteral("x"), QJsonObject{{QStringLiteral("outroUrl"), regions}}}})
                              .toJson());
        QVERIFY(library->loadOutroPolicyFile(policy));
        // The new file is requested after the reload above, so waiting for it gives an unwanted
        // second fetch of the clips time to show up before the count.
        QVERIFY(tvc::test::waitFor([&] { return QFile::exists(m_folder + QStringLiteral("/later.png")); }));
        QCOMPARE(requestsFor(m_server, landPath), 1);
        // If the file stayed, the next row would find it in place and its wait would pass at once,
        // proving nothing.
        QFile::remove(m_folder + QStringLiteral("/later.png"));
    }

    void watermarkEntries()
    {
        // US has no entry of its own here and falls to "others", whereas the outro policy reads
        // "en" for the same country.
        tvc_set_gcc_data(QStringLiteral("US"));
        const QString policy = m_folder + QStringLiteral("/Policy_Watermark_PC_2.6.0.json");
        writeFile(policy, watermarkPolicy());
        const int before = m_server.requestCount();
        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        QVERIFY(library->loadWatermarkPolicyFile(policy));
        // A reference into the manager, not a copy: the checks after the second load below see the
        // new region through this same name.
        const QMap<QString, QVariantMap> &map = library->getWatermarkPolicyMap();
        const QVariantMap talvo = map.value(QStringLiteral("talvo"));
        QCOMPARE(talvo.value(QStringLiteral("schema")).toString(), QStringLiteral("always"));
        QCOMPARE(talvo.value(QStringLiteral("canOnOff")).toBool(), true);
        // An entry is flattened from three places: canOnOff comes from the policy, scaleRatio and
        // land from the resource it names, and the timings from the schema. The name keys of those
        // lists are dropped.
        QCOMPARE(talvo.value(QStringLiteral("scaleRatio")).toString(), QStringLiteral("0.1"));
        // The ratio is text in the document; converting "0.011" gives the same float as the
        // literal, so an exact comparison holds.
        QCOMPARE(talvo.value(QStringLiteral("land")).toMap().value(QStringLiteral("rightMarginRatio")).toFloat(), 0.011f);
        QVERIFY(!talvo.contains(QStringLiteral("name")));
        QCOMPARE(talvo.value(QStringLiteral("resourcePath")).toString(), m_folder + QStringLiteral("/logo.png"));
        // A URL that names no file, or leaves the folder, gives no path and no download.
        QCOMPARE(map.value(QStringLiteral("nofile")).value(QStringLiteral("resourcePath")).toString(), QString());
        QCOMPARE(map.value(QStringLiteral("up")).value(QStringLiteral("resourcePath")).toString(), QString());
        QCOMPARE(map.value(QStringLiteral("unknown")).value(QStringLiteral("resourcePath")).toString(), QString());
        QVERIFY(tvc::test::waitFor([&] { return QFile::exists(m_folder + QStringLiteral("/logo.png")); }));
        // Four entries were loaded, but only the logo names a file that can be fetched, so the
        // count rises by exactly one.
        QCOMPARE(m_server.requestCount(), before + 1);
        QCOMPARE(m_server.lastRequest().path, QByteArray("/assets/logo.png"));

        tvc_set_gcc_data(QStringLiteral("KR"));
        QVERIFY(library->loadWatermarkPolicyFile(policy));
        QCOMPARE(map.value(QStringLiteral("talvo")).value(QStringLiteral("schema")).toString(), QStringLiteral("periodic01"));
        // The interval stands only in the periodic01 schema, so 60000 shows that the schema's own
        // keys were merged into the entry.
        QCOMPARE(map.value(QStringLiteral("talvo")).value(QStringLiteral("intervalMs")).toInt(), 60000);
        QVERIFY(!library->loadWatermarkPolicyFile(m_folder + QStringLiteral("/missing.json")));
    }

    // Only this version's publish policy is read, and only platforms with a limit enter it.
    void publishPolicy()
    {
        writeFile(m_folder + QStringLiteral("/Policy_Publish_v3.0.2.json"),
                  R"({"supportedResolutionFPS": {"other": {"hasResolutionLimit": true, "resolutionFps": {}}}})");
        TVCSyncServerManager *library = TVCSyncServerManager::instance();
        // Only the 3.0.2 file exists at this point, so the load has to fail; the 3.0.1 file must
        // not be written before this check.
        QVERIFY(!library->loadPublishPolicy());
        writeFile(m_folder + QStringLiteral("/Policy_Publish_v3.0.1.json"), R"({"supportedResolutionFPS": {
            "youtube": {"hasResolutionLimit": true, "x": {"resolutionFps": {"1920x1080": ["30", "60"]}}},
            "twitch": {"hasResolutionLimit": false, "resolutionFps": {"1280x720": "30"}},
            "keltoshoppingliveSlvHigh": {"hasResolutionLimit": true, "resolutionFps": {"1920x1080": "30"}},
            "keltoshoppinglive": {"hasResolutionLimit": true, "resolutionFps": {"1280x720": "30"}}}})");
        QVERIFY(library->loadPublishPolicy());
        // This is the map of entries read from the file; the active map below is derived from it.
        const QVariantMap &map = library->getSupportedResolutionFPS();
        QVERIFY(!map.contains(QStringLiteral("other")));
        QVERIFY(!map.contains(QStringLiteral("twitch")));
        // The youtube limits lie one level deeper, under "x", and are still found. Twitch states a
        // rate too but is left out because its limit flag is false.
        QCOMPARE(map.value(QStringLiteral("youtube")).toMap().value(QStringLiteral("1920x1080")).toStringList(),
                 (QStringList{"30", "60"}));

        // A high-quality shopping-live platform reads the high entry.
        QCOMPARE(library->getActivePlatformsResolutionFPS(), map);
        // One true in the list is enough: the plain shopping-live key then carries the high entry,
        // 1920x1080 at 30 in place of 1280x720 at 30.
        TVCSyncServerManager::setShoppingLiveQualitySource([] { return QList<bool>{true}; });
        QCOMPARE(library->getActivePlatformsResolutionFPS().value(QStringLiteral("keltoshoppinglive")),
                 map.value(QStringLiteral("keltoshoppingliveSlvHigh")));
        TVCSyncServerManager::setShoppingLiveQualitySource([] { return QList<bool>{false}; });
        QCOMPARE(library->getActivePlatformsResolutionFPS(), map);
        // The source is static and would outlive this slot, so it is cleared again.
        TVCSyncServerManager::setShoppingLiveQualitySource({});
    }

    void stickerReactions()
    {
        writeFile(m_folder + QStringLiteral("/Talvo_Sticker_Reaction.json"),
                  R"({"data": {"reaction": {"love": 1, "fun": 2}}, "list": [{"love": [1, 2]}]})");
        const QMap<QString, QVariantList> &reactions = TVCSyncServerManager::instance()->getStickerReaction();
        // The names come from the "reaction" object, and QMap returns its keys sorted, so "fun"
        // precedes "love" although the document has them the other way round.
        QCOMPARE(reactions.keys(), (QStringList{"fun", "love"}));
        QCOMPARE(reactions.value(QStringLiteral("love")).size(), 2);
        // "fun" has no items in the list but keeps its key with an empty value, as the key check
        // above proves.
        QVERIFY(reactions.value(QStringLiteral("fun")).isEmpty());
    }
};

// The HTTP client starts with the application object.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, TestPolicyLibrary)
#include "tst_policy_library.moc"
