// The Twitch platform against the Twitch stand-in: the wire form of every request, the load
// chain and the server choice, the result table, the alerts, the viewer polls and the video link
// at the end, and what the log never holds.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TwitchStandIn.h"
#include "TwitchTestChannel.h"

#include "ChannelCommonFunctions.h"
#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "TVCPlatformTwitch.h"
#include "TVCStudioAPI.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-masking.h"
#include "paths.h"

#include <QDir>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <util/config-file.h>

#include <memory>

using tvc::test::HttpTestServer;
using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::TwitchStandIn;
using tvc::test::waitFor;
using Failure = TwitchStandIn::Failure;

// Lets a Failure travel inside a QVariant, which the data columns and QFETCH of loadAlerts,
// updateAlerts and videosAtTheEnd need. The macro specialises a Qt template, so it has to stand at
// global scope, outside the anonymous namespace, and before the first use.
Q_DECLARE_METATYPE(Failure)

namespace {

const QString kRtmpBase = QStringLiteral("rtmp://127.0.0.1:1935/live");

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// The cast is unchecked, so this holds only while the application object of the test really is a
// TVCApp.
config_t *globalConfig()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

// Ids start at 100 and names at 0, so ingests(3) gives 100, 101 and 102 with "Ingest 0" to "Ingest
// 2". The tests count on that gap between id and position: id 102 sits at index 2. A count of 0
// gives an empty list.
QList<QPair<int, QString>> ingests(int count)
{
    QList<QPair<int, QString>> list;
    for (int i = 0; i < count; ++i)
        list << qMakePair(100 + i, QStringLiteral("Ingest %1").arg(i));
    return list;
}

} // namespace

class tst_twitch_platform : public QObject {
    Q_OBJECT

    TwitchStandIn m_twitch;
    // Set once in initTestCase. It is the key under which the store keeps the seeded channel's
    // record.
    QString m_uuid;
    // Owns the object under test. Each call of platform() destroys the previous one, so a pointer
    // from an earlier call must not be used afterwards.
    std::unique_ptr<TVCPlatformTwitch> m_platform;

    // A fresh platform object for the seeded channel, as the coordinator builds it.
    TVCPlatformTwitch *platform()
    {
        m_platform = std::make_unique<TVCPlatformTwitch>();
        m_platform->setInitData(store()->getChannelInfo(m_uuid));
        return m_platform.get();
    }

    // The whole load chain; false when it did not answer in time.
    static bool load(TVCPlatformTwitch *twitch)
    {
        // wait() counts only signals that arrive while it runs. The helper therefore relies on
        // onGetServer being emitted later from the event loop, also on a second load that already
        // has its servers.
        QSignalSpy server(twitch, &TVCPlatformTwitch::onGetServer);
        twitch->requestChannel(true);
        return server.wait(10000);
    }

private slots:
    void initTestCase()
    {
        // The result type has to be registered before the first spy, or QSignalSpy could not
        // record it as a signal argument.
        qRegisterMetaType<TVCPlatformApiResult>();
        QVERIFY(m_twitch.start(kRtmpBase));
        // The platform finds its service addresses in this file. networkAlert and notConfigured
        // change it and call this again to restore it.
        QVERIFY(m_twitch.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini"))));
        QVERIFY(tvc::test::preparePlatformStudio());
        // Both values are expected again later: the language "ko" in the PATCH form of updateForm,
        // the link in shareUrlFollowsTheStore.
        m_uuid = tvc::test::addTwitchChannel({{QStringLiteral("broadcaster_language"), QStringLiteral("ko")},
                                              {channel_data::g_shareUrl, QStringLiteral("https://twitch.example/tester_tv")}});
        QVERIFY(tvc::test::storeSettled());
        m_twitch.setCategories({{"32982", "Grand Theft Auto V"}, {"27471", "Minecraft"}, {"509658", "Just Chatting"}});
        m_twitch.setChannel(QStringLiteral("Stand-in stream"), QStringLiteral("Just Chatting"));
        m_twitch.setIngests(ingests(3));
    }

    // Runs before each test and each data row. An empty request log lets the tests count requests
    // from zero, and without a saved "TwitchServer" a load selects the first server.
    void init()
    {
        m_twitch.clearFailures();
        m_twitch.server().clear();
        config_remove_value(globalConfig(), "LiveInfo", "TwitchServer");
    }

    // Runs after a failed check too, and destroying the platform also ends the connections made to
    // its signals. The state of the api() singleton is not reset here, so tests that set isToTalvo
    // or the active platforms put them back themselves.
    void cleanup() { m_platform.reset(); }

    // The coordinator builds one Twitch object for every Twitch record and keeps it when a
    // channel goes; the other services still have no platform.
    void coordinatorBuildsTheSingleton()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byChannelName(QStringLiteral("Twitch"));
        QVERIFY(kind && kind->type == 1);
        // This object comes from the coordinator and is not m_platform, so cleanup() does not
        // touch it.
        TVCPlatformBase *first = api()->getPlatformById(m_uuid, store()->getChannelInfo(m_uuid), false);
        QVERIFY(qobject_cast<TVCPlatformTwitch *>(first));
        QVERIFY(first->isTypeSingleton);
        QVariantMap other = store()->getChannelInfo(m_uuid);
        // The same record under a second id: getting the same pointer back shows that the object
        // is chosen by the kind of channel and not by its id.
        other.insert(channel_data::g_channelUUID, QStringLiteral("{another-twitch}"));
        QCOMPARE(api()->getPlatformById(QStringLiteral("{another-twitch}"), other, false), first);
        QCOMPARE(api()->getPlatformTwitch(), first);
        api()->onRemoveChannel(m_uuid);
        QCOMPARE(api()->getPlatformTwitch(), first);
        // A type no folder registers.
        QVERIFY(!api()->buildPlatform(9));
    }

    // channel, key, ingests in that order, each with the Helix headers but the directory's;
    // onGetChannel before onGetServer; every ingest becomes a server, the first recommended.
    void loadChain()
    {
        TVCPlatformTwitch *twitch = platform();
        QStringList order;
        // Both lambdas append to one list, which shows the order across two signals as two
        // separate spies could not. They hold the local list by reference, and the connections end
        // when cleanup() destroys the platform.
        connect(twitch, &TVCPlatformTwitch::onGetChannel, this, [&order](TVCPlatformApiResult r) { order << QStringLiteral("channel %1").arg(int(r)); });
        connect(twitch, &TVCPlatformTwitch::onGetServer, this, [&order](TVCPlatformApiResult r) { order << QStringLiteral("server %1").arg(int(r)); });
        // Has to exist before the load so that the lines the load writes are captured for the
        // check at the end.
        tvc::test::LogCapture log;
        QVERIFY(load(twitch));
        QCOMPARE(order, (QStringList{"channel 0", "server 0"}));
        QCOMPARE(m_twitch.requestLines(),
                 (QStringList{"GET /helix/channels", "GET /helix/streams/key", "GET /ingests"}));
        // A copy taken before the second load, so it keeps just the first three requests. Index 2
        // exists because the comparison above leaves the test on any other list.
        const QList<RecordedRequest> requests = m_twitch.server().requests();
        for (int i = 0; i < 2; ++i) {
            const RecordedRequest &helix = requests[i];
            QCOMPARE(helix.queryValue("broadcaster_id"), QString::fromLatin1(TwitchStandIn::kBroadcasterId));
            QCOMPARE(helix.header("Client-ID"), QByteArray(TwitchStandIn::kClientId));
            QCOMPARE(helix.header("Authorization"), QByteArray("Bearer ") + TwitchStandIn::kToken);
            QCOMPARE(helix.header("Accept"), QByteArray(TwitchStandIn::kAccept));
        }
        // The two Helix calls differ here: the channel request must carry exactly the form type,
        // while the key request only has to start with the JSON type, so a charset may follow.
        QCOMPARE(requests[0].header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=UTF-8"));
        QVERIFY(requests[1].header("Content-Type").startsWith("application/json"));
        QVERIFY(!requests[2].hasHeader("Authorization") && !requests[2].hasHeader("Client-ID"));

        QCOMPARE(twitch->channelId, std::string(TwitchStandIn::kBroadcasterId));
        QCOMPARE(twitch->channelDisplayName, std::string(TwitchStandIn::kDisplayName));
        QCOMPARE(twitch->title, std::string("Stand-in stream"));
        QCOMPARE(twitch->category, std::string("Just Chatting"));
        QCOMPARE(twitch->streamKey, std::string(TwitchStandIn::kStreamKey));
        // The recommended mark is part of the name itself: the first entry is
        // "LiveInfo.Twitch.Recommend" directly followed by "Ingest 0", and the other names are
        // unchanged.
        QCOMPARE(twitch->getServerNames(),
                 (std::vector<std::string>{"LiveInfo.Twitch.RecommendIngest 0", "Ingest 1", "Ingest 2"}));
        // No updateChannelInfo has run yet, so the load itself must apply the selected server.
        QCOMPARE(twitch->streamUrl, kRtmpBase.toStdString());
        QCOMPARE(twitch->getLiveStartParams().value("simulcastChannel").toString(), QString(TwitchStandIn::kDisplayName));
        QCOMPARE(twitch->getWebChatParams().value("clientId").toString(), QString(TwitchStandIn::kClientId));

        // The list is fetched once per object.
        QVERIFY(load(twitch));
        // The request log was not cleared after the first load, so a single entry covers both
        // loads.
        QCOMPARE(m_twitch.requestsTo("/ingests").size(), 1);

        // Neither the token, the client id, the key nor the plain broadcaster id reaches a log line.
        for (const auto &record : log.lines()) {
            const QString message = QString::fromStdString(record.message);
            for (const char *secret : {TwitchStandIn::kToken, TwitchStandIn::kClientId, TwitchStandIn::kStreamKey})
                QVERIFY2(!message.contains(QLatin1String(secret)), qPrintable(message));
            // Records flagged kr may hold the plain broadcaster id. The check for the token, the
            // client id and the key above covers them as well.
            if (!record.kr)
                QVERIFY2(!message.contains(QLatin1String(TwitchStandIn::kBroadcasterId)), qPrintable(message));
        }
    }

    // The saved "TwitchServer" id picks its server; an unknown one keeps the first.
    void savedServer_data()
    {
        // A value of -1 means that the setting is not written at all. The ingests have the ids 100
        // to 102, so 102 leads to index 2, while 999 matches none and falls back to index 0.
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("index");
        QTest::newRow("none saved") << -1 << 0;
        QTest::newRow("the last ingest") << 102 << 2;
        QTest::newRow("unknown id") << 999 << 0;
    }
    void savedServer()
    {
        QFETCH(int, saved);
        QFETCH(int, index);
        // Has to be written before the load, because the server is selected while the load runs.
        if (saved >= 0)
            config_set_uint(globalConfig(), "LiveInfo", "TwitchServer", uint64_t(saved));
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        QCOMPARE(twitch->getSelectedServerIndex(), index);
    }

    // An ingest list of one or none: no servers, a success, and the next load asks again.
    void shortIngestLists()
    {
        for (int count : {0, 1}) {
            m_twitch.setIngests(ingests(count));
            // Cleared in each round, so the count below covers only the two loads of this round's
            // platform object.
            m_twitch.server().clear();
            TVCPlatformTwitch *twitch = platform();
            QVERIFY(load(twitch));
            QCOMPARE(int(twitch->servers.size()), count);
            QVERIFY(load(twitch));
            // An empty list is not taken as fetched, so with no ingest both loads ask and there
            // are two requests. A single ingest gives one server, which the second load reuses, so
            // there is one request.
            QCOMPARE(m_twitch.requestsTo("/ingests").size(), count == 0 ? 2 : 1);
        }
        m_twitch.setIngests(ingests(3));
    }

    // The template's "/{stream_key}" goes; a template too short for it is taken whole.
    void streamUrlOfTemplate()
    {
        TVCPlatformTwitch twitch;
        twitch.servers = {{1, "a", "rtmp://x/app/{stream_key}", true}, {2, "b", "rtmp://12345", false}};
        twitch.selectedServerIndex = 1;
        twitch.applySelectedServer();
        QCOMPARE(twitch.streamUrl, std::string("rtmp://12345"));
        twitch.selectedServerIndex = 0;
        twitch.applySelectedServer();
        QCOMPARE(twitch.streamUrl, std::string("rtmp://x/app"));
        // An index of -1 selects no server, so the address applied last stays in place instead of
        // being emptied.
        twitch.selectedServerIndex = -1;
        twitch.applySelectedServer();
        QCOMPARE(twitch.streamUrl, std::string("rtmp://x/app"));
    }

    // The search text is one encoded query value, whatever it holds.
    void categorySearchEncodesItsText()
    {
        TVCPlatformTwitch *twitch = platform();
        // Unencoded, "&" and "=" would split the query, "#" would cut it off as a fragment, "+"
        // could be read as a space and "%20" would turn into one. The umlaut checks text outside
        // ASCII.
        const QString typed = QStringLiteral("a&b=c #d+e %20 Ä");
        QSignalSpy answered(twitch, &TVCPlatformTwitch::onGetCategory);
        twitch->requestCategory(typed);
        QVERIFY(answered.wait(10000));
        // The signal carries the searched text as its second argument, so a receiver can tell
        // which of several running searches was answered.
        QCOMPARE(answered.first().at(1).toString(), typed);
        // value(0) gives an empty request when none was recorded, so a missing request fails the
        // comparisons below instead of reading past the end of the list.
        const RecordedRequest request = m_twitch.requestsTo("/helix/search/categories").value(0);
        QCOMPARE(request.queryItems.size(), 1);
        QCOMPARE(request.queryValue("query"), typed);
        QVERIFY(request.header("Content-Type").startsWith("application/json"));

        // A failed search answers with an empty object and shows nothing.
        m_twitch.setFailure("GET", "/helix/search/categories", Failure::ServerError);
        ModalAnswerer alerts;
        twitch->requestCategory(QStringLiteral("x"));
        QVERIFY(answered.wait(10000));
        // The spy is still the one from the first search, so last() is the answer to the failed
        // one.
        QVERIFY(answered.last().at(0).toJsonObject().isEmpty());
        QVERIFY(alerts.texts.isEmpty());
    }

    // The PATCH form: the title as given, the record's language and the game_id rule.
    void updateForm_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("category");
        // The id decides the game_id field together with the name. A given id is sent as it is, a
        // name and id that are both empty send "0", and a name without an id sends no field, so
        // that the category stays untouched.
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("gameId"); // "-" none sent
        // The spaces at both ends show that the title is not trimmed, and "+" and "&" that it is
        // encoded as one form value.
        QTest::newRow("picked category") << "  Speed + run & more = fun  " << "Minecraft" << "27471" << "27471";
        QTest::newRow("category emptied") << "New title" << "" << "" << "0";
        QTest::newRow("category kept without an id") << "New title" << "Just Chatting" << "" << "-";
    }
    void updateForm()
    {
        QFETCH(QString, title);
        QFETCH(QString, category);
        QFETCH(QString, categoryId);
        QFETCH(QString, gameId);
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        m_twitch.server().clear();
        QSignalSpy updated(twitch, &TVCPlatformTwitch::onUpdateChannel);
        // The last argument is a position in the server list, not an ingest id.
        twitch->updateChannelInfo(title.toStdString(), category.toStdString(), categoryId.toStdString(), 0);
        QVERIFY(updated.wait(10000));
        QCOMPARE(updated.first().first().value<TVCPlatformApiResult>(), TVCPlatformApiResult::Success);
        const RecordedRequest patch = m_twitch.requestsTo("/helix/channels", "PATCH").value(0);
        QCOMPARE(patch.queryValue("broadcaster_id"), QString::fromLatin1(TwitchStandIn::kBroadcasterId));
        QCOMPARE(patch.header("Authorization"), QByteArray("Bearer ") + TwitchStandIn::kToken);
        QCOMPARE(patch.header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=UTF-8"));
        // The form is compared as an ordered list: title, then game_id if there is one, then the
        // language. An extra, missing or moved field fails the test.
        QList<QPair<QString, QString>> expected{{"title", title}};
        if (gameId != QLatin1String("-"))
            expected << qMakePair(QStringLiteral("game_id"), gameId);
        expected << qMakePair(QStringLiteral("broadcaster_language"), QStringLiteral("ko"));
        QCOMPARE(patch.formItems(), expected);
        // After a successful update the object takes over the new values. updateAlerts checks that
        // a failed one keeps the old title.
        QCOMPARE(twitch->title, title.toStdString());
        QCOMPARE(twitch->category, category.toStdString());
        m_twitch.setChannel(QStringLiteral("Stand-in stream"), QStringLiteral("Just Chatting"));
    }

    // Nothing changed: no PATCH, the answer before the call returns; the server is still
    // saved and applied, and -1 saves nothing and keeps the address.
    void updateWithoutChanges()
    {
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        // Gives the third server an address of its own, so the expected stream address can only
        // come from applying index 2.
        twitch->servers[2].urlTemplate = "rtmp://127.0.0.1:1/other/{stream_key}";
        QSignalSpy updated(twitch, &TVCPlatformTwitch::onUpdateChannel);
        // The title and category are the loaded ones, so only the server differs. The spy is read
        // right after the call without running the event loop, so the signal has to be emitted
        // inside the call.
        twitch->updateChannelInfo(twitch->title, twitch->category, "", 2);
        QCOMPARE(updated.count(), 1);
        // What is saved is the ingest id 102, not the position 2, so the choice can be found again
        // by its id in a later load.
        QCOMPARE(config_get_uint(globalConfig(), "LiveInfo", "TwitchServer"), uint64_t(102));
        QCOMPARE(twitch->streamUrl, std::string("rtmp://127.0.0.1:1/other"));
        twitch->updateChannelInfo(twitch->title, twitch->category, "", -1);
        QCOMPARE(updated.count(), 2);
        // The selection in memory does become -1, while the saved id and the stream address keep
        // the values of the previous call.
        QCOMPARE(twitch->getSelectedServerIndex(), -1);
        QCOMPARE(config_get_uint(globalConfig(), "LiveInfo", "TwitchServer"), uint64_t(102));
        QCOMPARE(twitch->streamUrl, std::string("rtmp://127.0.0.1:1/other"));
        QVERIFY(m_twitch.requestsTo("/helix/channels", "PATCH").isEmpty());
    }

    // Each row pairs an HTTP status and a QNetworkReply error with the number of the expected
    // result. Status 0 stands for no HTTP answer and gives 1 whatever the network error is. With
    // an answer, 400, 401 and 403 each have a result of their own and 500 gives 2. The numbers are
    // fixed here and in loadAlerts, so renumbering the enum breaks both.
    void apiResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("result");
        QTest::newRow("no error") << 200 << 0 << 0;
        QTest::newRow("connection refused") << 0 << int(QNetworkReply::ConnectionRefusedError) << 1;
        QTest::newRow("time-out") << 0 << int(QNetworkReply::OperationCanceledError) << 1;
        QTest::newRow("error 99") << 0 << 99 << 1;
        QTest::newRow("400") << 400 << int(QNetworkReply::ProtocolInvalidOperationError) << 17;
        QTest::newRow("401") << 401 << int(QNetworkReply::AuthenticationRequiredError) << 3;
        QTest::newRow("403") << 403 << int(QNetworkReply::ContentAccessDenied) << 10;
        QTest::newRow("500") << 500 << int(QNetworkReply::InternalServerError) << 2;
    }
    void apiResult()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(int, result);
        QCOMPARE(int(TVCPlatformTwitch::getApiResult(status, error)), result);
    }

    void urlWithQuery_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<QString>("expected");
        // A QVariantMap keeps its keys sorted, so "a" comes before "b" although it is inserted
        // second. The old user_id and x are dropped, not merged, and the number 2 is written as
        // text.
        QTest::newRow("old query replaced, keys in order")
            << "https://api.example/helix/videos?user_id=1&x=y" << QVariantMap{{"b", 2}, {"a", "z"}}
            << "https://api.example/helix/videos?a=z&b=2";
        // With nothing to add, the question mark goes too.
        QTest::newRow("empty map, no query") << "https://api.example/helix/streams?user_id=1" << QVariantMap()
                                             << "https://api.example/helix/streams";
        // The asterisks of a masked id must stay readable and not be percent-encoded.
        QTest::newRow("masked id") << "http://127.0.0.1:8/helix/streams" << QVariantMap{{"user_id", "4***3"}}
                                   << "http://127.0.0.1:8/helix/streams?user_id=4***3";
    }
    void urlWithQuery()
    {
        QFETCH(QString, url);
        QFETCH(QVariantMap, query);
        QFETCH(QString, expected);
        QCOMPARE(tvc_url_with_query(url, query), expected);
    }

    // The load's alerts: the text, and for a refused token OK closes the dialog before the
    // channel is marked expired.
    void loadAlerts_data()
    {
        // The column type has to match the streamed value exactly. A plain literal is stored as a
        // QString, which suits the text column, so the paths are wrapped in QByteArray explicitly.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expires");
        QTest::newRow("channel 401") << QByteArray("/helix/channels") << Failure::Unauthorized << 3
                                     << "Live.Check.LiveInfo.Refresh.Expired" << true;
        QTest::newRow("key 403") << QByteArray("/helix/streams/key") << Failure::Forbidden << 10
                                 << "Live.Check.LiveInfo.Refresh.Expired" << true;
        QTest::newRow("channel not JSON") << QByteArray("/helix/channels") << Failure::NotJson << 2
                                          << "Live.Check.LiveInfo.Refresh.Failed" << false;
        QTest::newRow("key 500") << QByteArray("/helix/streams/key") << Failure::ServerError << 2
                                 << "Live.Check.LiveInfo.Refresh.Failed" << false;
    }
    void loadAlerts()
    {
        QFETCH(QByteArray, path);
        QFETCH(Failure, failure);
        QFETCH(int, result);
        QFETCH(QString, text);
        QFETCH(bool, expires);
        m_twitch.setFailure("GET", path, failure);
        TVCPlatformTwitch *twitch = platform();
        QStringList order;
        connect(twitch, &TVCPlatformTwitch::closeDialogByExpired, this, [&order]() { order << "close"; });
        // The store outlives this test and the lambda refers to a local list, so this connection
        // is cut by hand below. The one to the platform ends with the platform in cleanup().
        QMetaObject::Connection expired = connect(store(), &TVCChannelDataAPI::channelExpired, this,
                                                  [&order](const QString &, bool toAsk) { order << QStringLiteral("expired %1").arg(toAsk); });
        // The rows that fail the key request read their result from this signal as well, so
        // onGetChannel reports the outcome of the channel and key steps together.
        QSignalSpy channel(twitch, &TVCPlatformTwitch::onGetChannel);
        // Has to exist before the request, so that the alert raised during the load is recorded.
        ModalAnswerer alerts;
        twitch->requestChannel(true);
        QVERIFY(channel.wait(10000));
        disconnect(expired);
        QCOMPARE(int(channel.last().first().value<TVCPlatformApiResult>()), result);
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(text), qPrintable(alerts.texts.join('|')));
        // "expired 0" means that channelExpired carried false as its second argument. A failure
        // that is not about access must emit neither signal.
        const QStringList expected = expires ? QStringList{"close", "expired 0"} : QStringList();
        QCOMPARE(order, expected);
    }

    // No HTTP answer at all, refused or stalled until the time-out: the network text.
    void networkAlert_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("nobody listens") << false;
        QTest::newRow("stalled answer") << true;
    }
    void networkAlert()
    {
        QFETCH(bool, stall);
        TVCPlatformTwitch *twitch = platform();
        // Starting and stopping a server yields a port that was free a moment ago and on which
        // nobody listens now, so the connection is refused at once.
        HttpTestServer closed;
        const quint16 port = closed.start();
        closed.stop();
        if (stall) {
            m_twitch.setFailure("GET", "/helix/channels", Failure::Stall);
        } else {
            // The platform object already exists at this point, so the test also relies on the
            // address being read when the request is made. sync() writes the change to the file
            // before that.
            QSettings ini(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
            ini.setValue("Services/TwitchApiAddress", QStringLiteral("http://127.0.0.1:%1").arg(port));
            ini.sync();
        }
        QSignalSpy channel(twitch, &TVCPlatformTwitch::onGetChannel);
        ModalAnswerer alerts;
        twitch->requestChannel(true);
        // The stalled row ends only through the request's own time-out, so the wait has to be
        // longer than that.
        QVERIFY(channel.wait(TALVO_NET_REQUEST_TIMEOUT + 10000));
        // Restored before the comparisons, because a failed one leaves the function and later
        // tests would go on using the changed address.
        m_twitch.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini")));
        QCOMPARE(channel.first().first().value<TVCPlatformApiResult>(), TVCPlatformApiResult::NetworkError);
        QVERIFY(alerts.said(QStringLiteral("login.check.note.network")));
    }

    // An address that is not set fails with the setting's name, never quietly.
    void notConfigured()
    {
        TVCPlatformTwitch *twitch = platform();
        QSettings ini(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        // Only the ingest address goes, so the channel and key steps can still succeed and the
        // failure shows up in the last step, as the result of onGetServer.
        ini.remove("Services/TwitchIngestAddress");
        ini.sync();
        QSignalSpy server(twitch, &TVCPlatformTwitch::onGetServer);
        ModalAnswerer alerts;
        twitch->requestChannel(true);
        QVERIFY(server.wait(10000));
        m_twitch.writeServiceSettings(tvc_get_talvo_subpath(QStringLiteral("services.ini")));
        QCOMPARE(server.first().first().value<TVCPlatformApiResult>(), TVCPlatformApiResult::Failed);
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.Twitch.NotConfigured")));
    }

    // The update's alerts: banned words or another 400, a refused token, a 403.
    void updateAlerts_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expires");
        QTest::newRow("banned words") << Failure::BannedWords << "Live.Check.twitch.LiveInfo.Update.title.Failed" << false;
        QTest::newRow("other 400") << Failure::BadRequest << "Live.Check.twitch.LiveInfo.Update.protocol.failed" << false;
        QTest::newRow("401") << Failure::Unauthorized << "Live.Check.LiveInfo.Refresh.Expired" << true;
        // Unlike a 403 during the load, which expires the channel in loadAlerts, a 403 on the
        // update only shows an alert.
        QTest::newRow("403") << Failure::Forbidden << "Live.Check.LiveInfo.Update.Error.Failed" << false;
    }
    void updateAlerts()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QFETCH(bool, expires);
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        // The load uses the same path with GET, so it is the method that limits the failure to the
        // update.
        m_twitch.setFailure("PATCH", "/helix/channels", failure);
        QSignalSpy updated(twitch, &TVCPlatformTwitch::onUpdateChannel);
        QSignalSpy expired(store(), &TVCChannelDataAPI::channelExpired);
        ModalAnswerer alerts;
        // The title has to differ from the loaded one, since an update without changes sends no
        // PATCH and could not fail.
        twitch->updateChannelInfo("Other title", twitch->category, "", 0);
        QVERIFY(updated.wait(10000));
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(text), qPrintable(alerts.texts.join('|')));
        QCOMPARE(expired.count(), expires ? 1 : 0);
        QCOMPARE(twitch->title, std::string("Stand-in stream"));
    }

    // Viewers are polled only while the stream goes straight to Twitch; an offline answer
    // writes "0"; a refused token stops the polls and expires the channel.
    void statistics()
    {
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        twitch->isActive = true;
        // Shortens the polling so that the waits below end quickly. It has to be set before
        // onAlLiveStarted, which starts the timer with this interval.
        twitch->statisticsIntervalMs = 50;
        api()->isToTalvo = true;
        twitch->onAlLiveStarted(true);
        QVERIFY(!twitch->statisticsTimer.isActive());
        twitch->requestStatisticsInfo();
        api()->isToTalvo = false;
        // The stream now goes straight to Twitch, but false reports a start that failed, so there
        // is still nothing to poll.
        twitch->onAlLiveStarted(false);
        QVERIFY(!twitch->statisticsTimer.isActive());

        m_twitch.setViewers(42);
        twitch->onAlLiveStarted(true);
        QVERIFY(twitch->statisticsTimer.isActive());
        QCOMPARE(twitch->statisticsTimer.interval(), 50);
        QVERIFY(waitFor([&]() { return store()->getChannelInfo(m_uuid).value(channel_data::g_viewers) == "42"; }));
        const RecordedRequest poll = m_twitch.requestsTo("/helix/streams").value(0);
        QCOMPARE(poll.queryValue("user_id"), QString::fromLatin1(TwitchStandIn::kBroadcasterId));
        QCOMPARE(poll.header("Client-ID"), QByteArray(TwitchStandIn::kClientId));
        m_twitch.setViewers(0, false);
        // The 7 is neither the earlier count nor the expected one, so a "0" in the store can only
        // come from a poll answered after this line.
        store()->setValueOfChannel(m_uuid, channel_data::g_viewers, QStringLiteral("7"));
        QVERIFY(waitFor([&]() { return store()->getChannelInfo(m_uuid).value(channel_data::g_viewers) == "0"; }));

        QSignalSpy expired(store(), &TVCChannelDataAPI::channelExpired);
        // The timer is still running, so the next poll meets the refusal without any further call
        // from the test.
        m_twitch.setFailure("GET", "/helix/streams", Failure::Unauthorized);
        QVERIFY(expired.wait(10000));
        QVERIFY(!twitch->statisticsTimer.isActive());
        QCOMPARE(expired.first().at(1).toBool(), false);
        twitch->isActive = false;
    }

    // The end of a direct broadcast reads the first video's link, then the chain goes on, also
    // when the list is empty or the request fails; a relayed end asks nothing.
    void videosAtTheEnd_data()
    {
        QTest::addColumn<bool>("relayed");
        QTest::addColumn<QStringList>("videos");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("vod");
        QTest::newRow("direct") << false << QStringList{"https://twitch.example/videos/2", "https://twitch.example/videos/1"}
                                << Failure::None << "https://twitch.example/videos/2";
        // The earlier link is the one set before the end of the broadcast. Expecting it here means
        // that an empty list, a failure or a relayed end leaves the link as it is and does not
        // clear it.
        QTest::newRow("no video") << false << QStringList() << Failure::None << "https://earlier.example/v";
        QTest::newRow("failure") << false << QStringList{"https://twitch.example/videos/3"} << Failure::ServerError
                                 << "https://earlier.example/v";
        QTest::newRow("relayed") << true << QStringList{"https://twitch.example/videos/4"} << Failure::None
                                 << "https://earlier.example/v";
    }
    void videosAtTheEnd()
    {
        QFETCH(bool, relayed);
        QFETCH(QStringList, videos);
        QFETCH(Failure, failure);
        QFETCH(QString, vod);
        TVCPlatformTwitch *twitch = platform();
        QVERIFY(load(twitch));
        m_twitch.server().clear();
        m_twitch.setVideos(videos);
        m_twitch.setFailure("GET", "/helix/videos", failure);
        twitch->vodUrl = QStringLiteral("https://earlier.example/v");
        twitch->isActive = true;
        // With this platform as the only active one, the end chain has a single step and finishes
        // as soon as that step is done.
        api()->setActivePlatforms({twitch});
        api()->isToTalvo = relayed;
        api()->liveStatus = TVCPlatformApi::LiveEnded;
        twitch->onLiveEnded();
        // A relayed end has nothing to wait for, so the chain is back at Normal when the call
        // returns. A direct end still waits for the video list, so the status stays LiveEnded
        // until the answer arrives in the event loop.
        if (relayed)
            QCOMPARE(api()->getLiveStatus(), int(TVCPlatformApi::Normal));
        else
            QCOMPARE(api()->getLiveStatus(), int(TVCPlatformApi::LiveEnded));
        QVERIFY(waitFor([]() { return api()->getLiveStatus() == TVCPlatformApi::Normal; }));
        // The list holds a plain pointer to m_platform, which cleanup() destroys, so it is emptied
        // before the comparisons, any of which may leave the function.
        api()->setActivePlatforms({});
        api()->isToTalvo = false;
        QCOMPARE(m_twitch.requestsTo("/helix/videos").size(), relayed ? 0 : 1);
        QCOMPARE(twitch->getVodUrl(), vod);
        QCOMPARE(twitch->getVodUrlEnc(), tvc_masking_person_info(vod));
    }

    // A go-live that prepares drops the last broadcast's video link, so its start cannot carry
    // it; a step passed false shows no dialog and hands false on.
    void prepareDropsTheOldVideoLink()
    {
        TVCPlatformTwitch *twitch = platform();
        twitch->vodUrl = QStringLiteral("https://earlier.example/v");
        twitch->isActive = true;
        api()->setActivePlatforms({twitch});
        // The step is called directly, so the test sets the status that belongs to it by hand.
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QSignalSpy prepared(api(), &TVCPlatformApi::livePrepared);
        tvc::test::LogCapture log;
        ModalAnswerer alerts;
        // Everything below is checked without waiting, so the whole step has to finish inside this
        // call when it is passed false.
        twitch->onPrepareLive(false);
        api()->setActivePlatforms({});
        QVERIFY(twitch->getVodUrl().isEmpty());
        QCOMPARE(prepared.count(), 1);
        QCOMPARE(prepared.first().first().toBool(), false);
        // The false ends the go-live, so the status falls back to Normal instead of moving on.
        QCOMPARE(api()->getLiveStatus(), int(TVCPlatformApi::Normal));
        QVERIFY(!log.contains(QStringLiteral("show liveinfo")));
        QVERIFY(alerts.texts.isEmpty());
        // init() cleared the log and this test never loads, so any entry would come from the
        // prepare step.
        QVERIFY(m_twitch.server().requests().isEmpty());
    }

    // The watch link is the store's current one, gone with the record.
    void shareUrlFollowsTheStore()
    {
        TVCPlatformTwitch *twitch = platform();
        QCOMPARE(twitch->getShareUrl(), QStringLiteral("https://twitch.example/tester_tv"));
        // Without init data the object has no record to look up, so the link is empty. No load has
        // run either, so the start parameters hold no display name.
        TVCPlatformTwitch fresh;
        QVERIFY(fresh.getShareUrl().isEmpty());
        QCOMPARE(fresh.getLiveStartParams().value("simulcastChannel").toString(), QString());
    }
};

TVC_TEST_MAIN_STUDIO(tst_twitch_platform)

#include "tst_twitch_platform.moc"
