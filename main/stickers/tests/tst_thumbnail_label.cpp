// The reaction tile's thumbnail against a loopback server: the versioned cache file (read back
// independently), a newer version fetched again and an older one not, a local file never cached,
// an unwritable cache showing the received bytes without fetching them again, and the scaling.
#include "TVCThumbnailLabel.h"

#include "HttpTestServer.h"
#include "application.h"
#include "StandInParts.h"
#include "TestEnvironment.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::HttpTestResponse;

class TestThumbnailLabel : public QObject {
    Q_OBJECT

    tvc::test::HttpTestServer server;
    QTemporaryDir dir;
    QByteArray png;

    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        for (const tvc::test::RecordedRequest &request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    void load(TVCThumbnailLabel &tile, const QString &folder, const QString &path, qint64 version)
    {
        tile.resize(100, 100);
        tile.setCacheFolder(folder);
        tile.setUrl(server.url(path));
        tile.setVersion(version);
        tile.LoadThumbnail(QString(), true, version);
    }

private slots:
    void initTestCase()
    {
        png = tvc::test::standInPng(200, 100, 30);
        server.route("GET", "/thumb/a.png", HttpTestResponse::ok(png, "image/png"));
        QVERIFY(server.start());
    }

    void versionedCache()
    {
        const QString cache = dir.filePath(QStringLiteral("cache/"));
        TVCThumbnailLabel first;
        load(first, cache, QStringLiteral("/thumb/a.png"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(first.hasPixmap(), 10000);
        QCOMPARE(first.property("useDefault").toBool(), false);
        QCOMPARE(requestsFor("/thumb/a.png"), 1);
        // The cache file: a 64-bit version, then the bytes as served.
        QFile file(first.GetCachePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QDataStream stream(raw);
        qint64 version = 0;
        QByteArray bytes;
        stream >> version >> bytes;
        QCOMPARE(version, qint64(2));
        QCOMPARE(bytes, png);
        QCOMPARE(quint32(uchar(raw.at(8))) << 24 | quint32(uchar(raw.at(9))) << 16 | quint32(uchar(raw.at(10))) << 8
                     | quint32(uchar(raw.at(11))),
                 quint32(png.size()));

        // The same or a lower version uses the cache; a newer one fetches again.
        for (qint64 same : {2, 1}) {
            TVCThumbnailLabel tile;
            load(tile, cache, QStringLiteral("/thumb/a.png"), same);
            QVERIFY(tile.hasPixmap());
        }
        QCOMPARE(requestsFor("/thumb/a.png"), 1);
        TVCThumbnailLabel newer;
        load(newer, cache, QStringLiteral("/thumb/a.png"), 3);
        QTRY_VERIFY_WITH_TIMEOUT(newer.hasPixmap(), 10000);
        QCOMPARE(requestsFor("/thumb/a.png"), 2);
    }

    void wideAndTallScaleToTheTileWidth()
    {
        TVCThumbnailLabel tile;
        tile.resize(100, 120);
        const QString wide = dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(QImage(200, 100, QImage::Format_ARGB32).save(wide));
        tile.setRadio(0.8);
        tile.LoadThumbnail(wide, false, 0);
        QCOMPARE(tile.pixmapArea(), QRect(10, 40, 80, 40));
        const QString tall = dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(QImage(50, 100, QImage::Format_ARGB32).save(tall));
        tile.LoadThumbnail(tall, false, 0);
        QCOMPARE(tile.pixmapArea(), QRect(30, 20, 40, 80));
    }

    void localFileIsNeverCached()
    {
        const QString local = dir.filePath(QStringLiteral("local.png"));
        QVERIFY(QImage(10, 10, QImage::Format_ARGB32).save(local));
        TVCThumbnailLabel tile;
        tile.setCacheFolder(dir.filePath(QStringLiteral("localcache/")));
        tile.setUrl(QUrl::fromLocalFile(local));
        tile.LoadThumbnail(local, false, 0);
        QVERIFY(tile.hasPixmap());
        QVERIFY(!QDir(dir.filePath(QStringLiteral("localcache"))).exists());
    }

    // A cache that cannot be written still shows the download, once.
    void unwritableCacheShowsTheBytes()
    {
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        server.route("GET", "/thumb/b.png", HttpTestResponse::ok(png, "image/png"));
        TVCThumbnailLabel tile;
        load(tile, blocker + QStringLiteral("/cache/"), QStringLiteral("/thumb/b.png"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(tile.hasPixmap(), 10000);
        QTest::qWait(300);
        QCOMPARE(requestsFor("/thumb/b.png"), 1);
    }

    void loadingFramesCycle()
    {
        TVCThumbnailLabel tile;
        tile.setLoading(true);
        QList<int> frames;
        for (int i = 0; i < 9; ++i) {
            tile.stepLoading();
            frames << tile.loadingFrameNumber();
        }
        QCOMPARE(frames, QList<int>({2, 3, 4, 5, 6, 7, 8, 1, 2}));
        tile.setLoading(false);
        tile.stepLoading();
        QCOMPARE(tile.loadingFrameNumber(), 1);
    }
};

// The file downloader's requests run on the application's network workers.
TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestThumbnailLabel)
#include "tst_thumbnail_label.moc"
