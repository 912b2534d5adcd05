// The shared image downloads against the loopback fixture: the cache headers of a forced
// refresh, the file in the temporary cache folder, the empty address and failures.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "TVCAPIZorbi.h"
#include "TVCApp.h"
#include "frontkit-channels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::waitFor;

class tst_image_downloads : public QObject {
    Q_OBJECT

    HttpTestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        m_server.route("GET", "/image.png", HttpTestResponse::ok("PNG-BYTES", "image/png"));
        m_server.route("GET", "/missing.png", HttpTestResponse(404, "gone"));
        m_server.route("GET", "/stalled.png", HttpTestResponse::noAnswer());
    }

    void init() { m_server.clear(); }

    // A forced refresh asks past every cache; a plain one sends neither header.
    void cacheHeaders_data()
    {
        QTest::addColumn<bool>("force");
        QTest::newRow("forced refresh") << true;
        QTest::newRow("plain") << false;
    }
    void cacheHeaders()
    {
        QFETCH(bool, force);
        QObject receiver;
        bool called = false;
        bool ok = false;
        QString path;
        TVCAPIZorbi::downloadImageAsync(&receiver, m_server.urlString("/image.png"),
                                        [&](bool result, const QString &file) {
                                            called = true;
                                            ok = result;
                                            path = file;
                                        },
                                        force);
        QVERIFY(!called);
        QVERIFY(waitFor([&]() { return called; }));
        QVERIFY(ok);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(ChannelData::getTmpCacheDir()).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PNG-BYTES"));
        file.remove();
        const tvc::test::RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.hasHeader("Cache-Control"), force);
        QCOMPARE(request.hasHeader("If-Modified-Since"), force);
        if (force) {
            QCOMPARE(request.header("Cache-Control"), QByteArray("no-store, max-age=0"));
            QCOMPARE(request.header("If-Modified-Since"), QByteArray());
        }
    }

    // An empty address answers before the call returns and sends nothing; a refused download
    // answers false.
    void emptyAndFailedDownloads()
    {
        QObject receiver;
        tvc::test::LogCapture log;
        int calls = 0;
        bool ok = true;
        TVCAPIZorbi::downloadImageAsync(&receiver, QString(), [&](bool result, const QString &file) {
            ++calls;
            ok = result || !file.isEmpty();
        });
        QCOMPARE(calls, 1);
        QVERIFY(!ok);
        QVERIFY(log.contains(QStringLiteral("TVCAPIZorbi::downloadImageAsync url is empty")));
        QCOMPARE(m_server.requestCount(), 0);

        bool answered = false;
        ok = true;
        TVCAPIZorbi::downloadImageAsync(&receiver, m_server.urlString("/missing.png"), [&](bool result, const QString &) {
            answered = true;
            ok = result;
        });
        QVERIFY(waitFor([&]() { return answered; }));
        QVERIFY(!ok);
    }
};

TVC_TEST_MAIN_STUDIO(tst_image_downloads)

#include "tst_image_downloads.moc"
