#include "TestEnvironment.h"
#include "file-helpers.h"

#include "application.h"
#include "HttpTestServer.h"
#include "paths.h"
#include "LogCapture.h"
#include "usage-statistics.h"
#include "frontkit-machine.h"
#include "tvc-version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

namespace {

void setStatusAddress(const QString &address)
{
    QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")),
                       QSettings::IniFormat);
    settings.setValue("Services/StatusAddress", address);
    settings.sync();
}

const QStringList kCommonKeys = {"hashMac", "hashUserID", "gcc", "ver", "unixTime"};
const QStringList kEnvKeys = {"envCpu", "envGpu", "envMem", "envWinVer", "envDxVer"};

QJsonObject bodyOf(const QVariantMap &fields, bool env)
{
    return QJsonDocument::fromJson(tvc_analog_body(fields, env).toUtf8()).object();
}

} // namespace

class TestUsageStatistics : public QObject {
    Q_OBJECT

private slots:
    // A signed-in user, read once on the first statistics event.
    void initTestCase()
    {
        const QString path = tvc_get_talvo_subpath(QStringLiteral("user/cache"));
        QVERIFY(tvc_write_json_cbor(path, QJsonObject{{"userCode", "u1"}, {"hashedUserCode", "0123abcd"}}));
    }

    // First: the client logs the missing address once per process.
    void nothingIsSentWithoutAnAddress()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        tvc::test::LogCapture log;
        setStatusAddress(QString());
        tvc_send_analog("/talvopc/runapp", {{"successFail", true}}, false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("not configured"), 30000);
        QTest::qWait(300);
        QCOMPARE(server.requestCount(), 0);
    }

    void commonFieldsAndConversions()
    {
        const QJsonObject plain = bodyOf({{"list", QStringList{"a", "b"}},
                                          {"empty", QStringList{}},
                                          {"flag", true},
                                          {"count", 7}},
                                         false);
        QStringList expected = kCommonKeys + QStringList{"list", "empty", "flag", "count"};
        QStringList keys = plain.keys();
        expected.sort();
        QCOMPARE(keys, expected);
        QCOMPARE(plain["list"].toString(), QString("a;b"));
        QCOMPARE(plain["empty"].toString(), QString(""));
        QVERIFY(plain["flag"].isBool());
        QCOMPARE(plain["count"].toInt(), 7);
        QCOMPARE(plain["ver"].toString(), QString(tvc_version_text()));
        QCOMPARE(plain["hashUserID"].toString(), QString("0123abcd"));
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(plain["hashMac"].toString()).hasMatch());
        // Milliseconds, not seconds: 13 digits today.
        QVERIFY(plain["unixTime"].isDouble());
        QCOMPARE(QString::number(qint64(plain["unixTime"].toDouble())).size(), 13);

        const QJsonObject env = bodyOf({}, true);
        expected = kCommonKeys + kEnvKeys;
        expected.sort();
        keys = env.keys();
        QCOMPARE(keys, expected);
        QVERIFY(env["envGpu"].isArray());
        QVERIFY(env["envMem"].toString().endsWith("MB"));

        // An event field replaces the common value of the same key.
        const QJsonObject replaced = bodyOf({{"ver", "9"}, {"unixTime", 5}}, false);
        QCOMPARE(replaced["ver"].toString(), QString("9"));
        QCOMPARE(replaced["unixTime"].toInt(), 5);
    }

    void hashIsPaddedFnv1a()
    {
        QCOMPARE(tvc_analog_fnv1a_hex(QByteArray()), QString("cbf29ce484222325"));
        QCOMPARE(tvc_analog_fnv1a_hex("a"), QString("af63dc4c8601ec8c"));
        for (const QByteArray &mac : {QByteArray("00:11:22:33:44:55"), QByteArray("x")})
            QCOMPARE(tvc_analog_fnv1a_hex(mac).size(), 16);
    }

    // The address goes out only salted: never its bare hash, the same all run long, and the
    // registered id (the main window's, with the installation's salt) while there is one.
    void machineIdIsSalted()
    {
        const QString first = bodyOf({}, false)["hashMac"].toString();
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(first).hasMatch());
        QVERIFY(first != tvc_fnv1a_hex(tvc_get_mac_address()));
        QCOMPARE(bodyOf({}, false)["hashMac"].toString(), first);

        tvc_register_machine_id([] { return QStringLiteral("00112233aabbccdd"); });
        QCOMPARE(bodyOf({}, false)["hashMac"].toString(), QStringLiteral("00112233aabbccdd"));
        // Without one, a salt of this run.
        tvc_register_machine_id(nullptr);
        const QString unregistered = bodyOf({}, false)["hashMac"].toString();
        QVERIFY(unregistered != tvc_fnv1a_hex(tvc_get_mac_address()));
        QCOMPARE(bodyOf({}, false)["hashMac"].toString(), unregistered);
    }

    void eventsArePostedToTheStatusAddress()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        setStatusAddress(server.urlString("/status"));

        tvc_send_chat_widget_analog(1, 24);
        tvc_send_text_template_analog(3, "#a0b1c2", "Sans", 2, 5);
        QVERIFY(server.waitForRequests(2, 10000));

        QMap<QString, QJsonObject> byPath;
        for (const auto &request : server.requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            byPath.insert(QString::fromUtf8(request.path),
                          QJsonDocument::fromJson(request.body).object());
        }
        const QJsonObject chat = byPath.value("/status/talvopc/widget/chat");
        QVERIFY(chat["styleId"].isDouble());
        QCOMPARE(chat["styleId"].toInt(), 1);
        QCOMPARE(chat["fontSize"].toInt(), 24);
        for (const QString &key : kCommonKeys)
            QVERIFY2(chat.contains(key), qPrintable(key));

        const QJsonObject text = byPath.value("/status/talvopc/effect/texttemplate");
        QCOMPARE(text["templateId"].toString(), QString("3"));
        QCOMPARE(text["motionSpeed"].toString(), QString("5"));
        QCOMPARE(text["fontColor"].toString(), QString("#a0b1c2"));
        QVERIFY(!text.contains("envCpu"));
    }
};

// The HTTP client library starts with the application object.
TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestUsageStatistics)
#include "tst_usage_statistics.moc"
