// The shopping-live caches: what each file reads back as (limits, lenient values, broken JSON),
// the recent-product and keyword rules with the writes they do or skip, clearAll, the number
// formats, downloads counted at a loopback server (cache across runs, refused bodies), the
// download folder's limit at start-up, the store token kept protected, a whole file after a
// saving child is killed, and the image variants made on the load thread.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "SecretServiceSession.h"
#include "TestEnvironment.h"

#include "PlatformTestSetup.h"
#include "TVCApp.h"
#include "TVCKeltoShoppingLIVEDataManager.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include <memory>
#include <optional>

#include <signal.h>
#include <sys/stat.h>

using Manager = TVCKeltoShoppingLIVEDataManager;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::LogCapture;

namespace {

// Goes through the manager's own path lookup, so a test touches the same file that the manager
// reads and saves.
QString filePath(const char *name)
{
    return Manager::getFilePath(QString::fromLatin1(name));
}

// Replaces the whole file. The file is closed on return, so a manager made afterwards reads all
// the bytes. A failed QVERIFY here leaves only this helper: the calling test runs on, marked as
// failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folder, so the folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing file and an empty one both give an empty array, so a check that some text is absent
// also passes when there is no file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Encodes a single-colour image in memory. QBuffer writes straight into bytes, so no temporary
// file is needed.
QByteArray png(const QSize &size, const QColor &color = Qt::green)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Clears the disk only. A manager that already exists keeps what it has in memory, so this has to
// run before a test makes its own.
void removeCacheFiles()
{
    for (const char *name : {"download_image_cache.json", "recent_products.json", "search_keywords.json",
                             "other_infos.json", "stallo_info.json"})
        QFile::remove(filePath(name));
    QDir(Manager::getCacheDirPath()).removeRecursively();
}

// Keeps the last answer of the image variants.
class Receiver : public TVCKeltoShoppingLIVEImageProcessFinished {
public:
    // Tells "not answered yet" from "answered with a failure", since ok is false in both cases.
    int calls = 0;
    bool ok = false;
    QThread *thread = nullptr;
    QString url;
    // Kept as images, because single pixels can be read from a QImage but not from a QPixmap.
    QImage normal, hovered, living, livingHovered;

    void processFinished(bool ok_, QThread *thread_, const QString &url_, const QPixmap &normal_,
                         const QPixmap &hovered_, const QPixmap &living_, const QPixmap &livingHovered_) override
    {
        // Pixmaps belong to the main thread: any other is a fault.
        QVERIFY(QThread::currentThread() == qApp->thread());
        // Reached only on the main thread: the check above returns on failure, so calls stays
        // unchanged and a test waiting for it times out too.
        ++calls;
        ok = ok_;
        thread = thread_;
        url = url_;
        normal = normal_.toImage();
        hovered = hovered_.toImage();
        living = living_.toImage();
        livingHovered = livingHovered_.toImage();
    }
};

// The child of killedWhileSaving: adds products until it is killed, one line per save.
int saveLoop(int argc, char *argv[])
{
    TVCApp app(argc, argv, nullptr);
    app.InitGlobalConfig();
    // The number grows on each pass, so it is never already at the front, where adding it again
    // would skip the save.
    for (qint64 n = 1;; ++n) {
        Manager::instance()->addRecentProduct(n);
        fputs("saved\n", stdout);
        // Output to a pipe is held back until a large block is full. Without the flush the parent
        // would see the lines in late batches and its count would lag far behind the saves.
        fflush(stdout);
    }
}

} // namespace

// The server and the keyring session are shared by all tests, while the cache files, routes and
// recorded requests are reset by init. Tests set up the files first and then call fresh(), often a
// second time to see what really reached the disk.
class tst_shopping_data_manager : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::SecretServiceSession m_keyring;

    // A manager that reads the files as they are now, as a new run would.
    static std::unique_ptr<Manager> fresh() { return std::unique_ptr<Manager>(new Manager); }

    // Runs the main thread's event loop until done() holds or the time is up. A plain sleep would
    // block the very answers being waited for, since they are delivered through that loop. done()
    // is asked once more at the end, so a result from the last round still counts.
    template<typename Fn> static bool waitFor(Fn done, int ms = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

private slots:
    // Runs once, before the first test. The keyring is started and selected before any manager
    // exists, so it is in place when the store token is first protected.
    void initTestCase()
    {
        QVERIFY2(m_keyring.start(), qPrintable(m_keyring.error()));
        m_keyring.useInThisProcess();
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_server.start() > 0);
    }

    // Qt Test calls this before each test function and again before each data row, which is why
    // tests can compare against absolute request counts and expect empty caches.
    void init()
    {
        removeCacheFiles();
        m_server.clearRoutes();
        m_server.clear();
    }

    // What a new run reads from each file.
    void fileLoading_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected"); // compact JSON of what was read
        // Text that the manager's log must contain; when empty, the manager must log nothing at
        // all in its category.
        QTest::addColumn<QString>("logged");
        QJsonArray forty;
        for (int i = 1; i <= 40; ++i)
            forty.append(i);
        QJsonArray thirty;
        for (int i = 1; i <= 30; ++i)
            thirty.append(i);
        QJsonArray twenty;
        for (int i = 0; i < 20; ++i)
            twenty.append(QStringLiteral("k%1").arg(i));
        // The limit applies on reading too: the first 30 entries stay, in file order, and 31 to 40
        // are dropped.
        QTest::newRow("40 recent give 30") << "recent_products.json" << QJsonDocument(forty).toJson()
                                           << QString::fromUtf8(QJsonDocument(thirty).toJson(QJsonDocument::Compact))
                                           << QString();
        // Text holding a number is converted, 7.9 is cut to 7 and true becomes 1. What cannot be
        // converted becomes 0 and keeps its place, and the repeated zeros are not merged.
        QTest::newRow("recent: text, booleans, others")
            << "recent_products.json" << QByteArray(R"(["123", 7.9, true, false, "x1", null])")
            << "[123,7,1,0,0,0]" << QString();
        // An array cut off in the middle gives nothing, not the 1 that could still be read.
        QTest::newRow("recent broken") << "recent_products.json" << QByteArray("[1, 2") << "[]"
                                       << "kelto shopping live load recent products failed. reason:";
        QTest::newRow("20 keywords give 15")
            << "search_keywords.json" << QJsonDocument(twenty).toJson()
            << R"(["k0","k1","k2","k3","k4","k5","k6","k7","k8","k9","k10","k11","k12","k13","k14"])" << QString();
        QTest::newRow("keywords broken") << "search_keywords.json" << QByteArray("{") << "[]"
                                         << "kelto shopping live load seach keywords failed. reason:";
        // -1 stands for "no tab stored", so it can be told from tab 0.
        QTest::newRow("no latestUseTab") << "other_infos.json" << QByteArray(R"({"latestStoreId": "s-1"})")
                                         << R"({"storeId":"s-1","tab":-1})" << QString();
        QTest::newRow("tab as text") << "other_infos.json" << QByteArray(R"({"latestUseTab": "2"})")
                                     << R"({"storeId":"","tab":2})" << QString();
        QTest::newRow("other infos broken") << "other_infos.json" << QByteArray("nope") << R"({"storeId":"","tab":-1})"
                                            << "kelto shopping live load other info failed. reason:";
        // Valid JSON of the wrong shape counts as empty and is not logged, unlike JSON that cannot
        // be parsed.
        QTest::newRow("wrong top level") << "recent_products.json" << QByteArray(R"({"a": 1})") << "[]" << QString();
    }
    void fileLoading()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        writeFile(Manager::getFilePath(file), content);
        // Started before the manager is made, so messages logged while it reads its files are
        // caught.
        LogCapture log;
        const auto manager = fresh();
        QJsonDocument read;
        if (file == QLatin1String("recent_products.json")) {
            QJsonArray array;
            for (qint64 n : manager->getAllRecentProductNos())
                array.append(double(n));
            read = QJsonDocument(array);
        } else if (file == QLatin1String("search_keywords.json")) {
            read = QJsonDocument(QJsonArray::fromStringList(manager->getSearchKeywords()));
        } else {
            // QJsonObject writes its keys in sorted order, so storeId comes before tab in the
            // expected text whatever the order here.
            read = QJsonDocument(QJsonObject{{"tab", manager->getLatestUseTab()}, {"storeId", manager->getLatestStoreId()}});
        }
        // Comparing compact JSON text lets one expected column serve all three files.
        QCOMPARE(QString::fromUtf8(read.toJson(QJsonDocument::Compact)), expected);
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged, "KeltoShoppingLIVE/DataManager"));
        else
            QCOMPARE(log.lines("KeltoShoppingLIVE/DataManager").size(), size_t(0));
    }

    void recentProducts()
    {
        auto manager = fresh();
        // Each number of the list is put at the front in turn, so the last one given ends up
        // first.
        manager->addRecentProducts({1, 2, 3});
        QCOMPARE(manager->getAllRecentProductNos(), (QList<qint64>{3, 2, 1}));
        // Re-adding the first writes nothing; one further down moves to the front.
        QFile::remove(filePath("recent_products.json"));
        // False means nothing changed. The file was removed just before, so a save would show by
        // bringing it back; the list in memory is still 3, 2, 1.
        QVERIFY(!manager->addRecentProduct(3));
        QVERIFY(!QFile::exists(filePath("recent_products.json")));
        QVERIFY(manager->addRecentProduct(1));
        QCOMPARE(manager->getAllRecentProductNos(), (QList<qint64>{1, 3, 2}));
        for (qint64 n = 10; n < 38; ++n)
            manager->addRecentProduct(n);
        // 31 distinct numbers: the oldest (2) went.
        QCOMPARE(manager->getAllRecentProductNos().size(), 30);
        // The list now runs from 37 down to 10, followed by 1 and 3.
        QCOMPARE(manager->getAllRecentProductNos().last(), qint64(3));
        // A second manager knows only the files, so equal lists show that the additions were saved
        // and not just held in memory.
        QCOMPARE(fresh()->getAllRecentProductNos(), manager->getAllRecentProductNos());
        manager->removeRecentProduct(37);
        QCOMPARE(manager->getAllRecentProductNos().first(), qint64(36));

        // Pages of 10: page 1 on 25 numbers has more, on 20 it has not.
        manager->clearRecentProducts();
        // Added from 25 down to 1, so the list reads 1 to 25 from the front.
        for (qint64 n = 25; n >= 1; --n)
            manager->addRecentProduct(n);
        bool hasMore = false;
        // Pages count from 0: page 1 skips 10 entries and holds 11 to 20, with 5 more behind it.
        QList<qint64> page = manager->getRecentProductNos(1, 10, hasMore);
        QCOMPARE(page.first(), qint64(11));
        QCOMPARE(page.size(), 10);
        QVERIFY(hasMore);
        // Removing the last five leaves 20 numbers. Page 1 is the same as before but now ends
        // exactly at the end of the list, so hasMore must turn false.
        for (qint64 n = 21; n <= 25; ++n)
            manager->removeRecentProduct(n);
        QCOMPARE(manager->getRecentProductNos(1, 10, hasMore), page);
        QVERIFY(!hasMore);
        // Page 2 would start at entry 20, just past the end: an empty list, not a shortened or
        // repeated page.
        QVERIFY(manager->getRecentProductNos(2, 10, hasMore).isEmpty());
    }

    void searchKeywords()
    {
        auto manager = fresh();
        // Addresses are searched, not remembered; only the lower-case prefixes are addresses.
        QVERIFY(manager->addSearchKeyword(QStringLiteral("https://shop.example/1")).isEmpty());
        QVERIFY(manager->addSearchKeyword(QStringLiteral("http://shop.example/1")).isEmpty());
        // The returned list is the one after the addition, with the keyword's own capitals kept.
        QCOMPARE(manager->addSearchKeyword(QStringLiteral("HTTPS://Shop")), QStringList{"HTTPS://Shop"});
        // With the entry from above this makes 16 keywords, one over the limit of 15, so the
        // oldest has to go.
        for (int i = 0; i < 15; ++i)
            manager->addSearchKeyword(QStringLiteral("k%1").arg(i));
        QCOMPARE(manager->getSearchKeywords().size(), 15);
        QVERIFY(!manager->getSearchKeywords().contains(QStringLiteral("HTTPS://Shop")));
        QCOMPARE(manager->getSearchKeywords().first(), QStringLiteral("k14"));
        QFile::remove(filePath("search_keywords.json"));
        // Already at the front, so the removed file must not come back.
        manager->addSearchKeyword(QStringLiteral("k14"));
        QVERIFY(!QFile::exists(filePath("search_keywords.json")));
        manager->addSearchKeyword(QStringLiteral("k3"));
        // k3 was moved, not added twice: it is first and the former first, k14, follows it.
        QCOMPARE(fresh()->getSearchKeywords().mid(0, 2), (QStringList{"k3", "k14"}));
        manager->removeSearchKeyword(QStringLiteral("k3"));
        QCOMPARE(fresh()->getSearchKeywords().first(), QStringLiteral("k14"));
    }

    void otherInfosAndClearAll()
    {
        auto manager = fresh();
        manager->setLatestUseTab(2);
        manager->setLatestStoreId(QStringLiteral("s-9"));
        QFile::remove(filePath("other_infos.json"));
        // The same value again: the file removed above stays away, because only a change is saved.
        manager->setLatestUseTab(2);
        QVERIFY(!QFile::exists(filePath("other_infos.json")));
        manager->addRecentProduct(5);
        manager->addSearchKeyword(QStringLiteral("shoes"));
        manager->setStalloInfo(QStringLiteral("st-1"), QStringLiteral("Store"));
        manager->setStalloAccessToken(QStringLiteral("tok"));
        manager->addDownloadImageCache(QStringLiteral("http://a/1.png"), QStringLiteral("/tmp/1.png"));
        // Taken before clearAll, to show below that the download cache is left byte for byte as it
        // was.
        const QByteArray downloads = readFile(filePath("download_image_cache.json"));
        manager->clearAll();
        QCOMPARE(readFile(filePath("download_image_cache.json")), downloads);
        // Read by a new manager, so the values must be gone from the files and not only from the
        // first manager's memory.
        const auto reread = fresh();
        QVERIFY(!reread->hasRecentProducts());
        QVERIFY(reread->getSearchKeywords().isEmpty());
        QCOMPARE(reread->getLatestUseTab(), -1);
        QVERIFY(reread->getLatestStoreId().isEmpty());
        QVERIFY(!reread->isStalloInfoValid());
        QVERIFY(reread->getStalloStoreId().isEmpty());
    }

    // The store token never lies in the clear; an older plain one still reads.
    void storeTokenProtected()
    {
        auto manager = fresh();
        manager->setStalloInfo(QStringLiteral("st-1"), QStringLiteral("My store"));
        manager->setStalloAccessToken(QStringLiteral("secret-token-77"));
        const QByteArray bytes = readFile(filePath("stallo_info.json"));
        QVERIFY(!bytes.contains("secret-token-77"));
        // The prefix marks a protected token. This also shows that the file was written, as the
        // check above would pass on a missing file too.
        QVERIFY(bytes.contains("tvcp1:"));
        const auto reread = fresh();
        QCOMPARE(reread->getStalloAccessToken(), QStringLiteral("secret-token-77"));
        QVERIFY(reread->isStalloInfoValid());
        // A token without the prefix is taken as it stands.
        writeFile(filePath("stallo_info.json"), R"({"storeId":"a","storeName":"b","accessToken":"plain-1"})");
        const auto older = fresh();
        QCOMPARE(older->getStalloAccessToken(), QStringLiteral("plain-1"));
        // The id and name are the same as in the file, yet this call must save: that is what
        // replaces the plain token with its protected form.
        older->setStalloInfo(QStringLiteral("a"), QStringLiteral("b"));
        QVERIFY(!readFile(filePath("stallo_info.json")).contains("plain-1"));
    }

    // Whole values carry no decimals, others exactly two. A price groups its thousands with
    // commas; a rate does not and ends in a percent sign.
    void formats_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::newRow("half") << 0.5 << "0.50" << "0.50%";
        QTest::newRow("999") << 999.0 << "999" << "999%";
        QTest::newRow("1000") << 1000.0 << "1,000" << "1000%";
        QTest::newRow("1000.1") << 1000.1 << "1,000.10" << "1000.10%";
        QTest::newRow("million") << 1234567.0 << "1,234,567" << "1234567%";
        QTest::newRow("1234.5") << 1234.5 << "1,234.50" << "1234.50%";
        QTest::newRow("7") << 7.0 << "7" << "7%";
        QTest::newRow("12.5") << 12.5 << "12.50" << "12.50%";
        // The sign stays in front and takes no part in the grouping.
        QTest::newRow("negative") << -1500.0 << "-1,500" << "-1500%";
    }
    void formats()
    {
        QFETCH(double, value);
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QCOMPARE(Manager::formatPrice(value), price);
        QCOMPARE(Manager::formatDiscountRate(value), rate);
    }

    // Each image is fetched once while its file lasts, across runs; refused bodies are not kept.
    void downloads()
    {
        const QByteArray image = png(QSize(8, 8));
        for (const char *path : {"/a.png", "/b.png"})
            m_server.route("GET", path, HttpTestResponse::ok(image, "image/png"));
        // Past the limit the server stalls: only a download stopped at the limit ends at once.
        m_server.route("GET", "/big.png",
                       HttpTestResponse::generated(11 * 1024 * 1024, image).stallAfter(10 * 1024 * 1024 + 512 * 1024));
        // Answered successfully and well below the size limit, so it can only be refused for not
        // being an image.
        m_server.route("GET", "/page.html", HttpTestResponse::ok("<html></html>", "text/html"));
        // /missing.png has no route, so its download fails while the other two succeed.
        const QString a = m_server.urlString("/a.png"), b = m_server.urlString("/b.png"), missing = m_server.urlString("/missing.png");
        QObject receiver;
        // The check that the manager runs on the receiver; this one accepts any receiver that is
        // not null.
        const auto any = [](const QObject *object) { return object != nullptr; };

        QMap<QString, QString> got;
        // A flag of its own, because an empty map would also be a valid answer.
        bool done = false;
        auto manager = fresh();
        manager->downloadImages({a, b, missing}, [&](const QMap<QString, QString> &map) { got = map; done = true; },
                                &receiver, any, 10000);
        QVERIFY(waitFor([&]() { return done; }));
        // A failed download is left out of the map and does not spoil the others. QMap keeps its
        // keys sorted, so the order of arrival does not matter.
        QCOMPARE(got.keys(), (QStringList{a, b}));
        QCOMPARE(m_server.requestCount(), 3);
        QVERIFY(got.value(a).startsWith(Manager::getCacheDirPath() + "/KeltoShoppingLIVE-"));

        // A new run: everything cached answers before returning, with no request.
        auto second = fresh();
        done = false;
        second->downloadImages({a, b}, [&](const QMap<QString, QString> &map) { got = map; done = true; }, &receiver,
                               any, 10000);
        // Checked without waitFor: no events are processed in between, so the callback must have
        // run inside downloadImages.
        QVERIFY(done);
        QCOMPARE(got.size(), 2);
        QCOMPARE(m_server.requestCount(), 3);

        // A deleted file is fetched again and its entry replaced.
        QVERIFY(QFile::remove(got.value(a)));
        // Empty until the callback runs, which keeps "no answer yet" apart from a failed download.
        std::optional<QPair<bool, QString>> one;
        second->downloadImage(a, [&](bool ok, const QString &path) { one = qMakePair(ok, path); }, &receiver, any, 10000);
        QVERIFY(waitFor([&]() { return one.has_value(); }));
        QVERIFY(one->first);
        QCOMPARE(m_server.requestCount(), 4);
        QString cached;
        // The path comes back through the first argument; it must now name the newly fetched file
        // and not the deleted one.
        QVERIFY(second->getCachedImagePath(cached, a));
        QCOMPARE(cached, one->second);

        // Over 10 MB, or not an image: failed, nothing kept on disk or in the cache.
        for (const char *path : {"/big.png", "/page.html"}) {
            // Without the reset the wait below would end at once on the answer of the previous
            // download.
            one.reset();
            const QString url = m_server.urlString(QString::fromLatin1(path));
            second->downloadImage(url, [&](bool ok, const QString &p) { one = qMakePair(ok, p); }, &receiver, any,
                                  20000);
            QVERIFY(waitFor([&]() { return one.has_value(); }, 20000));
            QVERIFY2(!one->first, path);
            QVERIFY(!second->getCachedImagePath(cached, url));
        }
        // The files of a and b only: the refused downloads left no partial file behind.
        QCOMPARE(QDir(Manager::getCacheDirPath()).entryList(QDir::Files).size(), 2);
    }

    // Oldest files go at start-up until the folder holds 200 MB, their entries with them.
    void downloadFolderLimit()
    {
        const QString dir = Manager::getCacheDirPath();
        QDir().mkpath(dir);
        QJsonArray entries;
        const QDateTime now = QDateTime::currentDateTime();
        // Four files of 60 MB make 240 MB. Removing the oldest leaves 180 MB, which is under the
        // limit, so exactly one must go.
        for (int i = 0; i < 4; ++i) {
            const QString path = dir + QStringLiteral("/KeltoShoppingLIVE-%1").arg(i);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(60LL * 1024 * 1024)); // sparse: costs no disk
            // The times run from 100 to 70 seconds ago, so file 0 is clearly the oldest. Set after
            // the resize, which would itself change the modification time.
            QVERIFY(file.setFileTime(now.addSecs(-100 + i * 10), QFileDevice::FileModificationTime));
            file.close();
            entries.append(QJsonObject{{"url", QStringLiteral("http://img/%1").arg(i)}, {"path", path}});
        }
        writeFile(filePath("download_image_cache.json"), QJsonDocument(entries).toJson());
        // Made only after the files and their entries are in place, since the limit is applied at
        // start-up.
        const auto manager = fresh();
        QString path;
        QVERIFY(!manager->getCachedImagePath(path, QStringLiteral("http://img/0")));
        QVERIFY(!QFile::exists(dir + "/KeltoShoppingLIVE-0"));
        for (int i = 1; i < 4; ++i)
            QVERIFY(manager->getCachedImagePath(path, QStringLiteral("http://img/%1").arg(i)));
        // The entry must leave the saved file as well, or the next run would read it again.
        QVERIFY(!readFile(filePath("download_image_cache.json")).contains("http://img/0"));
    }

    void killedWhileSaving()
    {
        // The rounds wait for 40, 47 and so on up to 117 saves, so the kill falls at different
        // moments. Files are not reset between rounds: each child starts on what the last one
        // left.
        for (int round = 0; round < 12; ++round) {
            QProcess child;
            // The child's error output goes straight to this test's own, so only its save lines
            // arrive in the pipe that is counted.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same program; main sees the argument and runs saveLoop instead of the
            // tests.
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--save-loop")});
            QVERIFY(child.waitForStarted());
            int saves = 0;
            while (saves < 40 + round * 7) {
                QVERIFY(child.waitForReadyRead(30000));
                // Counts line ends and not reads, because one read may bring many lines or only
                // part of one.
                saves += child.readAll().count('\n');
            }
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            // The child must be gone before its file is read, or a save could still be under way.
            QVERIFY(child.waitForFinished(20000));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(readFile(filePath("recent_products.json")), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            // At least 40 different numbers were added, so the list is full. Whether the kill left
            // the previous list or the new one, it must hold 30 entries.
            QCOMPARE(document.array().size(), 30);
        }
    }

    // ---- image variants

    void variantPixels_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::newRow("wide") << QSize(300, 100);
        QTest::newRow("tall") << QSize(100, 300);
    }
    // Three bands across the long side: only the middle one survives the centred crop.
    void variantPixels()
    {
        QFETCH(QSize, source);
        QImage image(source, QImage::Format_ARGB32);
        QPainter painter(&image);
        const bool wide = source.width() > source.height();
        // For the wide image red covers x 0 to 99, green 100 to 199 and blue 200 to 299. A centred
        // 100 by 100 crop starts at (300 - 100) / 2 = 100 and so holds green only.
        for (int band = 0; band < 3; ++band) {
            const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
            painter.fillRect(wide ? QRect(band * 100, 0, 100, 100) : QRect(0, band * 100, 100, 100), colors[band]);
        }
        painter.end();
        // The row's tag goes into the file name and the address, so the wide and tall images stay
        // apart.
        const QString path = QDir::temp().filePath(QStringLiteral("bands-%1.png").arg(QTest::currentDataTag()));
        QVERIFY(image.save(path));
        auto manager = fresh();
        Receiver receiver;
        const QString url = QStringLiteral("http://img/") + QTest::currentDataTag();
        manager->loadImage(&receiver, url, path, QSize(100, 100), 1.0);
        QVERIFY(waitFor([&]() { return receiver.calls == 1; }));
        QVERIFY(receiver.ok);
        QCOMPARE(receiver.url, url);
        QCOMPARE(receiver.thread, qApp->thread());
        for (const QImage *variant : {&receiver.normal, &receiver.hovered, &receiver.living, &receiver.livingHovered})
            QCOMPARE(variant->size(), QSize(100, 100));
        // Drops the alpha and compares the colour alone.
        const auto rgb = [](const QImage &i, int x, int y) { return QColor(i.pixel(x, y)).rgb() & 0xffffff; };
        // Normal: the middle band everywhere, rounded corners see-through.
        for (const QPoint &point : {QPoint(5, 50), QPoint(50, 50), QPoint(94, 50), QPoint(50, 5), QPoint(50, 94)})
            QCOMPARE(rgb(receiver.normal, point.x(), point.y()), QColor(Qt::green).rgb() & 0xffffff);
        // Below 64 instead of exactly 0, which leaves room for smoothed corner edges.
        QVERIFY(qAlpha(receiver.normal.pixel(0, 0)) < 64);
        // Hovered: a yellow frame of 2 pixels around the picture.
        QCOMPARE(rgb(receiver.hovered, 0, 50), QColor(Qt::yellow).rgb() & 0xffffff);
        // Row 99 is the last one. Both frame points lie at the middle of a side, away from the
        // rounded corners.
        QCOMPARE(rgb(receiver.hovered, 50, 99), QColor(Qt::yellow).rgb() & 0xffffff);
        QCOMPARE(rgb(receiver.hovered, 50, 50), QColor(Qt::green).rgb() & 0xffffff);
        // Living: the badge in the top left corner, the picture beside it.
        const QColor badge(receiver.living.pixel(44, 3));
        // Tests for a mostly red pixel, not an exact colour, and prints the colour found if it
        // fails.
        QVERIFY2(badge.red() > 200 && badge.green() < 100, qPrintable(badge.name()));
        QCOMPARE(rgb(receiver.living, 70, 50), QColor(Qt::green).rgb() & 0xffffff);
        // This variant must show both the frame and the badge.
        QCOMPARE(rgb(receiver.livingHovered, 0, 50), QColor(Qt::yellow).rgb() & 0xffffff);
        QVERIFY(QColor(receiver.livingHovered.pixel(44, 4)).red() > 200);
    }

    void variantsAnswers()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("green.png"));
        writeFile(path, png(QSize(64, 64)));
        auto manager = fresh();
        const QString url = QStringLiteral("http://img/green");

        // Nothing to make: answered at once with nothing.
        struct Case { QString url, path; QSize size; double dpi; };
        // One fault in each case: no path, an invalid size (a default QSize is -1 by -1) and a
        // ratio of 0.1.
        for (const Case &c : {Case{url, QString(), QSize(10, 10), 1.0}, Case{url, path, QSize(), 1.0},
                              Case{url, path, QSize(10, 10), 0.1}}) {
            Receiver receiver;
            manager->loadImage(&receiver, c.url, c.path, c.size, c.dpi);
            // No events have run since the call, so the answer must have come from inside
            // loadImage.
            QCOMPARE(receiver.calls, 1);
            QVERIFY(!receiver.ok);
            QVERIFY(receiver.normal.isNull());
        }
        // Two asks before the variants exist: both answered, the file read once.
        Receiver first, second;
        manager->loadImage(&first, url, path, QSize(100, 100), 1.0);
        QCOMPARE(first.calls, 0);
        // The second ask finds the variants made already when the worker was quick.
        manager->loadImage(&second, url, path, QSize(100, 100), 1.0);
        // Holds however quick the worker is: the first answer needs the event loop, which has not
        // run since the first ask.
        QCOMPARE(first.calls, 0);
        QVERIFY(waitFor([&]() { return first.calls == 1 && second.calls == 1; }));
        QVERIFY(first.ok && second.ok);
        QVERIFY(manager->hasImage(url));
        // Made: answered at once on the main thread.
        Receiver third;
        manager->loadImage(&third, url, path, QSize(100, 100), 1.0);
        QCOMPARE(third.calls, 1);
        // A new size is made from the kept source, with the file gone.
        QVERIFY(QFile::remove(path));
        Receiver larger;
        // The 100 by 100 variants do not fit this size, and the deleted file cannot be read again,
        // so success shows that the source image was kept.
        manager->loadImage(&larger, url, path, QSize(120, 120), 1.0);
        QVERIFY(waitFor([&]() { return larger.calls == 1; }));
        QVERIFY(larger.ok);
        QCOMPARE(larger.normal.size(), QSize(120, 120));
        // An unreadable file fails without touching the cache.
        Receiver broken;
        // The path was removed above and this address is new, so there is neither a file nor a
        // kept source to work from.
        manager->loadImage(&broken, QStringLiteral("http://img/none"), path, QSize(100, 100), 1.0);
        QVERIFY(waitFor([&]() { return broken.calls == 1; }));
        QVERIFY(!broken.ok);
        QVERIFY(!manager->hasImage(QStringLiteral("http://img/none")));
    }

    // A receiver destroyed with jobs queued is never called; after shutdown the answer is at once.
    void destroyedReceiverAndShutdown()
    {
        const QString path = QDir::temp().filePath(QStringLiteral("blue.png"));
        writeFile(path, png(QSize(400, 400), Qt::blue));
        auto manager = fresh();
        int gone = 0;
        {
            // Counts through a pointer to gone, which outlives the block. A count kept inside the
            // receiver would be lost with it.
            struct Counting : Receiver {
                int *counter;
                explicit Counting(int *c) : counter(c) {}
                void processFinished(bool ok, QThread *t, const QString &u, const QPixmap &a, const QPixmap &b,
                                     const QPixmap &c, const QPixmap &d) override
                {
                    ++*counter;
                    Receiver::processFinished(ok, t, u, a, b, c, d);
                }
            };
            // Held by pointer, so the receivers stay at the same address when the vector grows;
            // the manager was given those addresses. All 20 are destroyed at the end of the block,
            // before any event is processed.
            std::vector<std::unique_ptr<Counting>> doomed;
            for (int i = 0; i < 20; ++i) {
                doomed.push_back(std::make_unique<Counting>(&gone));
                // A different address each time, so the 20 requests are not joined into one.
                manager->loadImage(doomed.back().get(), QStringLiteral("http://img/b%1").arg(i), path,
                                   QSize(100, 100), 1.0);
            }
        }
        // Positive control: a later receiver is answered, so the earlier answers had their turn.
        Receiver control;
        manager->loadImage(&control, QStringLiteral("http://img/control"), path, QSize(100, 100), 1.0);
        QVERIFY(waitFor([&]() { return control.calls == 1; }));
        // One more round, to deliver anything still queued before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(gone, 0);

        manager->shutdown();
        QVERIFY(manager->isShutdown());
        QVERIFY(!manager->hasImage(QStringLiteral("http://img/control")));
        Receiver late;
        // The variants for this address existed before shutdown, yet the answer is now a failure,
        // given inside the call.
        manager->loadImage(&late, QStringLiteral("http://img/control"), path, QSize(100, 100), 1.0);
        QCOMPARE(late.calls, 1);
        QVERIFY(!late.ok);
    }

    void itemIds()
    {
        const qint64 first = Manager::nextItemId();
        QCOMPARE(Manager::nextItemId(), first + 1);
        // Cut towards zero, not rounded: 12.349 gives 1234.9 and so 1234, while -0.019 gives -1.9
        // and so -1, not -2.
        QCOMPARE(Manager::toHundredths(12.349), qint64(1234));
        QCOMPARE(Manager::toHundredths(-0.019), qint64(-1));
    }
};

// The child branch comes first and makes no TestEnvironment of its own: the child has to save into
// the folder where the parent looks for its file.
int main(int argc, char *argv[])
{
    if (argc >= 2 && QByteArray(argv[1]) == "--save-loop")
        return saveLoop(argc, argv);
    // Set up before the application object, so the application starts with the test folders
    // already in place.
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    TVCApp app(argc, argv, nullptr);
    // Made after the application, since its members and tests rely on a running Qt application.
    tst_shopping_data_manager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&test, argc, argv);
}

#include "tst_shopping_data_manager.moc"
