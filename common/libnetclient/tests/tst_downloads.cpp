// Downloads: the target path, the ".temp" file and its rename, and what a failure leaves behind.

#include "TestFiles.h"
#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"

#include "application.h"
#include "libnetclient.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::Outcomes;
using tvc::test::ReplySnapshot;
using tvc::test::readFile;
using tvc::test::writeFile;

// Runs real downloads against a local HTTP server and checks both the outcome handed back and what
// lies on disk afterwards. The fixture registers its canned answers once, then gives each test
// function and data row an empty folder of its own. A test builds a request, passes it through the
// download helper, and compares the returned snapshot, the optional event list and the folder's
// content. Server and root folder are shared by the whole run, so the tests stay independent only
// because no two of them write into the same folder.
class DownloadsTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    // Removed with its content when the fixture is destroyed, so the tests delete nothing
    // themselves. targetPath also searches it for files that got out of a test's own folder.
    QTemporaryDir m_root;
    QString m_dir; // a fresh folder per test

    // Turns the given request into a download and runs it through exchange(). With events, each
    // callback leaves a note: "ok", "fail" or the percentage as text, in the order they run. The
    // lambdas hold the list by shared pointer, so it lives as long as any callback does. The
    // result is optional, so callers test it before reading through it.
    std::optional<ReplySnapshot> download(const Request &request, const std::shared_ptr<Outcomes> &events = nullptr)
    {
        request.forDownload(true);
        if (events) {
            request.okResult([events](Reply) { events->note("ok"); })
                .failResult([events](Reply) { events->note("fail"); })
                .progress([events](Reply reply) { events->note(QString::number(reply.percent())); });
        }
        return tvc::test::exchange(request, 20000);
    }

    // Hidden entries must be listed: some expected names begin with a dot, such as "..x", and a
    // leftover of that kind would otherwise go unnoticed on Unix.
    QStringList folderEntries() const { return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/png", HttpTestResponse::ok("PNG-BYTES", "image/png"));
        m_server.route("GET", "/png-charset", HttpTestResponse::ok("PNG-BYTES", "image/png; charset=x"));
        m_server.route("GET", "/jpeg", HttpTestResponse::ok("JPEG-BYTES", "IMAGE/JPEG"));
        // At 300000 bytes this body stays below the 400000 byte limit in limitStopsTheDownload, so
        // the route also serves as that test's passing case.
        m_server.route("GET", "/big", HttpTestResponse::generated(300000).paced(50000, 5));
        m_server.route("GET", "/missing", HttpTestResponse(404, "not here"));
        m_server.route("GET", "/empty", HttpTestResponse::ok(QByteArray()));
        m_server.route("GET", "/chunked", HttpTestResponse::ok("CHUNKED-BODY").chunked({4}));
        // The body breaks off after 40000 of its 100000 bytes, so a partly written file has to be
        // discarded.
        m_server.route("GET", "/cut", HttpTestResponse::generated(100000).stallAfter(40000, 0, true));
    }

    void init()
    {
        // Qt calls init() before every data row as well, so the counter gives d1, d2 and so on,
        // and no row sees another row's files. The exact folder listings below depend on that.
        static int n = 0;
        m_dir = m_root.filePath(QStringLiteral("d%1").arg(++n));
        QDir().mkpath(m_dir);
    }

    void targetPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("expected"); // pattern of the name inside the folder

        // A generated name is 32 lower-case hex digits, without the braces and hyphens of the
        // usual UUID text.
        const QString uuid = "[0-9a-f]{32}";
        QTest::newRow("generated with suffix") << "/png" << "" << "" << "^" + uuid + "\\.png$";
        // The suffix lookup takes the content type as a whole, so "image/png; charset=x" finds no
        // match and the generated name stays bare.
        QTest::newRow("content type with parameter: no suffix") << "/png-charset" << "" << "" << "^" + uuid + "$";
        QTest::newRow("prefix and generated, upper-case type") << "/jpeg" << "" << "pre_" << "^pre_" + uuid + "\\.jpeg$";
        QTest::newRow("prefix and name, no suffix added") << "/png" << "name.bin" << "pre_" << "^pre_name\\.bin$";
        QTest::newRow("name only") << "/png" << "a.txt" << "" << "^a\\.txt$";
        // Names that try to leave the folder keep only their last component.
        QTest::newRow("parent in name") << "/png" << "../evil.txt" << "" << "^evil\\.txt$";
        QTest::newRow("deep parent in name") << "/png" << "a/../../evil" << "" << "^evil$";
        QTest::newRow("backslashes") << "/png" << "..\\..\\evil" << "" << "^evil$";
        // ".." has no usable last component, so it counts as no name at all; the generated name
        // then also gets its suffix from the content type.
        QTest::newRow("dot-dot alone is generated") << "/png" << ".." << "" << "^" + uuid + "\\.png$";
        QTest::newRow("dot alone is generated") << "/png" << "." << "" << "^" + uuid + "\\.png$";
        // Only the separator is dropped from the prefix: "../" and "x" join to "..x", an ordinary
        // file name inside the folder.
        QTest::newRow("separators in prefix") << "/png" << "x" << "../" << "^\\.\\.x$";
        // The name "." is replaced by a generated one while the prefix "." is kept, giving a dot,
        // 32 hex digits and ".png".
        QTest::newRow("dot prefix and dot name") << "/png" << "." << "." << "^\\." + uuid + "\\.png$";
    }

    void targetPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, prefix);
        QFETCH(QString, expected);

        const auto outcome =
            download(Request().url(m_server.url(path)).saveDir(m_dir).saveFileName(fileName).saveFileNamePrefix(prefix));
        QVERIFY(outcome);
        QVERIFY2(outcome->ok, qPrintable(outcome->errors));
        QCOMPARE(QFileInfo(outcome->downloadFilePath).absolutePath(), QFileInfo(m_dir).absoluteFilePath());
        const QString name = QFileInfo(outcome->downloadFilePath).fileName();
        QVERIFY2(QRegularExpression(expected).match(name).hasMatch(), qPrintable(name));
        // An exact listing, so it also proves that the ".temp" file is gone after the rename.
        QCOMPARE(folderEntries(), QStringList{name});
        QVERIFY(readFile(outcome->downloadFilePath).endsWith("-BYTES"));
        // The body of a download goes to the file and is not kept in the reply's data.
        QVERIFY(outcome->data.isEmpty());
        // Looks one level up, where an unfiltered name would land: from d1, both "../evil.txt" and
        // "a/../../evil" resolve into the root folder.
        QVERIFY(QDir(m_root.path()).entryList(QStringList{"evil*"}).isEmpty());
    }

    // A full path takes precedence over folder plus name. Its parent "sub" does not exist yet, so
    // the download has to create it as well.
    void saveFilePathWins()
    {
        const QString target = m_dir + "/sub/file.png";
        const auto outcome =
            download(Request().url(m_server.url("/png")).saveFilePath(target).saveDir(m_dir).saveFileName("other"));
        QVERIFY(outcome && outcome->ok);
        QCOMPARE(outcome->downloadFilePath, target);
        QCOMPARE(readFile(target), QByteArray("PNG-BYTES"));
    }

    void bigDownloadAndProgress()
    {
        auto events = std::make_shared<Outcomes>();
        const QString target = m_dir + "/big.bin";
        const auto outcome = download(Request().url(m_server.url("/big")).saveFilePath(target), events);
        QVERIFY(outcome && outcome->ok);
        QCOMPARE(outcome->downloadTotalBytes, 300000);
        QCOMPARE(outcome->downloadedBytes, 300000);
        QCOMPARE(outcome->percent, 100);
        // Compares every byte with the generator's output, since a size check alone would miss
        // blocks that were swapped or repeated.
        QCOMPARE(readFile(target), HttpTestResponse::generatedBytes(HttpTestResponse::defaultPattern(), 0, 300000));
        const QStringList seen = events->events();
        QCOMPARE(seen.last(), QString("ok"));
        int previous = -1;
        // Stops before the last entry, which is "ok": toInt() would turn it into 0 and break the
        // rising order.
        for (int i = 0; i + 1 < seen.size(); ++i) {
            QVERIFY(seen[i].toInt() >= previous);
            previous = seen[i].toInt();
        }
        // Also fails when no progress was reported, because previous would still be -1.
        QCOMPARE(previous, 100);
        QVERIFY(!QFile::exists(target + ".temp"));
    }

    void failureKeepsTheOldTarget_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("404") << "/missing";
        QTest::newRow("connection closed mid-body") << "/cut";
        // A successful answer without any bytes counts as a failed download, so an empty file
        // never replaces the old one.
        QTest::newRow("empty body") << "/empty";
    }

    // The old file may be touched only once the new body is complete. Each failure must therefore
    // leave the target's content as it was, remove the temp file and still run the fail callback.
    void failureKeepsTheOldTarget()
    {
        QFETCH(QString, path);
        const QString target = m_dir + "/keep.bin";
        writeFile(target, "OLD CONTENT");
        auto events = std::make_shared<Outcomes>();
        const auto outcome = download(Request().url(m_server.url(path)).saveFilePath(target), events);
        QVERIFY(outcome);
        QVERIFY(!outcome->ok);
        QVERIFY(outcome->failed);
        QVERIFY(events->events().contains("fail"));
        QCOMPARE(readFile(target), QByteArray("OLD CONTENT"));
        QVERIFY(!QFile::exists(target + ".temp"));
        QCOMPARE(outcome->downloadFilePath, target); // the file was opened (temp made, then removed)
    }

    void successReplacesTheOldTarget()
    {
        const QString target = m_dir + "/replace.png";
        writeFile(target, "OLD CONTENT");
        // The leftover has 50 bytes and the new body 9. Were the old temp file written over
        // without being emptied, 41 stale bytes would end up in the target.
        writeFile(target + ".temp", "LEFTOVER FROM AN EARLIER RUN, LONGER THAN THE BODY");
        const auto outcome = download(Request().url(m_server.url("/png")).saveFilePath(target));
        QVERIFY(outcome && outcome->ok);
        QCOMPARE(readFile(target), QByteArray("PNG-BYTES"));
        QCOMPARE(folderEntries(), QStringList{"replace.png"});
    }

    void chunkedBody()
    {
        // Without a length the network stack reports the total once the last chunk arrived.
        const QString target = m_dir + "/chunked.txt";
        const auto outcome = download(Request().url(m_server.url("/chunked")).saveFilePath(target));
        QVERIFY(outcome && outcome->ok);
        QCOMPARE(readFile(target), QByteArray("CHUNKED-BODY"));
    }

    // A limit stops a download as its bytes arrive: a body that would stall past the limit, or an
    // announced length beyond it, fails at once with nothing left on disk; one within it is kept.
    void limitStopsTheDownload_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::newRow("longer than the limit") << "/over" << false;
        QTest::newRow("no length, longer than the limit") << "/over-no-length" << false;
        QTest::newRow("an announced length beyond the limit") << "/announced" << false;
        QTest::newRow("within the limit") << "/big" << true;
    }
    void limitStopsTheDownload()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        // The stall comes at 450000 bytes, past the limit of 400000 but short of the end, so a
        // check made only after the full body would never be reached.
        m_server.route("GET", "/over", HttpTestResponse::generated(600000).stallAfter(450000));
        // Without an announced length, only counting the bytes as they arrive can stop this one.
        m_server.route("GET", "/over-no-length", HttpTestResponse::generated(600000).untilClose().stallAfter(450000));
        // Only four bytes are sent, so the announced length alone has to trigger the failure. The
        // number does not fit in 32 bits.
        m_server.route("GET", "/announced",
                       HttpTestResponse::ok("tiny").setHeader("Content-Length", "5000000000").stallAfter(4));
        const QString target = m_dir + "/limited.bin";
        const auto outcome = download(Request().url(m_server.url(path)).saveFilePath(target).maxDownloadBytes(400000));
        QVERIFY(outcome);
        QCOMPARE(outcome->ok, ok);
        if (ok) {
            QCOMPARE(QFileInfo(target).size(), 300000);
            return;
        }
        // Tells a stop by the limit from a request that merely ran out of time; the error text
        // must name the limit too.
        QVERIFY(!outcome->timeout);
        QVERIFY2(outcome->requestErrors.contains("400000"), qPrintable(outcome->requestErrors));
        // Neither the target nor its ".temp" file may remain.
        QVERIFY(folderEntries().isEmpty());
    }

    // With neither a full path nor a folder the request fails with its own error text, and the
    // fail callback still runs.
    void noSavePath()
    {
        auto events = std::make_shared<Outcomes>();
        const auto outcome = download(Request().url(m_server.url("/png")), events);
        QVERIFY(outcome && outcome->failed);
        QCOMPARE(outcome->requestErrors, QString("file save path not specified"));
        QVERIFY(outcome->downloadFilePath.isEmpty());
        QVERIFY(events->events().contains("fail"));
    }

    void renameFails()
    {
        // A non-empty folder where the file should go cannot be replaced.
        const QString target = m_dir + "/blocked";
        writeFile(target + "/inside.txt", "x");
        auto events = std::make_shared<Outcomes>();
        const auto outcome = download(Request().url(m_server.url("/png")).saveFilePath(target), events);
        QVERIFY(outcome);
        // A failed rename has its own flag: ok and failed both stay false although the fail
        // callback runs. Code that tests only failed would miss this case.
        QVERIFY(outcome->renameFailed && !outcome->ok && !outcome->failed);
        QVERIFY2(outcome->requestErrors.startsWith("rename file from blocked.temp to blocked failed, reason: "),
                 qPrintable(outcome->requestErrors));
        // The body had arrived in full, so it is kept in the temp file, and the folder in the way
        // is left untouched.
        QCOMPARE(readFile(target + ".temp"), QByteArray("PNG-BYTES"));
        QCOMPARE(readFile(target + "/inside.txt"), QByteArray("x"));
        QVERIFY(events->events().contains("fail"));
    }

    // A non-empty folder at the temp path cannot be deleted like a leftover file, so the download
    // fails before a target appears.
    void tempCannotBeRemoved()
    {
        const QString target = m_dir + "/t.png";
        writeFile(target + ".temp/inside.txt", "x");
        const auto outcome = download(Request().url(m_server.url("/png")).saveFilePath(target));
        QVERIFY(outcome && outcome->failed);
        QVERIFY2(outcome->requestErrors.startsWith("remove temp file failed. file name: t.png.temp, reason: "),
                 qPrintable(outcome->requestErrors));
        QCOMPARE(outcome->requestErrors.count('\n'), 0); // recorded once
        QVERIFY(!QFile::exists(target));
    }

    void folderCannotBeMade()
    {
        // A plain file stands where a parent folder is needed, so creating the path must fail.
        writeFile(m_dir + "/plainfile", "x");
        const QString target = m_dir + "/plainfile/sub/t.png";
        const auto outcome = download(Request().url(m_server.url("/png")).saveFilePath(target));
        QVERIFY(outcome && outcome->failed);
        QVERIFY2(outcome->requestErrors.startsWith("failed to create folder, dir: "), qPrintable(outcome->requestErrors));
    }

    void suffixMaps_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("toSuffix");
        QTest::addColumn<QString>("toType");
        QTest::newRow("png") << "image/png" << ".png" << "";
        QTest::newRow("jpeg upper") << "IMAGE/JPEG" << ".jpeg" << "";
        QTest::newRow("zip") << "application/zip" << ".zip" << "";
        QTest::newRow("json with charset") << "application/json; charset=utf-8" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow(".JPG") << ".JPG" << "" << "image/jpeg";
        QTest::newRow(".jpeg") << ".jpeg" << "" << "image/jpeg";
        QTest::newRow(".tiff") << ".tiff" << "" << "image/tiff";
        // The two maps are not inverses: "application/zip" gives ".zip", but ".zip" gives no type.
        QTest::newRow(".zip has no type") << ".zip" << "" << "";
        QTest::newRow(".html has no type") << ".html" << "" << "";
    }

    // Each row feeds the same text to both functions, so it also checks that a content type is not
    // taken for a suffix, nor a suffix for a content type.
    void suffixMaps()
    {
        QFETCH(QString, from);
        QFETCH(QString, toSuffix);
        QFETCH(QString, toType);
        QCOMPARE(contentType2Suffix(from), toSuffix);
        QCOMPARE(suffix2ContentType(from), toType);
    }
};

// The library starts with this application class; under a plain QCoreApplication, requests are not
// sent.
TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, DownloadsTest)
#include "tst_downloads.moc"
