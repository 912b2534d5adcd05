#include "TestEnvironment.h"
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ServicesStandIn.h"

#include "TVCApp.h"
#include "TVCUpdateCheck.h"
#include "TVCUpdateView.h"
#include "live-objects.h"
#include "paths.h"
#include "TestWindowWait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

namespace {

const QByteArray kUpdatePath = "/app/update";
const QByteArray kLatestPath = "/app/update/latest";

QByteArray offer(const QString &version, const QString &type)
{
    return QJsonDocument(QJsonObject{{"version", version},
                                     {"updateType", type},
                                     {"fileUrl", "http://127.0.0.1/files/setup.bin"},
                                     {"updateInfoUrlList", QJsonObject{{"kr", "http://kr.page"}, {"en", "http://en.page"}}}})
        .toJson();
}

QByteArray latest(const char *platform)
{
    return QJsonDocument(QJsonObject{{"platformType", platform}, {"updateInfoUrlList", QJsonObject{{"en", "http://latest"}}}})
        .toJson();
}

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT

    HttpTestServer m_server;
    tvc::test::ServicesStandIn m_services;
    tvc::test::LogCapture m_log;

    QString servicesIni() const { return tvc_get_talvo_subpath(QStringLiteral("services.ini")); }

    void useScripted(bool scripted)
    {
        QSettings services(servicesIni(), QSettings::IniFormat);
        services.setValue("Services/APP_UPDATE_URL_ACT", scripted ? m_server.urlString(QString::fromLatin1(kUpdatePath))
                                                                  : QStringLiteral("%1/talvo_pc/api/app/update"));
        services.setValue("Services/LASTEST_UPDATE_URL_ACT",
                          scripted ? m_server.urlString(QString::fromLatin1(kLatestPath))
                                   : QStringLiteral("%1/talvo_pc/api/app/update/latest"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        QVERIFY(m_services.writeServiceSettings(servicesIni()));
    }

    void init()
    {
        m_server.clear();
        m_server.clearRoutes();
        useScripted(true);
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("forced");
        const QString current = tvc::update::programVersion();
        QTest::newRow("same version") << 200 << offer(current, "FORCE") << false << 1 << false;
        QTest::newRow("empty version") << 200 << offer(QString(), "FORCE") << false << 1 << false;
        QTest::newRow("newer forced") << 200 << offer("99.0.0", "FORCE") << false << 17 << true;
        QTest::newRow("newer lower-case force") << 200 << offer("99.0.0", "force") << false << 17 << false;
        QTest::newRow("newer minor as number") << 200 << offer("3.0.10", "OPTIONAL") << false << 17 << false;
        QTest::newRow("older") << 200 << offer("2.9.9", "FORCE") << false << 1 << false;
        QTest::newRow("older by number, newer by text") << 200 << offer("3.0.0", "FORCE") << false << 1 << false;
        QTest::newRow("unparsed text") << 200 << offer("beta", "FORCE") << false << 17 << true;
        QTest::newRow("404 1002") << 404 << QByteArray(R"({"code":1002})") << false << 1 << false;
        QTest::newRow("404 other") << 404 << QByteArray(R"({"code":9})") << false << 2 << false;
        QTest::newRow("500") << 500 << QByteArray(R"({"code":1002})") << false << 2 << false;
        QTest::newRow("broken json") << 200 << QByteArray(R"({"version":)") << false << 2 << false;
        QTest::newRow("stall") << 200 << QByteArray() << true << 2 << false;
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, stall);
        QFETCH(int, result);
        QFETCH(bool, forced);
        m_server.route("GET", kUpdatePath, stall ? HttpTestResponse::noAnswer() : HttpTestResponse::json(body, status));
        bool isForced = false;
        QString version, fileUrl, infoUrl;
        QCOMPARE(tvc_update_check_app_version(isForced, version, fileUrl, infoUrl), result);
        QCOMPARE(isForced, forced);
        if (result == 17) {
            QCOMPARE(fileUrl, QStringLiteral("http://127.0.0.1/files/setup.bin"));
            QCOMPARE(infoUrl, QStringLiteral("http://en.page"));
        }
        QCOMPARE(m_server.requestCount(), 1);
        const auto request = m_server.lastRequest();
        QCOMPARE(request.queryItems.value(0).first, QStringLiteral("platformType"));
        QCOMPARE(request.queryItems.value(0).second, QStringLiteral("WIN64"));
        QCOMPARE(request.queryItems.value(1).first, QStringLiteral("version"));
        QCOMPARE(request.queryItems.value(1).second, tvc::update::programVersion());
        QVERIFY2(HttpTestServer::verifySignedUrl(request, m_services.key()).valid,
                 qPrintable(HttpTestServer::verifySignedUrl(request, m_services.key()).reason));
    }

    void olderOfferIsLogged()
    {
        m_server.route("GET", kUpdatePath, HttpTestResponse::json(offer("1.2.3", "FORCE")));
        m_log.clear();
        bool forced = false;
        QString version, fileUrl, infoUrl;
        QCOMPARE(tvc_update_check_app_version(forced, version, fileUrl, infoUrl), 1);
        QVERIFY(m_log.contains(QStringLiteral("software version: ") + tvc::update::programVersion()));
    }

    void againstTheServices()
    {
        useScripted(false);
        const QString current = tvc::update::programVersion();
        bool forced = false;
        QString version, fileUrl, infoUrl;
        // No offer in the services' state: 404 with 1002.
        QCOMPARE(tvc_update_check_app_version(forced, version, fileUrl, infoUrl), 1);
        QJsonObject offered{{"version", "9.1.0"},
                            {"updateType", "FORCE"},
                            {"fileUrl", "http://files/9.1.0"},
                            {"updateInfoUrlList", QJsonObject{{"en", m_services.baseUrl() + "/pages/update.html"}}}};
        QVERIFY(m_services.writeStateDocument("update", QJsonObject{{"WIN64", offered}}));
        QCOMPARE(tvc_update_check_app_version(forced, version, fileUrl, infoUrl), 17);
        QVERIFY(forced);
        QCOMPARE(version, QStringLiteral("9.1.0"));
        QCOMPARE(infoUrl, m_services.baseUrl() + "/pages/update.html");
        offered["version"] = current;
        QVERIFY(m_services.writeStateDocument("update", QJsonObject{{"WIN64", offered}}));
        QCOMPARE(tvc_update_check_app_version(forced, version, fileUrl, infoUrl), 1);
        const auto log = m_services.requestsTo(QStringLiteral("/talvo_pc/api/app/update"));
        QVERIFY(!log.isEmpty());
        QVERIFY(log.last().value("signatureOk").toBool());
    }

    void infoUrlByLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("withEn");
        QTest::addColumn<QString>("url");
        QTest::newRow("ko-KR") << "ko-KR" << true << "http://kr.page";
        QTest::newRow("ko") << "ko" << true << "http://en.page";
        QTest::newRow("en-US") << "en-US" << true << "http://en.page";
        QTest::newRow("no en") << "en-US" << false << "";
    }

    void infoUrlByLocale()
    {
        QFETCH(QString, locale);
        QFETCH(bool, withEn);
        QFETCH(QString, url);
        QVariantMap urls{{"kr", "http://kr.page"}};
        if (withEn)
            urls.insert("en", "http://en.page");
        QCOMPARE(tvc::update::chooseInfoUrl(urls, locale), url);
    }

    void latestInfo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("url");
        QTest::newRow("this platform")
            << 200 << latest("WIN64") << "http://latest";
        QTest::newRow("other platform")
            << 200 << latest("MAC") << "kept";
        QTest::newRow("broken json") << 200 << QByteArray("[") << "kept";
        QTest::newRow("failure") << 500 << QByteArray("{}") << "kept";
    }

    void latestInfo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, url);
        m_server.route("GET", kLatestPath, HttpTestResponse::json(body, status));
        QString infoUrl = QStringLiteral("kept");
        tvc_update_get_latest_info(infoUrl);
        QCOMPARE(infoUrl, url);
        QCOMPARE(m_server.lastRequest().queryValue("platformType"), QStringLiteral("WIN64"));
    }

    void viewButtons_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("optional now") << false << "nowUpdateBtn" << true;
        QTest::newRow("optional later") << false << "nextUpdateBtn" << false;
        QTest::newRow("forced confirm") << true << "nowUpdateBtn" << true;
    }

    void viewButtons()
    {
        QFETCH(bool, forced);
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        TVCUpdateView view(false, forced, "9.1.0", "http://files", m_services.baseUrl() + "/pages/update.html");
        auto *now = view.findChild<QPushButton *>("nowUpdateBtn");
        auto *next = view.findChild<QPushButton *>("nextUpdateBtn");
        auto *label = view.findChild<QLabel *>("updateTopDescription");
        QCOMPARE(now->text(), forced ? QStringLiteral("Confirm") : QStringLiteral("update.bottom.force.button.text"));
        QCOMPARE(label->text(), forced ? QStringLiteral("update.toptip.force.text") : QStringLiteral("update.toptip.advise.text"));
        QTimer::singleShot(0, &view, [&view, button] { view.findChild<QPushButton *>(button)->click(); });
        QCOMPARE(view.exec() == QDialog::Accepted, accepted);
        QCOMPARE(next->isVisibleTo(&view), !forced);
    }

    // The theme's sheet of the view: the two choices are drawn in its colours.
    void viewTakesItsSheet()
    {
        TVCUpdateView view(false, false, "9.1.0", "http://files", QString());
        view.show();
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        QVERIFY(view.styleSheet().contains(QStringLiteral("TVCUpdateView #nowUpdateBtn")));
        for (const auto &[name, colour] : {std::pair{"nowUpdateBtn", "#00c73c"}, std::pair{"nextUpdateBtn", "#4a4a4d"}}) {
            auto *button = view.findChild<QPushButton *>(name);
            const QImage image = button->grab().toImage();
            QCOMPARE(image.pixelColor(image.width() / 2, 2), QColor(colour));
        }
    }
};

TVC_TEST_MAIN_STUDIO(TestUpdateCheck)
#include "tst_update_check.moc"
