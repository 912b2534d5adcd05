// The beauty folder on disk: seeded from the built-in data, filled from the catalogue and its
// packages served by a loopback server, loaded into presets and the icon table.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFilterView.h"
#include "TVCBeautyHelper.h"
#include "TVCApp.h"
#include "TVCResCommonFuns.h"
#include "TestEnvironment.h"

#include <minizip/zip.h>

#include <QDateTime>

#include <QtTest>

using tvc::test::HttpTestResponse;

using Files = QList<QPair<QString, QByteArray>>;

namespace {

// Creates missing parent folders first, then truncates or creates the file. Empty bytes still
// succeed, since 0 bytes written equals size 0; the seeding rows use this for an empty 8.json. The
// file closes on return, so a caller can read it at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A small preset with an ID and one model. The models array has to stay: the seeding rows expect a
// file holding just an ID not to count as a preset.
QByteArray presetJson(const QString &id, double chin = 0.5)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"models", QJsonArray{QJsonObject{{"ID", "chin"}, {"initialStrength", chin}}}}})
        .toJson();
}

// Builds an archive through a work file on disk and returns its bytes. Every call reuses the same
// path, so the result is read back into memory before another call replaces the file.
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    const QString path = tvc::test::TestEnvironment::root() + "/zip-work.zip";
    QFile::remove(path);
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    for (const auto &[name, bytes] : entries) {
        // Zeroed, so each entry carries no date or attributes.
        zip_fileinfo info = {};
        zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the archive's central directory, so it has to come before the file is read
    // back.
    zipClose(zip, nullptr);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// A package as the catalogue serves it: "<base>/<base>.json" and its icons in "thumb x3/".
QByteArray package(const QByteArray &base, const QString &presetId)
{
    // For example, package("pkg10", "P10") holds pkg10/pkg10.json with the ID P10 and three icons.
    // Once installed they are expected as 10.json and as three files directly in image/beauty_10,
    // without the "thumb x3" level.
    return zipOf({{base + "/" + base + ".json", presetJson(presetId)},
                  {base + "/thumb x3/" + base + "@3x.png", "icon"},
                  {base + "/thumb x3/" + base + "_custom1@3x.png", "icon"},
                  {base + "/thumb x3/" + base + ".png", "small icon"}});
}

// Sorted by name with case respected, which is also how QStringList::sort() orders the expected
// lists. Passing QDir::Dirs lists subfolders instead, without "." and "..".
QStringList files(const QString &dir, QDir::Filters filters = QDir::Files)
{
    return QDir(dir).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// Answers each alert as it opens with the next of its answers, Cancel once they are used up.
class ScriptedAlerts : public QObject {
public:
    // Polls with a timer instead of waiting for a signal, because a modal alert runs its own event
    // loop and the timer keeps firing inside it.
    explicit ScriptedAlerts(QList<QDialogButtonBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            QWidget *modal = QApplication::activeModalWidget();
            // With no modal window, or one without a button box, no answer is used up; the next
            // tick looks again.
            auto *buttons = modal ? modal->findChild<QDialogButtonBox *>() : nullptr;
            if (!buttons)
                return;
            // With the script {Ok}, the first alert gets Ok and the second Cancel, which ends a
            // retry loop after one round.
            const auto answer = m_answers.isEmpty() ? QDialogButtonBox::Cancel : m_answers.takeFirst();
            ++shown;
            // The answer has to be a button the alert really has. Otherwise nothing is clicked,
            // and the next tick counts the alert again and takes the next answer.
            if (QPushButton *button = buttons->button(answer))
                button->click();
        });
        m_timer.start(20);
    }
    // Raised before the click, so an alert is counted even while its dialog is still closing.
    // Tests therefore also wait for the refresh to stop.
    int shown = 0;

private:
    QList<QDialogButtonBox::StandardButton> m_answers;
    QTimer m_timer;
};

} // namespace

// The server, both folder paths and category.json are set up once and shared by every test. init()
// empties the user folder and the server before each test, and cleanup() empties the preset
// manager, which is a singleton and would otherwise carry presets into the next test.
class TestBeautyResources : public QObject {
    Q_OBJECT
    tvc::test::HttpTestServer server;
    // Ends with a slash, as does user, so file names are appended directly.
    QString builtin;
    QString user;
    TVCBeautyDataMgr *mgr = TVCBeautyDataMgr::instance();

    // Answers at the address that initTestCase() writes into category.json, so the two paths have
    // to stay the same.
    void serveCatalogue(const QJsonArray &items)
    {
        server.route("GET", "/beauty.json",
                     HttpTestResponse::json(QJsonDocument(QJsonObject{{"items", items}}).toJson()));
    }

    // The file name goes into the address as given, so a name such as "..%2Fevil.zip" stays
    // percent-encoded.
    QJsonObject item(const QString &id, const QString &file)
    {
        return {{"itemId", id}, {"resourceUrl", server.urlString("/pkg/" + file)}};
    }

    // Compares the path in the same encoded form the routes use. Each match adds 1, since the
    // comparison yields a bool.
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (int i = 0; i < server.requestCount(); ++i)
            count += server.request(i).path == path;
        return count;
    }

private slots:
    void initTestCase()
    {
        // Started first because the server's address is written into category.json below.
        QVERIFY(server.start() != 0);
        // The built-in data lies beside the program, which runs in its own folder.
        const QString program = tvc::test::TestEnvironment::root() + "/program";
        QVERIFY(QDir().mkpath(program));
        QVERIFY(QDir::setCurrent(program));
        builtin = program + "/data/talvo-studio/beauty/";
        // Two built-in presets: this is the number the seeding rows measure the user's presets
        // against.
        QVERIFY(writeFile(builtin + "1.json", presetJson("Sharp")));
        QVERIFY(writeFile(builtin + "2.json", presetJson("Soft")));
        QVERIFY(writeFile(builtin + "face.cso", "shader"));
        QVERIFY(writeFile(builtin + "face.model", "model"));
        // Differs from face.cso in the case of its suffix, to tell the full seeding from the
        // copying of renderer files at every start.
        QVERIFY(writeFile(builtin + "upper.CSO", "not a shader"));
        QVERIFY(writeFile(builtin + "image/beauty_1/sharp@3x.png", "icon"));
        user = TVCBeautyHelper::GetUserBeautyDir();
        QVERIFY(user.endsWith("TalvoCast/beauty/"));
        const QString categories = TVCResCommonFuns::getAppLocationPath() + "/resources/category.json";
        // Ties the category "beauty" to the loopback catalogue; noCatalogueAddress() swaps this
        // content out for a while.
        QVERIFY(writeFile(categories, QJsonDocument(QJsonArray{QJsonObject{{"categoryId", "beauty"},
                                                                            {"resourceUrl", server.urlString("/beauty.json")},
                                                                            {"version", 1}}})
                                          .toJson()));
    }

    void init()
    {
        // Every test starts without a beauty folder, so those that need one call
        // InitUserResourceDir() first.
        QDir(user).removeRecursively();
        server.clear();
        server.clearRoutes();
    }

    void cleanup() { mgr->ClearBeautyPresetConfig(); }

    // The built-in data has two presets. One preset of the user's, or two files that are no
    // presets, leads to seeding; two valid presets prevent it.
    void seeding_data()
    {
        QTest::addColumn<Files>("present");
        QTest::addColumn<bool>("seeded");
        QTest::newRow("no folder") << Files{} << true;
        QTest::newRow("fewer presets") << Files{{"9.json", presetJson("Mine")}} << true;
        QTest::newRow("files that are no presets")
            << Files{{"8.json", ""}, {"9.json", "{\"ID\": \"x\"}"}} << true;
        QTest::newRow("as many presets")
            << Files{{"8.json", presetJson("Mine")}, {"9.json", presetJson("Yours")}}
            << false;
    }

    void seeding()
    {
        QFETCH(Files, present);
        QFETCH(bool, seeded);
        // The names 8.json and 9.json do not clash with the built-in 1.json and 2.json, so the
        // presence of 1.json shows whether seeding took place.
        for (const auto &[name, bytes] : present)
            QVERIFY(writeFile(user + name, bytes));
        TVCBeautyHelper::InitUserResourceDir();
        QCOMPARE(QFile::exists(user + "1.json"), seeded);
        QCOMPARE(QFile::exists(user + "image/beauty_1/sharp@3x.png"), seeded);
        // The renderer's files come at every start; the suffix is compared exactly.
        QVERIFY(QFile::exists(user + "face.cso") && QFile::exists(user + "face.model"));
        // Arrives with the full seeding alone: the copy made at every start looks for ".cso" and
        // passes over ".CSO".
        QCOMPARE(QFile::exists(user + "upper.CSO"), seeded);
        // The user's own files have to survive in both cases.
        for (const auto &[name, bytes] : present)
            QVERIFY(QFile::exists(user + name));
    }

    // The renderer's files are put back at every start when the user's copy differs (in bytes or
    // in size); a copy equal to the shipped one is left as it is.
    void modelsComeBackWhenTheyDiffer()
    {
        TVCBeautyHelper::InitUserResourceDir();
        // "shadex" is as long as "shader", so just a comparison of the bytes can notice the
        // change; the model below differs in size as well.
        QVERIFY(writeFile(user + "face.cso", "shadex"));
        QVERIFY(writeFile(user + "face.model", "model, longer"));
        QVERIFY(writeFile(user + "9.json", presetJson("Mine"))); // as many presets: no reseeding
        TVCBeautyHelper::InitUserResourceDir();
        for (const char *name : {"face.cso", "face.model"}) {
            QFile copy(user + name);
            QFile shipped(builtin + name);
            QVERIFY(copy.open(QIODevice::ReadOnly) && shipped.open(QIODevice::ReadOnly));
            QCOMPARE(copy.readAll(), shipped.readAll());
        }
        // A shipped model equal to the user's copy is not written again.
        const QDateTime kept = QDateTime::currentDateTime().addDays(-1);
        {
            // The inner scope closes the file before the next start looks at it. setFileTime()
            // needs an open file, and a time one day back makes any rewrite show up as a newer
            // date.
            QFile same(user + "face.model");
            QVERIFY(same.open(QIODevice::ReadWrite));
            QVERIFY(same.setFileTime(kept, QFileDevice::FileModificationTime));
        }
        TVCBeautyHelper::InitUserResourceDir();
        QCOMPARE(QFileInfo(user + "face.model").lastModified(), kept);
    }

    // Eleven items: preset n.json and icons beauty_n, both in text order, so that row 1 is the
    // tenth item's.
    void elevenItemsLoadInTextOrder()
    {
        TVCBeautyHelper::InitUserResourceDir();
        // A folder that belongs to no catalogue item. It has to survive the refresh, and its name
        // sorts after each beauty_n.
        QVERIFY(writeFile(user + "image/seeded/old@3x.png", "kept"));
        QJsonArray items;
        for (int n = 1; n <= 11; ++n) {
            const QByteArray base = "pkg" + QByteArray::number(n);
            server.route("GET", "/pkg/" + base + ".zip", HttpTestResponse::ok(package(base, QStringLiteral("P%1").arg(n))));
            items.append(item(QStringLiteral("item%1").arg(n), base + ".zip"));
        }
        serveCatalogue(items);
        tvc::test::LogCapture log;
        TVCBeautyHelper::DownloadBeautyJson();
        // The refresh counts as running as soon as the call returns, before the event loop has
        // handled any reply.
        QVERIFY(TVCBeautyHelper::IsRefreshRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!TVCBeautyHelper::IsRefreshRunning(), 30000);
        QCOMPARE(log.count("uncompressed beauty files finished", "main/filters"), 11);

        // beauty.json is the saved catalogue. The seeded 1.json and 2.json do not add to the list,
        // because the packages' presets take over those names.
        QStringList expectedFiles{"beauty.json", "face.cso", "face.model", "upper.CSO"};
        for (int n = 1; n <= 11; ++n)
            expectedFiles << QStringLiteral("%1.json").arg(n);
        expectedFiles.sort();
        QCOMPARE(files(user), expectedFiles);
        // No package, unpacked folder or temporary folder is left; the seeded icons keep their name.
        QCOMPARE(files(user, QDir::Dirs), QStringList{"image"});
        QStringList folders{"seeded"};
        for (int n = 1; n <= 11; ++n)
            folders << QStringLiteral("beauty_%1").arg(n);
        folders.sort();
        QCOMPARE(files(user + "image", QDir::Dirs), folders);
        // In this order because "." sorts before "@" and "@" before "_".
        QCOMPARE(files(user + "image/beauty_10"), (QStringList{"pkg10.png", "pkg10@3x.png", "pkg10_custom1@3x.png"}));

        // The catalogue beside the presets is no preset: loading them logs no broken one.
        const int rejected = log.count("[TVCBeautyDataMgr]:beauty initialization config data error", "main/beauty");
        TVCBeautyHelper::LoadBeautyConfig(user);
        // Compared with the count taken just before loading, so messages logged during the refresh
        // do not matter.
        QCOMPARE(log.count("[TVCBeautyDataMgr]:beauty initialization config data error", "main/beauty"), rejected);
        QStringList ids;
        for (const auto &entry : mgr->GetBeautyPresetList())
            ids << entry.first + "=" + QString::number(entry.second.filterType);
        // The number is the preset's position in text order: 10.json and 11.json come before
        // 2.json, so P10 gets 1 and P2 gets 3.
        QCOMPARE(ids, (QStringList{"P1=0", "P10=1", "P11=2", "P2=3", "P3=4", "P4=5", "P5=6", "P6=7", "P7=8", "P8=9",
                                   "P9=10"}));
        TVCBeautyHelper::CheckImages();
        // The first argument is the row, the folder's place in text order; the second picks the
        // icon, 0 for the main one and 1 for "_custom1". This package has no second custom icon,
        // so 2 gives an empty path.
        QCOMPARE(TVCBeautyHelper::GetImagePath(1, 0), user + "image/beauty_10/pkg10@3x.png");
        QCOMPARE(TVCBeautyHelper::GetImagePath(1, 1), user + "image/beauty_10/pkg10_custom1@3x.png");
        QCOMPARE(TVCBeautyHelper::GetImagePath(1, 2), QString());
        QCOMPARE(TVCBeautyHelper::GetImagePath(-1, 0), QString());
        // Eleven beauty_n folders fill rows 0 to 10, so "seeded" is row 11 and row 12 lies past
        // the end.
        QCOMPARE(TVCBeautyHelper::GetImagePath(11, 0), user + "image/seeded/old@3x.png");
        QCOMPARE(TVCBeautyHelper::GetImagePath(12, 0), QString());

        // An empty icon folder keeps the table.
        QDir(user + "image").removeRecursively();
        // Made again because removeRecursively() deletes the folder itself, and the case here is
        // an empty folder, not an absent one.
        QVERIFY(QDir().mkpath(user + "image"));
        TVCBeautyHelper::CheckImages();
        // The icon is gone from disk by now, so this path comes from the table built earlier.
        QCOMPARE(TVCBeautyHelper::GetImagePath(1, 0), user + "image/beauty_10/pkg10@3x.png");
    }

    // Names from the catalogue that would leave the beauty folder fail: each item raises its alert.
    void namesThatLeaveTheFolderFail()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/good.zip", HttpTestResponse::ok(package("good", "Good")));
        // Served although it must not be asked for: a request would succeed, and the checks below
        // would then catch it.
        server.route("GET", "/pkg/..%2Fevil.zip", HttpTestResponse::ok(package("evil", "Evil")));
        // One item with a bad ID, one with a bad file name and one in order, so each name is
        // checked on its own.
        serveCatalogue({item("../x", "good.zip"), item("fine", "..%2Fevil.zip"), item("ok", "good.zip")});
        tvc::test::ModalAnswerer answerer;
        // Cancel keeps a retry from adding requests and alerts to the counts below.
        answerer.answer = QDialogButtonBox::Cancel;
        TVCBeautyHelper::DownloadBeautyJson();
        QTRY_VERIFY_WITH_TIMEOUT(!TVCBeautyHelper::IsRefreshRunning(), 30000);
        QTRY_COMPARE(answerer.texts.size(), 2);
        QCOMPARE(requestsFor("/pkg/..%2Fevil.zip"), 0);
        // One request, for the third item; the first names the same package but is refused before
        // any download.
        QCOMPARE(requestsFor("/pkg/good.zip"), 1);
        // The number is the item's place in the catalogue, so the third item becomes 3.json
        // although the two before it failed.
        QVERIFY(QFile::exists(user + "3.json"));
        QVERIFY(!QFile::exists(user + "../evil.zip") && !QFile::exists(user + "../x.json"));
        QVERIFY(!QDir(user + "image/../x").exists());
    }

    // A failed package: the others are unpacked, one alert, and a retry downloads them all again.
    void failedPackageOffersRetry()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/a.zip", HttpTestResponse::ok(package("a", "A")));
        server.route("GET", "/pkg/b.zip", HttpTestResponse::notFound());
        serveCatalogue({item("a", "a.zip"), item("b", "b.zip")});
        tvc::test::LogCapture log;
        {
            // Ok to the first alert starts the retry; b.zip fails again, and the second alert gets
            // Cancel. That makes two rounds and two requests for each package.
            ScriptedAlerts alerts({QDialogButtonBox::Ok});
            TVCBeautyHelper::DownloadBeautyJson();
            // The second alert is counted before its click takes effect, so the wait also needs
            // the refresh to have ended.
            QTRY_VERIFY_WITH_TIMEOUT(alerts.shown == 2 && !TVCBeautyHelper::IsRefreshRunning(), 30000);
        }
        QCOMPARE(requestsFor("/pkg/a.zip"), 2);
        QCOMPARE(requestsFor("/pkg/b.zip"), 2);
        QVERIFY(QFile::exists(user + "1.json"));
        QVERIFY(log.contains("Beauty: Failed to download images, user select retry download.", "main/beauty"));
        // A retry after a failed package works from the catalogue already fetched.
        QCOMPARE(requestsFor("/beauty.json"), 1);

        // A catalogue that cannot be fetched: its own alert, and a retry fetches it again.
        server.clear();
        // Without routes the catalogue request itself fails. The recorded requests were cleared
        // too, so the count of 2 below covers this part alone.
        server.clearRoutes();
        {
            ScriptedAlerts alerts({QDialogButtonBox::Ok});
            TVCBeautyHelper::DownloadBeautyJson();
            QTRY_VERIFY_WITH_TIMEOUT(alerts.shown == 2 && !TVCBeautyHelper::IsRefreshRunning(), 30000);
        }
        QCOMPARE(requestsFor("/beauty.json"), 2);
        QVERIFY(log.contains("Beauty: Failed to download beauty.json.", "main/beauty"));
    }

    // Two refreshes asked at once: the second starts after the first has unpacked everything.
    void oneRefreshAtATime()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/a.zip", HttpTestResponse::ok(package("a", "A")));
        server.route("GET", "/pkg/b.zip", HttpTestResponse::ok(package("b", "B")));
        serveCatalogue({item("a", "a.zip"), item("b", "b.zip")});
        tvc::test::LogCapture log;
        TVCBeautyHelper::DownloadBeautyJson();
        // Asks for the packages again from the saved catalogue, so five requests are expected: one
        // for the catalogue and twice two for packages.
        TVCBeautyHelper::DownloadImages();
        // The request count is part of the wait, so the test cannot move on before the second
        // refresh has asked for its packages.
        QTRY_VERIFY_WITH_TIMEOUT(!TVCBeautyHelper::IsRefreshRunning() && server.requestCount() == 5, 30000);
        QStringList order;
        for (int i = 0; i < server.requestCount(); ++i)
            order << QString::fromUtf8(server.request(i).path);
        QCOMPARE(order.first(), QString("/beauty.json"));
        const QStringList packages{"/pkg/a.zip", "/pkg/b.zip"};
        // Requests 1 and 2 belong to the first refresh, 3 and 4 to the second. Packages of one
        // batch may arrive in either order, so each pair is sorted by itself; mixed batches would
        // still fail.
        QStringList first = order.mid(1, 2), second = order.mid(3);
        first.sort();
        second.sort();
        QCOMPARE(first, packages);
        QCOMPARE(second, packages);
        // Two packages unpacked in each of two refreshes.
        QCOMPARE(log.count("uncompressed beauty files finished", "main/filters"), 4);
        QVERIFY(QFile::exists(user + "2.json") && !QDir(user + "tmp").exists());
    }

    // The panel's own refresh: made, it fetches the catalogue and every package in one batch,
    // then reloads the presets and pictures once.
    void panelRefreshReloadsOnce()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/a.zip", HttpTestResponse::ok(package("a", "A")));
        server.route("GET", "/pkg/b.zip", HttpTestResponse::ok(package("b", "B")));
        serveCatalogue({item("a", "a.zip"), item("b", "b.zip")});
        tvc::test::LogCapture log;
        // Constructing the panel is enough to start the refresh; nothing else here asks for it.
        TVCBeautyFilterView panel(QString{});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("download all beauty resource finished", "main/beauty"), 30000);
        QTRY_VERIFY(!TVCBeautyHelper::IsRefreshRunning());
        QCOMPARE(log.count("download all beauty resource finished", "main/beauty"), 1);
        QCOMPARE(log.count("uncompressed beauty files finished", "main/filters"), 2);
        QStringList ids;
        for (const auto &entry : mgr->GetBeautyPresetList())
            ids << entry.first;
        // The seeded presets Sharp and Soft are gone, because the packages' presets replaced
        // 1.json and 2.json.
        QCOMPARE(ids, (QStringList{"A", "B"}));
        QCOMPARE(TVCBeautyHelper::GetImagePath(1, 0), user + "image/beauty_2/b@3x.png");
    }

    // One package failing: the others are unpacked, no reload, one alert; cancel ends it there.
    void panelRefreshFailure()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/a.zip", HttpTestResponse::ok(package("a", "A")));
        server.route("GET", "/pkg/b.zip", HttpTestResponse::notFound());
        // Two items fail here, b.zip with a missing package and ".." with a bad name, yet the
        // panel raises a single alert. In namesThatLeaveTheFolderFail() each failing item raises
        // its own.
        serveCatalogue({item("a", "a.zip"), item("b", "b.zip"), item("..", "a.zip")});
        tvc::test::ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Cancel;
        tvc::test::LogCapture log;
        TVCBeautyFilterView panel(QString{});
        QTRY_VERIFY_WITH_TIMEOUT(answerer.texts.size() == 1 && !TVCBeautyHelper::IsRefreshRunning(), 30000);
        QVERIFY(QFile::exists(user + "1.json") && QDir(user + "image/beauty_1").exists());
        QVERIFY(!log.contains("download all beauty resource finished"));
        // One request shows both that the ".." item never asked for its package and that Cancel
        // started no retry.
        QCOMPARE(requestsFor("/pkg/a.zip"), 1);
        // Leaves the event loop time to bring up a late second alert before the count is checked
        // again.
        QTest::qWait(50);
        QCOMPARE(answerer.texts.size(), 1);
    }

    // The panel's refresh and the main window's share the one-at-a-time rule.
    void panelWaitsForTheMainWindowsRefresh()
    {
        TVCBeautyHelper::InitUserResourceDir();
        server.route("GET", "/pkg/a.zip", HttpTestResponse::ok(package("a", "A")));
        serveCatalogue({item("a", "a.zip")});
        tvc::test::LogCapture log;
        TVCBeautyHelper::DownloadBeautyJson();
        // Made while the first refresh is still running, so its own has to wait.
        TVCBeautyFilterView panel(QString{});
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("download all beauty resource finished", "main/beauty")
                                     && !TVCBeautyHelper::IsRefreshRunning(),
                                 30000);
        QStringList order;
        for (int i = 0; i < server.requestCount(); ++i)
            order << QString::fromUtf8(server.request(i).path);
        // With one package per refresh the order is fixed and needs no sorting. Overlapping
        // refreshes could put both catalogue requests ahead of the packages.
        QCOMPARE(order, (QStringList{"/beauty.json", "/pkg/a.zip", "/beauty.json", "/pkg/a.zip"}));
    }

    // With an empty category list there is no catalogue address: both ways of refreshing log this
    // and stop, without a request or an alert.
    void noCatalogueAddress()
    {
        const QString categories = TVCResCommonFuns::getAppLocationPath() + "/resources/category.json";
        QFile saved(categories);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray kept = saved.readAll();
        // Closed before the same path is opened again for writing.
        saved.close();
        QVERIFY(writeFile(categories, "[]"));
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer;
        TVCBeautyHelper::DownloadBeautyJson();
        // Checked without waiting, since the refresh must not even start.
        QVERIFY(!TVCBeautyHelper::IsRefreshRunning());
        QVERIFY(log.contains("Get beauty resource json url empty!", "main/beauty"));
        {
            TVCBeautyFilterView panel(QString{});
            // The count covers both attempts: one message from the direct call above and one from
            // the panel.
            QTRY_COMPARE(log.count("Get beauty resource json url empty!", "main/beauty"), 2);
            QVERIFY(!TVCBeautyHelper::IsRefreshRunning());
        }
        // Gives an alert time to appear, so that the empty list below means something.
        QTest::qWait(50);
        QVERIFY(answerer.texts.isEmpty());
        QCOMPARE(server.requestCount(), 0);
        // category.json is written just once, in initTestCase(), so it is put back for any test
        // that runs later.
        QVERIFY(writeFile(categories, kept));
    }
};

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
TVC_TEST_MAIN_STUDIO(TestBeautyResources)
#include "tst_beauty_resources.moc"
