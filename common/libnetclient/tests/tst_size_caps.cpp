// What a server may send: downloads and replies kept in memory stop at their cap, by default or
// as the request raises it, whatever the server announces, however it frames or encodes the body
// and wherever it redirects; a stopped download leaves no file and keeps an earlier one.

#include "HttpTestServer.h"
#include "NetTestSupport.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "application.h"
#include "libnetclient.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tvc::http;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::readFile;
using tvc::test::writeFile;

namespace {

// Served bodies are sized from this value: exactly the cap, half of it, or 3 * kCap = 300000 bytes
// with a stall after 200000.
constexpr qint64 kCap = 100000;

// The values the tests need, copied out of the Reply inside its callback so that the checks can
// run later without the Reply.
struct Outcome {
    bool ok = false;
    bool failed = false;
    bool timeout = false;
    bool tooLarge = false;
    qint64 dataSize = 0;
    QString errors;
};

// A body that inflates to `size` bytes from a few kilobytes.
QByteArray deflated(qint64 size)
{
    // qCompress() puts a four-byte size in front; what is left is the zlib format that HTTP calls
    // deflate. The cast to int holds for the sizes used here, the largest being 50 * 100000 =
    // 5000000.
    return qCompress(QByteArray(int(size), 'z'), 9).mid(4); // zlib stream without Qt's length
}

} // namespace

// Each test makes a request with requestFor(), sets a cap or leaves the default, and runs it
// through send(). verifyStopped() then holds the one definition of a stopped transfer, for
// downloads and in-memory replies alike.
class SizeCapsTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    QTemporaryDir m_root;
    QString m_dir;

    QString target() const { return m_dir + "/file.bin"; }
    // Hidden entries and folders are listed too, so a partial file left under another name still
    // shows up.
    QStringList folderEntries() const { return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    std::optional<Outcome> send(const Request &request)
    {
        // The callback holds its own reference to this slot, so a reply that arrives after the
        // wait below has given up still writes to live memory.
        auto outcome = std::make_shared<std::optional<Outcome>>();
        request.result([outcome](Reply reply) {
            Outcome o;
            o.ok = reply.isOk();
            o.failed = reply.isFailed();
            o.timeout = reply.isTimeout();
            o.tooLarge = reply.isTooLarge();
            o.dataSize = reply.data().size();
            o.errors = reply.request().errors();
            *outcome = o;
        });
        tvc::http::request(request);
        // No reply within 60 seconds gives nullopt, which callers can tell apart from a reply that
        // reports a failure.
        if (!tvc::test::waitFor([&] { return outcome->has_value(); }, 60000))
            return std::nullopt;
        return *outcome;
    }

    // A download to target() over a file an earlier download left, or a reply kept in memory.
    Request requestFor(const QString &path, bool download) const
    {
        Request request;
        request.url(m_server.url(path));
        if (download) {
            // Written anew for every download, so a stopped transfer can be recognised by these
            // exact bytes still being there.
            writeFile(target(), "EARLIER GOOD FILE");
            request.forDownload(true).saveFilePath(target());
        }
        return request;
    }

    void verifyStopped(const std::optional<Outcome> &outcome, bool download)
    {
        QVERIFY(outcome);
        QVERIFY(!outcome->ok);
        QVERIFY(outcome->failed);
        // The routes that stall could also end through a timer. Ruling out a timeout shows that
        // the cap stopped the transfer.
        QVERIFY(!outcome->timeout);
        QVERIFY2(outcome->tooLarge, qPrintable(outcome->errors));
        // What arrived before the stop is dropped, not handed over as a shortened body.
        QCOMPARE(outcome->dataSize, 0);
        if (download) {
            QCOMPARE(readFile(target()), QByteArray("EARLIER GOOD FILE"));
            // The earlier file must be the only entry: no partial file may stay beside it.
            QCOMPARE(folderEntries(), QStringList{"file.bin"});
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(m_server.start() != 0);
        // Exactly kCap bytes, so the limit is inclusive: 100000 bytes pass a cap of 100000.
        m_server.route("GET", "/within", HttpTestResponse::generated(kCap));
        // Each stalls past the cap: only the cap ends it, not the end of the body.
        m_server.route("GET", "/long", HttpTestResponse::generated(3 * kCap).stallAfter(2 * kCap));
        m_server.route("GET", "/no-length", HttpTestResponse::generated(3 * kCap).untilClose().stallAfter(2 * kCap));
        // The cap is no multiple of the chunk size: 24 chunks make 98304 bytes and 25 make 102400,
        // so it is crossed in the middle of a chunk.
        m_server.route("GET", "/chunked", HttpTestResponse::generated(3 * kCap).chunked({4096}).stallAfter(2 * kCap));
        // Only four bytes arrive, so nothing but the announced length can trip the cap. 5000000000
        // does not fit in 32 bits, so the length also has to be read as a 64-bit number.
        m_server.route("GET", "/announced",
                       HttpTestResponse::ok("tiny").setHeader("Content-Length", "5000000000").stallAfter(4));
        // The compressed body is far below the cap and decodes to 5000000 bytes, so counting the
        // bytes on the wire would let it through.
        m_server.route("GET", "/inflates",
                       HttpTestResponse::ok(deflated(50 * kCap)).setHeader("Content-Encoding", "deflate"));
        m_server.route("GET", "/inflates-within",
                       HttpTestResponse::ok(deflated(kCap / 2)).setHeader("Content-Encoding", "deflate"));
        // The redirect answer itself is small; the cap has to apply to the response that follows
        // it.
        m_server.route("GET", "/redirect-long", HttpTestResponse::redirect(302, "/long"));
        m_server.route("GET", "/redirect-within", HttpTestResponse::redirect(302, "/within"));
        m_server.route("HEAD", "/head", HttpTestResponse::ok().setHeader("Content-Length", "5000000000"));
    }

    void init()
    {
        // The static counter gives every data row a folder of its own (d1, d2, ...), so
        // folderEntries() cannot pick up files from an earlier row.
        static int n = 0;
        m_dir = m_root.filePath(QStringLiteral("d%1").arg(++n));
        QDir().mkpath(m_dir);
    }

    void capStopsTheTransfer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("stopped");
        for (const bool download : {false, true}) {
            const char *kind = download ? "download" : "in memory";
            QTest::addRow("%s: within the cap", kind) << "/within" << download << false;
            QTest::addRow("%s: longer than the cap", kind) << "/long" << download << true;
            QTest::addRow("%s: no length", kind) << "/no-length" << download << true;
            QTest::addRow("%s: chunked", kind) << "/chunked" << download << true;
            QTest::addRow("%s: a length beyond the cap, then silence", kind) << "/announced" << download << true;
            QTest::addRow("%s: redirected to a long body", kind) << "/redirect-long" << download << true;
            QTest::addRow("%s: redirected within the cap", kind) << "/redirect-within" << download << false;
        }
        // The decoded size counts. A download without a length is never complete, so only the
        // in-memory reply shows one within its cap.
        QTest::addRow("in memory: inflates past the cap") << "/inflates" << false << true;
        QTest::addRow("in memory: inflates within the cap") << "/inflates-within" << false << false;
        QTest::addRow("download: inflates past the cap") << "/inflates" << true << true;
    }

    void capStopsTheTransfer()
    {
        QFETCH(QString, path);
        QFETCH(bool, download);
        QFETCH(bool, stopped);
        const Request request = requestFor(path, download);
        // Each kind of transfer has its own cap. Only the matching one is set, and it can be set
        // on a const Request because the object is a handle to a shared record.
        if (download)
            request.maxDownloadBytes(kCap);
        else
            request.maxReplyBytes(kCap);
        const auto outcome = send(request);
        if (stopped) {
            verifyStopped(outcome, download);
            // The message must contain 100000, which ties the stop to the cap set here and not to
            // the default one.
            QVERIFY2(outcome->errors.contains(QString::number(kCap)), qPrintable(outcome->errors));
            return;
        }
        QVERIFY(outcome);
        QVERIFY2(outcome->ok, qPrintable(outcome->errors));
        QVERIFY(!outcome->tooLarge);
        // Only rows that were not stopped get here. The inflating row decodes to kCap / 2 = 50000
        // bytes, the others deliver the full 100000.
        if (download)
            QCOMPARE(QFileInfo(target()).size(), kCap);
        else
            QCOMPARE(outcome->dataSize, path.startsWith("/inflates") ? kCap / 2 : kCap);
    }

    // Without a cap of its own a request has the default one; a cap raised for a kind of
    // download lets the larger body through.
    void defaultAndRaisedCaps_data()
    {
        QTest::addColumn<bool>("download");
        QTest::addColumn<qint64>("defaultCap");
        QTest::newRow("download") << true << kDefaultMaxDownloadBytes;
        QTest::newRow("in memory") << false << kDefaultMaxReplyBytes;
    }

    void defaultAndRaisedCaps()
    {
        QFETCH(bool, download);
        QFETCH(qint64, defaultCap);
        // 4096 bytes past the default are enough to cross it, and the raised caps below leave room
        // for the same size.
        const qint64 size = defaultCap + 4096;
        m_server.route("GET", "/past-default", HttpTestResponse::generated(size).untilClose());
        // Success needs the variant with a length, because a download without one never counts as
        // complete. The variant above serves only the stopped case.
        m_server.route("GET", "/past-default-announced", HttpTestResponse::generated(size));

        verifyStopped(send(requestFor("/past-default", download)), download);

        const Request raised = requestFor("/past-default-announced", download);
        if (download)
            raised.maxDownloadBytes(kPackageDownloadBytes);
        else
            raised.maxReplyBytes(2 * defaultCap);
        const auto outcome = send(raised);
        QVERIFY(outcome);
        QVERIFY2(outcome->ok, qPrintable(outcome->errors));
        QCOMPARE(download ? QFileInfo(target()).size() : outcome->dataSize, size);
    }

    void headIsNotRefused()
    {
        Request request;
        // The answer announces 5000000000 bytes against a cap of 100000, but a HEAD answer has no
        // body, so the length alone must not stop it.
        request.url(m_server.url("/head")).method(Method::Head).maxReplyBytes(kCap);
        const auto outcome = send(request);
        QVERIFY(outcome);
        QVERIFY2(outcome->ok && !outcome->tooLarge, qPrintable(outcome->errors));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, SizeCapsTest)
#include "tst_size_caps.moc"
