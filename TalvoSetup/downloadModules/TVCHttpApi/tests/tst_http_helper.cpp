// The completion hook, the time-out and the file saving of the installer's HTTP helper, on a
// loopback server.

#include "HttpTestServer.h"
#include "TestEnvironment.h"
#include "TVCHttpHelper.h"
#include "TVCNetworkReplyBuilder.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

class TestHttpHelper : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_server.start() != 0);
        m_server.clear();
        m_server.setDefaultResponse(HttpTestResponse::ok("body"));
        m_server.route("GET", "/fail", HttpTestResponse(500, "bad"));
        m_server.route("GET", "/stall", HttpTestResponse::noAnswer());
    }
    void cleanup() { m_server.stop(); }

    void callbacksInOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("status");
        QTest::newRow("success") << "/ok" << QStringList{"success", "finished"} << 200;
        QTest::newRow("failure") << "/fail" << QStringList{"failure", "finished"} << 500;
    }
    void callbacksInOrder()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, calls);
        QFETCH(int, status);
        QStringList seen;
        QList<int> statuses;
        int marker = 0;
        QNetworkReply *reply = TVCNetworkReplyBuilder(m_server.url(path)).get();
        QPointer<QNetworkReply> guard(reply);
        TVCHttpHelper::connectFinished(
            reply, nullptr,
            [&](QNetworkReply *, int code, const QByteArray &body, void *context) {
                seen << "success";
                statuses << code;
                QCOMPARE(body, QByteArray("body"));
                QCOMPARE(context, static_cast<void *>(&marker));
            },
            [&](QNetworkReply *, int code, const QByteArray &body, QNetworkReply::NetworkError error, void *) {
                seen << "failure";
                statuses << code;
                QCOMPARE(body, QByteArray("bad"));
                QVERIFY(error != QNetworkReply::NoError);
            },
            [&](QNetworkReply *, int code, const QByteArray &, QNetworkReply::NetworkError, void *) {
                seen << "finished";
                statuses << code;
            },
            &marker);
        // A second hook on the same reply never runs: the reply's end is handled once.
        TVCHttpHelper::connectFinished(
            reply, nullptr, [&](QNetworkReply *, int, const QByteArray &, void *) { seen << "second"; },
            [&](QNetworkReply *, int, const QByteArray &, QNetworkReply::NetworkError, void *) { seen << "second"; },
            {});
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(seen, calls);
        QCOMPARE(statuses, QList<int>({status, status}));
    }

    void replyWithoutCallbacksIsDeleted()
    {
        QPointer<QNetworkReply> reply = TVCNetworkReplyBuilder(m_server.url("/ok")).get();
        TVCHttpHelper::connectFinished(reply, nullptr, {}, {}, {});
        QTRY_VERIFY(reply.isNull());
        QCOMPARE(m_server.requestCount(), 1);
    }

    void timeoutAbortsAStall()
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        int status = -1;
        bool failed = false;
        QNetworkReply *reply = TVCNetworkReplyBuilder(m_server.url("/stall")).get();
        TVCHttpHelper::connectFinished(
            reply, nullptr, {},
            [&](QNetworkReply *, int code, const QByteArray &, QNetworkReply::NetworkError e, void *) {
                failed = true;
                status = code;
                error = e;
            },
            {}, nullptr, 300);
        QTRY_VERIFY_WITH_TIMEOUT(failed, 20000);
        QCOMPARE(error, QNetworkReply::OperationCanceledError);
        QCOMPARE(status, 0);
    }

    void destroyedReceiverRunsNothing()
    {
        auto *receiver = new QObject;
        bool called = false;
        QPointer<QNetworkReply> reply = TVCNetworkReplyBuilder(m_server.url("/stall")).get();
        TVCHttpHelper::connectFinished(
            reply, receiver, [&](QNetworkReply *, int, const QByteArray &, void *) { called = true; },
            [&](QNetworkReply *, int, const QByteArray &, QNetworkReply::NetworkError, void *) { called = true; },
            [&](QNetworkReply *, int, const QByteArray &, QNetworkReply::NetworkError, void *) { called = true; });
        QVERIFY(m_server.waitForRequests(1));
        delete receiver;
        QTRY_VERIFY(reply.isNull());
        QVERIFY(!called);
    }

    void saveFileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("useContentType");
        QTest::addColumn<QString>("expected"); // "UUID": a braced UUID, maybe with a suffix
        QTest::newRow("from the url and type") << "/a/logo" << QByteArray("image/png") << "" << false << "logo.png";
        QTest::newRow("given, flag set") << "/a/y" << QByteArray("image/webp") << "x.tmp" << true << "x.webp";
        QTest::newRow("given, flag clear") << "/a/y" << QByteArray("text/html") << "x.tmp" << false << "x.tmp";
        QTest::newRow("unknown type keeps the url name") << "/a/logo.bin" << QByteArray("text/html") << ""
                                                         << false << "logo.bin";
        QTest::newRow("no name in the url, type") << "/a/" << QByteArray("image/gif") << "" << false << "UUID";
        QTest::newRow("encoded separators") << "/a/%2F..%2Fx" << QByteArray() << "" << false << "UUID";
        QTest::newRow("encoded dot dot") << "/a/%2E%2E" << QByteArray() << "" << false << "UUID";
        QTest::newRow("encoded backslash") << "/a/..%5Cx" << QByteArray() << "" << false << "UUID";
    }
    void saveFileNames()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, fileName);
        QFETCH(bool, useContentType);
        QFETCH(QString, expected);
        m_server.setDefaultResponse(HttpTestResponse::ok("content", contentType));
        QTemporaryDir dir;
        const QString folder = dir.path() + "/save/deeper";
        // An earlier file of the same name is replaced.
        if (expected != "UUID") {
            QDir().mkpath(folder);
            QFile old(folder + "/pre-" + expected);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older and longer file");
        }
        QNetworkReply *reply = TVCNetworkReplyBuilder(m_server.url(path)).get();
        const auto result = TVCHttpHelper::downloadFileSync(reply, nullptr, folder, "pre-", fileName, "failed",
                                                            0, useContentType);
        QVERIFY2(result.first, qPrintable(result.second));
        const QFileInfo saved(result.second);
        QCOMPARE(saved.absolutePath(), QFileInfo(folder).absoluteFilePath());
        if (expected == "UUID")
            QVERIFY2(QRegularExpression("^pre-\\{[0-9a-f-]{36}\\}(\\.gif)?$").match(saved.fileName()).hasMatch(),
                     qPrintable(saved.fileName()));
        else
            QCOMPARE(saved.fileName(), "pre-" + expected);
        QFile file(result.second);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("content"));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
    }

    void downloadFailures()
    {
        QTemporaryDir dir;
        auto result = TVCHttpHelper::downloadFileSync(TVCNetworkReplyBuilder(m_server.url("/fail")).get(), nullptr,
                                                      dir.path(), "", "f", "could not load", 0, false);
        QCOMPARE(result, qMakePair(false, QStringLiteral("could not load")));
        // A folder that cannot be made: the failure text, not a path.
        QFile blocker(dir.path() + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        result = TVCHttpHelper::downloadFileSync(TVCNetworkReplyBuilder(m_server.url("/ok")).get(), nullptr,
                                                 dir.path() + "/file/sub", "", "f", "could not save", 0, false);
        QCOMPARE(result, qMakePair(false, QStringLiteral("could not save")));
    }

    void severalReplies()
    {
        QCOMPARE(TVCHttpHelper::downloadFilesSync({}, nullptr, "/nonexistent", "", {}, "x", 0, false),
                 (QList<QPair<bool, QString>>()));

        m_server.route("GET", "/f/three", HttpTestResponse::ok("3", "image/gif"));
        QTemporaryDir dir;
        const QList<QNetworkReply *> replies{TVCNetworkReplyBuilder(m_server.url("/f/one")).get(),
                                             TVCNetworkReplyBuilder(m_server.url("/fail")).get(),
                                             TVCNetworkReplyBuilder(m_server.url("/f/three")).get()};
        const auto results = TVCHttpHelper::downloadFilesSync(replies, nullptr, dir.path(), "", {"1.bin", "2.bin"},
                                                              "failed", 0, false);
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0), qMakePair(true, dir.path() + "/1.bin"));
        QCOMPARE(results.at(1), qMakePair(false, QStringLiteral("failed")));
        QCOMPARE(results.at(2), qMakePair(true, dir.path() + "/three.gif"));
    }

    void nameTexts_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suffix, two dots") << "suffix" << "archive.tar.gz" << ".gz";
        QTest::newRow("suffix, none") << "suffix" << "README" << "README";
        QTest::newRow("type, case matters") << "type" << "photo.JPG" << "";
        QTest::newRow("type, jpg") << "type" << "a/photo.jpg" << "image/jpeg";
        QTest::newRow("file name, mixed separators") << "name" << "C:\\dir/sub\\file.txt" << "file.txt";
        QTest::newRow("file name, none") << "name" << "plain" << "plain";
    }
    void nameTexts()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (operation == "suffix")
            QCOMPARE(TVCHttpHelper::getSuffix(input), expected);
        else if (operation == "type")
            QCOMPARE(TVCHttpHelper::getContentTypeBySuffix(input), expected);
        else
            QCOMPARE(TVCHttpHelper::getFileName(input), expected);
    }

private:
    HttpTestServer m_server;
};

TVC_TEST_MAIN_APP(QCoreApplication, TestHttpHelper)
#include "tst_http_helper.moc"
