// Reaction sources whose clips are missing, in a real libobs (Xvfb): the one without its portrait
// clip fetches its package once from a loopback server, and its private settings are pointed at
// the new clips on the main thread; a source with both clips asks for nothing.
#include "TVCStickerDataHandler.h"

#include "HttpTestServer.h"
#include "ObsTestSource.h"
#include "ObsTestStartup.h"
#include "ReactionPackages.h"
#include "TestEnvironment.h"
#include "application.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::HttpTestResponse;

class TestReactionRedownload : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup obs;
    tvc::test::HttpTestServer server;
    QTemporaryDir work;

    // The caller owns the returned reference. The settings object belongs to the source, so the
    // values written here outlast the local reference that is released on return.
    OBSSourceAutoRelease reaction(const char *name, const QString &id, const QString &landscape,
                                  const QString &portrait)
    {
        OBSSourceAutoRelease source = obs_source_create("talvo_sticker_reaction", name, nullptr, nullptr);
        OBSDataAutoRelease settings = obs_source_get_private_settings(source);
        obs_data_set_string(settings, "resourceUrl", server.urlString("/res/" + id + ".zip").toUtf8().constData());
        obs_data_set_string(settings, "resourceId", id.toUtf8().constData());
        obs_data_set_string(settings, "category", "like");
        obs_data_set_string(settings, "landscapeVideo", landscape.toUtf8().constData());
        obs_data_set_string(settings, "portraitVideo", portrait.toUtf8().constData());
        obs_data_set_int(settings, "version", 3);
        return source;
    }

    // The text is copied into a QString before the settings reference goes, because the C string
    // belongs to the settings object.
    static QString privateText(obs_source_t *source, const char *key)
    {
        OBSDataAutoRelease settings = obs_source_get_private_settings(source);
        return QString::fromUtf8(obs_data_get_string(settings, key));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(obs.start());
        tvc::test::registerTestSource("talvo_sticker_reaction");
        // The directory names decide the clip names checked later: "land" becomes land.mp4 and
        // "port" becomes port.mp4.
        QList<QPair<QByteArray, QByteArray>> entries{
            {"rd1/rd1.json", R"({"items":[
                {"resourceDirectory":"land","fps":10,"orientation":"LANDSCAPE"},
                {"resourceDirectory":"port","fps":10,"orientation":"PORTRAIT"}]})"}};
        entries += pngSequence(work.path(), "rd1/land/", 3, QStringLiteral("32x18"));
        entries += pngSequence(work.path(), "rd1/port/", 3, QStringLiteral("18x32"));
        const QString zip = work.filePath(QStringLiteral("rd1.zip"));
        QVERIFY(writeZip(zip, entries));
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        server.route("GET", "/res/rd1.zip", HttpTestResponse::ok(file.readAll(), "application/zip"));
        QVERIFY(server.start());
    }

    void cleanupTestCase() { obs.stop(); }

    void missingPortraitClipIsFetchedAndApplied()
    {
        const QString present = work.filePath(QStringLiteral("present.mp4"));
        QVERIFY(writeFile(present, "clip"));
        OBSSourceAutoRelease missing = reaction("Missing portrait", QStringLiteral("rd1"), present,
                                                work.filePath(QStringLiteral("gone.mp4")));
        // No route exists for rd2, and both of its paths name the same existing file.
        OBSSourceAutoRelease whole = reaction("Whole", QStringLiteral("rd2"), present, present);
        QVERIFY(TVCStickerDataHandler::RedownloadMissingStickers());
        const QString resource = TVCStickerDataHandler::GetResourceFolder(QStringLiteral("rd1"),
                                                                          server.urlString("/res/rd1.zip"));
        // The call above returns before the settings change, so this polls; the wait also runs the
        // event loop, which main-thread work needs.
        QTRY_COMPARE_WITH_TIMEOUT(privateText(missing, "portraitVideo"), resource + QStringLiteral("port.mp4"), 20000);
        // The landscape path is replaced too, although present.mp4 still exists.
        QCOMPARE(privateText(missing, "landscapeVideo"), resource + QStringLiteral("land.mp4"));
        QVERIFY(QFile::exists(resource + QStringLiteral("port.mp4")));
        // The downloaded zip must be gone once its clips are in use.
        QVERIFY(!QFile::exists(TVCStickerDataHandler::GetZipFilePath(QStringLiteral("rd1"), server.urlString("/res/rd1.zip"))));
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().path, QByteArray("/res/rd1.zip"));
        QCOMPARE(privateText(whole, "portraitVideo"), present);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestReactionRedownload)
#include "tst_reaction_redownload.moc"
