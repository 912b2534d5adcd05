// The installer's service environment, its usage event and its region label, against the local
// services program and a loopback server.

#include "CommonFunctions.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "Registry.h"
#include "ServiceEnvironment.h"
#include "ServicesStandIn.h"
#include "SetupStatistics.h"
#include "TestEnvironment.h"
#include "TVCHmacNetworkReplyBuilder.h"

#include <paths.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <memory>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::ServicesStandIn;

namespace {

// The settings file that writeSetup and the services program fill, and from which the code under
// test takes its addresses and keys.
QString servicesIni()
{
    return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini");
}

// The switch lies in the product's registry key and not in services.ini, so writeSetup does not
// touch it and init has to put it back.
void setDevServer(bool on)
{
    tvc::platform::setRegistryValue(tvc_product_registry_key(), QStringLiteral("DevServer"), on);
}

// Replaces the whole [setup] group, so no key of an earlier call stays behind; an empty map leaves
// the group out. The file is written at the latest when the local QSettings object is destroyed,
// before the caller goes on.
void writeSetup(const QVariantMap &values)
{
    QSettings settings(servicesIni(), QSettings::IniFormat);
    settings.remove(QStringLiteral("setup"));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(QStringLiteral("setup/") + it.key(), it.value());
}

// Reads back what the services program has kept, one JSON object to a line.
QList<QJsonObject> keptEvents(const ServicesStandIn &services)
{
    QList<QJsonObject> events;
    QFile file(services.stateFolder() + QStringLiteral("/installapp.jsonl"));
    // No file yet means that no event was kept, which is an empty list and not an error.
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The split leaves an empty piece after the last newline.
        if (!line.trimmed().isEmpty())
            events << QJsonDocument::fromJson(line).object();
    }
    return events;
}

} // namespace

// Checks the path of a report: addresses and keys from services.ini, the event body with the
// region label, the request and the logged outcome. The tests share the settings file, the
// DevServer switch and the label kept in the process, so init clears these three before each test.
// Sending is asynchronous, which is why most tests wait for a log message or a request before they
// compare.
class TstSetupStatistics : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QFile::remove(servicesIni());
        setDevServer(false);
        // The label, or the failure to get one, is kept for the whole process. Without this reset
        // a test would see the answer of the one before it.
        CommonFunctions::resetVarnoString();
    }

    void environmentAddresses_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QString>("connections");
        QTest::addColumn<QString>("analog");
        QTest::addColumn<QString>("gatewayKey");
        // Production events go through the gateway over https and under a path prefix; DevServer
        // events go straight to a host of their own over http.
        QTest::newRow("production")
            << false << "http://gw.example/varno/v1/connections.json?serviceId=talvo_pc&deviceType=win64"
            << "https://gw.example/analogG/analog/talvopc/installapp" << "P";
        QTest::newRow("DevServer")
            << true << "http://devgw.example/varno/v1/connections.json?serviceId=talvo_pc&deviceType=win64"
            << "http://stat.example/talvopc/installapp" << "D";
    }
    void environmentAddresses()
    {
        QFETCH(bool, dev);
        QFETCH(QString, connections);
        QFETCH(QString, analog);
        QFETCH(QString, gatewayKey);
        // The values of both environments are present at once, so one taken from the wrong side
        // shows as a wrong address or key.
        writeSetup({{"ApiGatewayHost", "gw.example"}, {"DevApiGatewayHost", "devgw.example"},
                    {"DevAnalogHost", "stat.example"}, {"GatewayKey", "P"}, {"DevGatewayKey", "D"},
                    {"ServiceKey", "S"}});
        setDevServer(dev);
        QCOMPARE(CommonFunctions::isProductionServer(), !dev);
        QCOMPARE(CommonFunctions::getConnectionsUrl(), connections);
        QCOMPARE(CommonFunctions::getAnalogUrl("/talvopc/installapp"), analog);
        QCOMPARE(CommonFunctions::getAnalogUrl(), analog.left(analog.size() - int(strlen("/talvopc/installapp"))));
        QCOMPARE(CommonFunctions::getGatewayKey(), gatewayKey);
        // The service key, unlike the gateway key, is the same on both sides.
        QCOMPARE(CommonFunctions::getServiceKey(), QStringLiteral("S"));
        QCOMPARE(CommonFunctions::getLibraryId1(), dev ? "LIBRARY_1452" : "LIBRARY_1225");

        // Not configured: nothing made up in its place.
        writeSetup({});
        QVERIFY(CommonFunctions::getConnectionsUrl().isEmpty());
        QVERIFY(CommonFunctions::getAnalogUrl("/talvopc/installapp").isEmpty());
        QVERIFY(CommonFunctions::getGatewayKey().isEmpty());
    }

    void eventReachesTheServicesInBothForms_data()
    {
        QTest::addColumn<bool>("dev");
        QTest::addColumn<QString>("path");
        QTest::newRow("production") << false << "/analogG/analog/talvopc/installapp";
        QTest::newRow("DevServer") << true << "/talvopc/installapp";
    }
    void eventReachesTheServicesInBothForms()
    {
        QFETCH(bool, dev);
        QFETCH(QString, path);
        ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        // Puts the addresses and keys of the local services program where the installer looks for
        // them.
        QVERIFY(services.writeServiceSettings(servicesIni()));
        setDevServer(dev);
        tvc::test::LogCapture log;
        // The label has not arrived: "varno" is sent empty.
        CommonFunctions::sendAnalog("finished", "updateStep");
        // Waits for either outcome, so that a refused event ends the wait at once and the next
        // line prints the log instead of timing out.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("send analog ok") || log.contains("send analog error"), 20000);
        QVERIFY2(log.contains("send analog ok"), qPrintable(log.messages().join('\n')));
        const QList<QJsonObject> events = keptEvents(services);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().value("path").toString(), path);
        const QJsonObject event = events.first().value("event").toObject();
        QCOMPARE(event.value("updateStep").toString(), QStringLiteral("finished"));
        QVERIFY(event.value("varno").isString());
        QVERIFY(event.value("hashMac").isString());
        QVERIFY(event.value("envGpu").isArray());
        // The machine's own facts, not placeholders.
        QVERIFY(!event.value("envCpu").toString().isEmpty());
        QCOMPARE(event.value("envCpu").toString(), CommonFunctions::getCpuName());
        QVERIFY(event.value("envMem").toString().endsWith(QLatin1String("MB")));
        QCOMPARE(event.value("hashMac").toString(), CommonFunctions::getHashMac());
        QCOMPARE(event.value("successFail").toBool(), true);
        // The time is in milliseconds: 1.6e12 lies in September 2020, while a value in seconds
        // would be about a thousand times too small.
        QVERIFY(event.value("unixTime").toDouble() > 1.6e12);

        // An unsigned event, or one without the gateway's headers, is refused and not kept.
        for (int mode : {0, 2}) {
            // section('/', -2) keeps the last two parts, so both rows give "/talvopc/installapp"
            // and getAnalogUrl adds the prefix of its environment again.
            TVCHmacNetworkReplyBuilder builder(CommonFunctions::getAnalogUrl(path.section('/', -2).prepend('/')), mode);
            builder.setBody("{}").setContentType("application/json");
            std::unique_ptr<QNetworkReply> reply(builder.post());
            // The reply's finished signal comes from the event loop, so a spy made after post()
            // still sees it.
            QSignalSpy done(reply.get(), &QNetworkReply::finished);
            QVERIFY(done.wait(20000));
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), mode == 0 ? 401 : 400);
        }
        // The one event is the signed one from above.
        QCOMPARE(keptEvents(services).size(), 1);
    }

    void bodyKeysAreSorted()
    {
        // The keys are given out of order on purpose, and the empty list must stay an array.
        const QByteArray body = CommonFunctions::mapToJson({{"zeta", 1}, {"alpha", "a"}, {"envGpu", QStringList()}});
        QVERIFY(body.indexOf("\"alpha\"") < body.indexOf("\"envGpu\""));
        QVERIFY(body.indexOf("\"envGpu\"") < body.indexOf("\"zeta\""));
        QVERIFY(body.contains("\n    ")); // indented
        QCOMPARE(QJsonDocument::fromJson(body).object().value("envGpu").toArray().size(), 0);
        // An empty map is still a complete JSON object, ending in a newline.
        QCOMPARE(CommonFunctions::mapToJson({}), QByteArray("{\n}\n"));
    }

    void regionLabelFromTheConnectionsDocument()
    {
        ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        QVERIFY(services.writeServiceSettings(servicesIni()));
        // The label is the first part of the host name: "region-2" out of region-2.api.talvo.test.
        QJsonObject apis{{"url", "https://region-2.api.talvo.test/base"}};
        QVERIFY(services.writeStateDocument("connections", {{"connection", QJsonObject{{"apis", apis}}}}));

        // The first call only starts the request and returns an empty label. Callers get the label
        // by asking again later, as the next line does.
        QCOMPARE(CommonFunctions::getVarnoString(), QString()); // the answer comes later
        QTRY_COMPARE_WITH_TIMEOUT(CommonFunctions::getVarnoString(), QStringLiteral("region-2"), 20000);
        // Events carry the label in capitals.
        QCOMPARE(CommonFunctions::getAnalogCommonFields().value("varno").toString(), QStringLiteral("REGION-2"));
        const auto asked = services.requestsTo("/varno/v1/connections.json");
        // The repeated calls above must not each send a request.
        QCOMPARE(asked.size(), 1);
        // The address from getConnectionsUrl has only serviceId and deviceType; the version is
        // added when the request is made.
        QVERIFY(asked.first().value("query").toString().contains("appVersion="));
    }

    void failedRegionRequestIsNotRepeated()
    {
        HttpTestServer server;
        QVERIFY(server.start() != 0);
        server.setDefaultResponse(HttpTestResponse(500, "down"));
        // No key is given: the region request needs only the host.
        writeSetup({{"ApiGatewayHost", server.urlString("")}});
        tvc::test::LogCapture log;
        QCOMPARE(CommonFunctions::getVarnoString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("varno string get error"), 20000);
        // The body of the failed answer is logged as well, not only the fact that it failed.
        QVERIFY(log.contains("down"));
        // A failure is remembered like an answer: later calls return empty at once, until
        // resetVarnoString.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(CommonFunctions::getVarnoString(), QString());
        QCOMPARE(server.requestCount(), 1);
        QCOMPARE(server.lastRequest().path, QByteArray("/varno/v1/connections.json"));
    }

    void notConfiguredSendsNothing()
    {
        HttpTestServer server;
        QVERIFY(server.start() != 0);
        tvc::test::LogCapture log;
        // No [setup] at all, then an address without a key.
        CommonFunctions::sendAnalog("finished", "installStep");
        QCOMPARE(CommonFunctions::getVarnoString(), QString());
        // The DevServer host is set too, but the switch is off, so the production address applies
        // and its key is what is lacking.
        writeSetup({{"ApiGatewayHost", server.urlString("")}, {"DevAnalogHost", server.urlString("")}});
        CommonFunctions::sendAnalog("finished", "installStep");
        QCOMPARE(log.count("send analog not configured"), 2);
        // Asking for the label and sending events share one notice; it is not logged again for
        // each event.
        QCOMPARE(log.count("varno string not configured"), 1);
        // Control: with the key the same event leaves.
        writeSetup({{"ApiGatewayHost", server.urlString("")}, {"GatewayKey", "k"}});
        CommonFunctions::sendAnalog("finished", "installStep");
        QVERIFY(server.waitForRequests(1, 20000));
        // A region request would go to the same server and be counted, so one request means that
        // the event left alone.
        QCOMPARE(server.requestCount(), 1);
    }

    // The last report waits until it has left, not a fixed 5 s: a user's next step (the studio
    // starting, the next installer) does not wait on an installer that has nothing left to do.
    void setupResultWaitsOnlyUntilTheReportLeft()
    {
        setDevServer(false);
        writeSetup({});
        tvc::test::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        // With nothing to send the call must return without waiting for a reply that cannot come.
        CommonFunctions::sendSetupResult(0, 0, QString());
        QCOMPARE(log.count("send analog not configured"), 1);
        // The limit lies below 5 s, so a fixed wait of that length would fail here.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));

        HttpTestServer server;
        QVERIFY(server.start() != 0);
        server.setDefaultResponse(HttpTestResponse(200, "{}"));
        writeSetup({{"ApiGatewayHost", server.urlString("")}, {"GatewayKey", "k"}});
        clock.restart();
        CommonFunctions::sendSetupResult(0, 0, QString());
        // Checked without a retry: the answer must have arrived and been logged before
        // sendSetupResult returned.
        QVERIFY2(log.contains("send analog ok"), qPrintable(log.messages().join('\n')));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    }

    // Mode 1 gives uninstallStep whatever the exit code and the version. In mode 0 updateStep
    // needs both an exit code of 0 and an installed version; otherwise the key is installStep. An
    // exit code other than 0 reads "canceled".
    void resultTable_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("key");
        QTest::newRow("uninstall canceled") << 2 << 1 << "1.0" << "canceled" << "uninstallStep";
        QTest::newRow("uninstall finished") << 0 << 1 << "" << "finished" << "uninstallStep";
        QTest::newRow("install canceled") << 1 << 0 << "" << "canceled" << "installStep";
        // With version 1.0 installed this is still installStep, because only a finished run counts
        // as an update.
        QTest::newRow("update failed") << 2 << 0 << "1.0" << "canceled" << "installStep";
        QTest::newRow("update finished") << 0 << 0 << "1.0" << "finished" << "updateStep";
        QTest::newRow("install finished") << 0 << 0 << "" << "finished" << "installStep";
    }
    void resultTable()
    {
        QFETCH(int, exitCode);
        QFETCH(int, mode);
        QFETCH(QString, installed);
        QFETCH(QString, status);
        QFETCH(QString, key);
        QCOMPARE(CommonFunctions::getSetupResult(exitCode, mode, installed), qMakePair(status, key));
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, TstSetupStatistics)
#include "tst_setup_statistics.moc"
