// nginx's on_publish address: the ingest asks it before it takes a stream, with the stream key,
// and keeps only the streams it allows.
#include "HttpTestServer.h"
#include "NginxRtmpServer.h"
#include "TestChildProcess.h"
#include "TestWait.h"
#include "TestEnvironment.h"

#include <QFileInfo>
#include <QtTest>

using tvc::test::HttpTestResponse;
using tvc::test::RecordedRequest;

// Runs a real nginx against a local HTTP server whose handler allows a single stream key, then
// pushes one stream under that key and one under another with ffmpeg. The outcome is read from
// three places: ffmpeg's exit code, the recording nginx leaves, and the requests the HTTP server
// kept. The HTTP server has to run first, because its address goes into nginx's settings before
// nginx starts.
class tst_nginx_on_publish : public QObject {
    Q_OBJECT

    // ffmpeg pushes two seconds of a test picture under the key; its exit code.
    static int publish(const QString &url)
    {
        tvc::test::TestChildProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x180:rate=15:duration=2"),
                      QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-f"), QStringLiteral("flv"), url});
        // A push still running after 60 s counts as failed: -1 is not the 0 that stands for an
        // accepted stream.
        if (!ffmpeg.waitForFinished(60000))
            return -1;
        return ffmpeg.exitCode();
    }

private slots:
    void allowsOnlyWhatTheAddressAllows()
    {
        tvc::test::HttpTestServer callback;
        // The key is looked for in the form field "name"; a request without that field ends in 403
        // too.
        callback.route("POST", "/on_publish", [](const RecordedRequest &request) {
            for (const auto &item : request.formItems())
                if (item.first == QLatin1String("name") && item.second == QLatin1String("allowed-key"))
                    return HttpTestResponse::ok();
            return HttpTestResponse(403);
        });
        QVERIFY(callback.start());
        tvc::test::NginxRtmpServer nginx;
        nginx.setOnPublish(callback.urlString(QStringLiteral("/on_publish")));
        QVERIFY2(nginx.start(), qPrintable(nginx.error()));

        QCOMPARE(publish(nginx.serverUrl() + QStringLiteral("/allowed-key")), 0);
        // The recording may reach the disk after ffmpeg has ended, so it is polled for up to 10 s.
        // Each poll makes a new QFileInfo, which would otherwise keep an old size; a missing file
        // has size 0.
        QVERIFY(tvc::test::waitFor(
            [&nginx]() { return QFileInfo(nginx.recordingOf(QStringLiteral("allowed-key"))).size() > 0; }, 10000));
        QVERIFY(publish(nginx.serverUrl() + QStringLiteral("/other-key")) != 0);
        // A refused stream may leave no file or an empty one.
        QVERIFY(!QFileInfo(nginx.recordingOf(QStringLiteral("other-key"))).exists()
                || QFileInfo(nginx.recordingOf(QStringLiteral("other-key"))).size() == 0);
        QStringList names;
        for (const RecordedRequest &request : callback.requests())
            for (const auto &item : request.formItems())
                if (item.first == QLatin1String("name"))
                    names << item.second;
        // Comparing the whole list also fails on a repeated request or a wrong order.
        QCOMPARE(names, (QStringList{QStringLiteral("allowed-key"), QStringLiteral("other-key")}));
    }
};

TVC_TEST_GUILESS_MAIN(tst_nginx_on_publish)
#include "tst_nginx_on_publish.moc"
