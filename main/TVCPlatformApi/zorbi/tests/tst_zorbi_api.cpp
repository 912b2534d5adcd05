// The video service's client against its stand-in: the wire form of every request (path, query
// order, member header, cookie, signature), the start and post bodies, the upload, what an
// unconfigured service answers, the error kinds, the preset, and the log masking.
#include "LogCapture.h"
#include "ZorbiTestSetup.h"
#include "TestWait.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "TVCAPIZorbi.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformRequests.h"
#include "channel-data.h"
#include "frontkit-masking.h"
#include "frontkit.h"
#include "paths.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using tvc::test::RecordedRequest;
using tvc::test::waitFor;
using tvc::test::ZorbiStandIn;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

struct Outcome {
    bool answered = false;
    bool ok = false;
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    TVCAPIZorbi::SuccessCallback success()
    {
        return [this](const QByteArray &data) {
            answered = ok = true;
            body = data;
        };
    }
    TVCAPIZorbi::FailureCallback failure()
    {
        return [this](int code, const QByteArray &data, QNetworkReply::NetworkError reason) {
            answered = true;
            status = code;
            body = data;
            error = reason;
        };
    }
};

QStringList queryNames(const RecordedRequest &request)
{
    QStringList names;
    for (const auto &item : request.queryItems)
        names << item.first;
    return names;
}

QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class tst_zorbi_api : public QObject {
    Q_OBJECT

    ZorbiStandIn m_zorbi;
    QString m_uuid;
    QObject m_receiver;
    TVCZorbiPlatformState m_active;

    TVCZorbiPlatformState platform() const
    {
        TVCZorbiPlatformState state;
        state.channelUuid = m_uuid;
        state.selectedProfile.memberId = QString::fromLatin1(ZorbiStandIn::kMemberId);
        return state;
    }

    void setCookieText(const QString &text)
    {
        store()->setValueOfChannel(m_uuid, channel_data::g_accessToken, text);
        QVERIFY(tvc::test::storeSettled());
    }

    // Sends one request and waits for its record; the stand-in refused nothing.
    RecordedRequest sendAndRecord(const std::function<void(Outcome &)> &send)
    {
        m_zorbi.server().clear();
        Outcome outcome;
        send(outcome);
        if (!waitFor([&]() { return outcome.answered; }) || m_zorbi.server().requestCount() != 1)
            return {};
        return m_zorbi.server().lastRequest();
    }

private slots:
    void initTestCase()
    {
        m_uuid = tvc::test::prepareZorbiStudio(m_zorbi);
        QVERIFY(!m_uuid.isEmpty());
        TVCAPIZorbi::setActivePlatformSource([this]() { return std::optional<TVCZorbiPlatformState>(m_active); });
    }

    void cleanupTestCase() { TVCAPIZorbi::setActivePlatformSource(nullptr); }

    void init()
    {
        m_zorbi.server().clear();
        m_zorbi.clearRefusals();
        m_active = platform();
        m_active.liveData.author.memberId = QString::fromLatin1(ZorbiStandIn::kMemberId);
        m_active.liveData.board.boardId = 11;
        m_active.liveData.liveVideoSeq = QStringLiteral("777");
    }

    // Every row of the request table as the service receives it; the stand-in checks the
    // signature, the "NEO_SES" cookie, the member header, "debugMessage" and "appId".
    void wire_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("query");
        QTest::addColumn<bool>("cookie");
        QTest::newRow("region") << 0 << QByteArray("GET") << QByteArray("/old/init") << QStringList{"gcc", "version"} << false;
        QTest::newRow("countries") << 1 << QByteArray("GET") << QByteArray("/old/delivery/address/countries") << QStringList{} << true;
        QTest::newRow("channels") << 2 << QByteArray("GET") << QByteArray("/channel/v1.0/broadcastableChannels")
                                  << QStringList{"debugMessage", "appId", "gcc", "fields"} << true;
        QTest::newRow("profiles") << 3 << QByteArray("GET")
                                  << QByteArray("/member/v1.0/channel-C7A1/broadcatableOfficialProfiles")
                                  << QStringList{"appId", "locale", "fields", "debugMessage"} << true;
        QTest::newRow("boards") << 4 << QByteArray("GET") << QByteArray("/board/v1.0/channel-C7A1/groupedBoards")
                                << QStringList{"appId", "gcc", "fields", "filter", "locale", "debugMessage"} << true;
        QTest::newRow("schedules") << 5 << QByteArray("GET") << QByteArray("/video/v1.0/live/startable")
                                   << QStringList{"channelCode", "debugMessage"} << true;
        QTest::newRow("start") << 6 << QByteArray("POST") << QByteArray("/video/v1.0/live") << QStringList{"locale"} << true;
        QTest::newRow("post") << 7 << QByteArray("POST") << QByteArray("/post/v1.0/board-11/posts")
                              << QStringList{"locale", "platformType", "appId", "debugMessage"} << true;
        QTest::newRow("statistics") << 8 << QByteArray("GET") << QByteArray("/video/v1.0/video/777") << QStringList{} << true;
        QTest::newRow("end") << 9 << QByteArray("POST") << QByteArray("/video/v1.0/live/777/_end") << QStringList{} << true;
    }
    void wire()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QStringList, query);
        QFETCH(bool, cookie);
        const TVCZorbiPlatformState state = platform();
        const RecordedRequest request = sendAndRecord([&](Outcome &o) {
            switch (operation) {
            case 0: return TVCAPIZorbi::zorbiRequestGccAndLanguage(&m_receiver, o.failure());
            case 1: return TVCAPIZorbi::zorbiRequestCountryCodes(&m_receiver, o.failure());
            case 2: return TVCAPIZorbi::zorbiRequestUsersInfoAndChannel(&m_receiver, o.success(), o.failure());
            case 3: return TVCAPIZorbi::zorbiRequestProfileList(m_uuid, &m_receiver, o.success(), o.failure());
            case 4: return TVCAPIZorbi::zorbiRequestBoardList(state, &m_receiver, o.success(), o.failure());
            case 5: return TVCAPIZorbi::zorbiRequestScheduleList(state, &m_receiver, o.success(), o.failure());
            case 6: return TVCAPIZorbi::zorbiRequestStartLive(m_uuid, &m_receiver, o.failure());
            case 7: return TVCAPIZorbi::zorbiRequestPostLive(m_uuid, &m_receiver, o.failure());
            case 8: return TVCAPIZorbi::zorbiRequestVideoInfo(&m_receiver, o.failure());
            default: {
                TVCZorbiPlatformState live = state;
                live.liveData.liveVideoSeq = QStringLiteral("777");
                return TVCAPIZorbi::zorbiRequestStopLive(live, &m_receiver, o.success(), o.failure());
            }
            }
        });
        QCOMPARE(m_zorbi.refusals(), QStringList());
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, QByteArray(ZorbiStandIn::kPrefix) + path);
        QStringList names = queryNames(request);
        names.removeAll("msgpad");
        names.removeAll("md");
        QCOMPARE(names, query);
        QCOMPARE(request.hasHeader("Cookie"), cookie);
        if (operation == 0)
            QCOMPARE(request.header("User-Agent"), QByteArray("talvo_pc_win"));
        if (operation == 9)
            QCOMPARE(request.formItems(), (QList<QPair<QString, QString>>{{"channelCode", ZorbiStandIn::kSubChannelId}}));
    }

    // The cookie is the part before ";snsToken=", whole without it, empty when it begins with it.
    void cookie_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cookie");
        QTest::newRow("sign-in text") << "NEO_SES=abc;snsToken=t;snsCd=K" << "NEO_SES=abc";
        QTest::newRow("no sns part") << "NEO_SES=abc" << "NEO_SES=abc";
        QTest::newRow("begins with it") << ";snsToken=t;snsCd=K" << "";
    }
    void cookie()
    {
        QFETCH(QString, stored);
        QFETCH(QString, cookie);
        setCookieText(stored);
        QCOMPARE(TVCAPIZorbi::loginCookie(), cookie);
        // What the service receives, and that the stand-in refuses a cookie that is not its own.
        const RecordedRequest request =
            sendAndRecord([&](Outcome &o) { TVCAPIZorbi::zorbiRequestCountryCodes(&m_receiver, o.failure()); });
        QCOMPARE(QString::fromLatin1(request.header("Cookie")), cookie);
        QCOMPARE(m_zorbi.refusals().size(), 1);
        setCookieText(ZorbiStandIn::signInRecord(m_uuid).value("access_token").toString());
    }

    // The start's path and body by case: rehearsal wins, a new live, a scheduled one not ended,
    // an ended one that becomes a new live with its predecessor.
    void startLive_data()
    {
        QTest::addColumn<bool>("rehearsal");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("notEnded");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QStringList>("keys");
        const QStringList common{"title", "screenOrientation", "thumb", "streamName", "channelCode", "boardId"};
        QTest::newRow("rehearsal") << true << false << true << QByteArray("/video/v1.0/live/rehearsals")
                                   << QStringList(common) + QStringList{"preset"};
        QTest::newRow("new") << false << true << true << QByteArray("/video/v1.0/live") << common;
        QTest::newRow("scheduled") << false << false << true << QByteArray("/video/v1.0/live/42/_start") << common;
        QTest::newRow("ended") << false << false << false << QByteArray("/video/v1.0/live")
                               << QStringList(common) + QStringList{"previousVideoSeq"};
    }
    void startLive()
    {
        QFETCH(bool, rehearsal);
        QFETCH(bool, isNew);
        QFETCH(bool, notEnded);
        QFETCH(QByteArray, path);
        QFETCH(QStringList, keys);
        m_active.isRehearsal = rehearsal;
        m_active.liveData.isNewLive = isNew;
        m_active.liveData.notEnded = notEnded;
        m_active.liveData.videoSeq = QStringLiteral("42");
        m_active.liveData.title = QStringLiteral("My live");
        m_active.liveData.thumb = QStringLiteral("http://img/t.png");
        Outcome outcome;
        const RecordedRequest request =
            sendAndRecord([&](Outcome &o) { TVCAPIZorbi::zorbiRequestStartLive(m_uuid, &m_receiver, o.failure()); });
        QCOMPARE(m_zorbi.refusals(), QStringList());
        QCOMPARE(request.path, QByteArray(ZorbiStandIn::kPrefix) + path);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        const QJsonObject body = bodyOf(request);
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(body.keys(), sorted);
        QCOMPARE(body.value("boardId").toInt(), 11);
        QCOMPARE(body.value("channelCode").toString(), QString::fromLatin1(ZorbiStandIn::kSubChannelId));
        QCOMPARE(body.value("screenOrientation").toString(), QStringLiteral("HORIZONTAL"));
        if (!isNew && !notEnded && !rehearsal)
            QCOMPARE(body.value("previousVideoSeq").toString(), QStringLiteral("42"));
        if (rehearsal)
            QCOMPARE(body.value("preset"), body.value("streamName"));
        // Without a thumbnail the key is left out.
        m_active.liveData.thumb.clear();
        QVERIFY(!TVCAPIZorbi::startLiveRequest(m_active, "C", "4000l").second.contains("thumb"));
    }

    void postBody_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("expose");
        QTest::newRow("new, exposed") << true << true;
        QTest::newRow("scheduled, hidden") << false << false;
    }
    void postBody()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, expose);
        m_active.liveData.isNewLive = isNew;
        m_active.liveData.board.expose = expose;
        m_active.liveData.board.includedCountries = QJsonArray{"KR", "JP"};
        const RecordedRequest request =
            sendAndRecord([&](Outcome &o) { TVCAPIZorbi::zorbiRequestPostLive(m_uuid, &m_receiver, o.failure()); });
        QCOMPARE(m_zorbi.refusals(), QStringList());
        const QJsonObject body = bodyOf(request);
        QCOMPARE(body.value("officialVideoSeq").toString(), QStringLiteral("777"));
        QCOMPARE(body.value("includedCountries").toArray(), (QJsonArray{"KR", "JP"}));
        QCOMPARE(body.value("excludedCountries").toArray(), QJsonArray());
        QCOMPARE(body.value("withSchedule").toBool(), !isNew);
        QCOMPARE(body.value("isCommentEnabled").toBool(), true);
        QCOMPARE(body.value("exposeStatus").toString(), expose ? QStringLiteral("EXPOSED") : QStringLiteral("NOT_EXPOSED"));
    }

    // A rehearsal ends with a DELETE of the rehearsal; the end is not abortable, so abort-all
    // leaves it running.
    void rehearsalEnd()
    {
        TVCZorbiPlatformState state = platform();
        state.isRehearsal = true;
        state.liveData.liveVideoSeq = QStringLiteral("9");
        const RecordedRequest request = sendAndRecord(
            [&](Outcome &o) { TVCAPIZorbi::zorbiRequestStopLive(state, &m_receiver, o.success(), o.failure()); });
        QCOMPARE(request.method, QByteArray("DELETE"));
        QCOMPARE(request.path, QByteArray(ZorbiStandIn::kPrefix) + "/video/v1.0/live/rehearsals/9");
    }

    // The upload sends the file as "image" and answers the image URL; a reply that is not JSON
    // or has no image is a failed upload.
    void upload()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("thumb.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file));
        for (const QByteArray &scripted : {QByteArray(), QByteArray("<html>"), QByteArray(R"({"result":{}})")}) {
            m_zorbi.clearScripts();
            if (!scripted.isNull())
                m_zorbi.script("POST", "/old/uploadImg", 200, scripted);
            m_zorbi.server().clear();
            bool called = false;
            int result = -1;
            QString url;
            TVCAPIZorbi::uploadImage(&m_receiver, file, [&](TVCPlatformApiResult r, const QString &u) {
                called = true;
                result = int(r);
                url = u;
            });
            QVERIFY(waitFor([&]() { return called; }));
            const RecordedRequest request = m_zorbi.server().lastRequest();
            QCOMPARE(request.queryValue("type"), QStringLiteral("LIVE"));
            QCOMPARE(request.multipartParts().size(), 1);
            QCOMPARE(request.multipartParts().first().name, QStringLiteral("image"));
            QCOMPARE(result, scripted.isNull() ? 0 : 15);
            QCOMPARE(url.isEmpty(), !scripted.isNull());
        }
        m_zorbi.clearScripts();
    }

    // Without "appId" a request that needs it is not sent: it fails after the call, and the log
    // names the missing setting.
    void notConfigured()
    {
        tvc::test::setServiceSetting("ZorbiAppId", QString());
        tvc::test::LogCapture log;
        Outcome outcome;
        TVCAPIZorbi::zorbiRequestUsersInfoAndChannel(&m_receiver, outcome.success(), outcome.failure());
        QVERIFY(!outcome.answered);
        QVERIFY(waitFor([&]() { return outcome.answered; }));
        QVERIFY(!outcome.ok);
        QCOMPARE(m_zorbi.server().requestCount(), 0);
        QVERIFY(log.contains("ZorbiAppId"));
        tvc::test::setServiceSetting("ZorbiAppId", QString::fromLatin1(ZorbiStandIn::kAppId));
    }

    void errorKind_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isStart");
        QTest::addColumn<int>("kind");
        const int http = QNetworkReply::ContentNotFoundError;
        QTest::newRow("no network error, 500") << 500 << 0 << QByteArray() << false << 0;
        QTest::newRow("connection refused") << 0 << int(QNetworkReply::ConnectionRefusedError) << QByteArray() << true << 1;
        QTest::newRow("401 common_704") << 401 << http << QByteArray(R"({"errorCode":"common_704"})") << false << 11;
        QTest::newRow("401 common_403") << 401 << http << QByteArray(R"({"errorCode":"common_403"})") << false << 3;
        QTest::newRow("403 common_704") << 403 << http << QByteArray(R"({"error_code":"common_704"})") << false << 11;
        QTest::newRow("403 empty error_code, common_705")
            << 403 << http << QByteArray(R"({"error_code":"","errorCode":"common_705"})") << false << 20;
        QTest::newRow("403 common_500") << 403 << http << QByteArray(R"({"errorCode":"common_500"})") << false << 4;
        QTest::newRow("500 VIDEO_500") << 500 << http << QByteArray(R"({"errorCode":"VIDEO_500"})") << false << 4;
        QTest::newRow("404 common_403") << 404 << http << QByteArray(R"({"errorCode":"common_403"})") << true << 10;
        QTest::newRow("404 no body") << 404 << http << QByteArray() << false << 2;
        QTest::newRow("404 no body, start") << 404 << http << QByteArray() << true << 16;
        QTest::newRow("array body") << 400 << http << QByteArray(R"(["common_403"])") << false << 2;
    }
    void errorKind()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(bool, isStart);
        QFETCH(int, kind);
        QCOMPARE(int(TVCAPIZorbi::getErrorKind(status, QNetworkReply::NetworkError(error), body, isStart)), kind);
    }

    void preset_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("preset");
        QTest::newRow("1080p") << "1920x1080" << "4000l";
        QTest::newRow("1080 portrait") << "1080x1920" << "4000p";
        QTest::newRow("720p") << "1280x720" << "2500l";
        QTest::newRow("720 portrait") << "720x1280" << "2500p";
        QTest::newRow("1366x768") << "1366x768" << "4000l";
    }
    void preset()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, preset);
        QCOMPARE(TVCAPIZorbi::streamPresetOf(resolution), preset);
    }

    // Membership follows the active live's board; no active platform is no membership.
    void fanship()
    {
        m_active.liveData.board.payRequired = true;
        QVERIFY(TVCAPIZorbi::isZorbiFanship());
        m_active.liveData.board.payRequired = false;
        QVERIFY(!TVCAPIZorbi::isZorbiFanship());
        TVCAPIZorbi::setActivePlatformSource([]() { return std::optional<TVCZorbiPlatformState>(); });
        QVERIFY(!TVCAPIZorbi::isZorbiFanship());
        TVCAPIZorbi::setActivePlatformSource([this]() { return std::optional<TVCZorbiPlatformState>(m_active); });
    }

    // Each listed value is masked wherever it stands; an empty list changes nothing. The request
    // log of a board list shows the sub channel id masked only.
    void masking()
    {
        QCOMPARE(tvc_mask_fields("/channel-C7A1/x?c=C7A1", {}), QStringLiteral("/channel-C7A1/x?c=C7A1"));
        const QString masked = tvc_masking_person_info("C7A1");
        QVERIFY(masked != QLatin1String("C7A1"));
        QCOMPARE(tvc_mask_fields("/channel-C7A1/x?c=C7A1", {"C7A1"}), QStringLiteral("/channel-%1/x?c=%1").arg(masked));
        tvc::test::LogCapture log;
        sendAndRecord([&](Outcome &o) { TVCAPIZorbi::zorbiRequestBoardList(platform(), &m_receiver, o.success(), o.failure()); });
        QVERIFY(log.contains("TVCAPIZorbi::zorbiRequestBoardList start"));
        int plain = 0;
        for (const auto &record : log.lines()) {
            if (record.kr)
                continue; // the flagged lines of the private log keep the full URL
            const QString line = QString::fromStdString(record.message);
            plain += line.contains("groupedBoards");
            QVERIFY2(!line.contains("channel-C7A1") && !line.contains(ZorbiStandIn::kSession), qPrintable(line));
        }
        QVERIFY(plain > 0);
    }
};

TVC_TEST_MAIN_STUDIO(tst_zorbi_api)

#include "tst_zorbi_api.moc"
