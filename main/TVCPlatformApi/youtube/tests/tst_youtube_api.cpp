// The YouTube client against the YouTube stand-in: the token refresh before a request and what
// the token store keeps, the wire form of the requests, the joined ids, the latency of a
// contentDetails copy, the thumbnail upload, the stop that always answers, and what no log line
// holds.
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "ChannelDataBaseHandler.h"
#include "TVCAPIYoutube.h"
#include "TVCApp.h"
#include "TVCStudioAPI.h"
#include "libnetclient.h"
#include "paths.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

using tvc::test::RecordedRequest;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;
using Failure = YoutubeStandIn::Failure;
using TokenAnswer = YoutubeStandIn::TokenAnswer;

// QTest::addColumn and QFETCH carry the value in a QVariant, which needs the enum known to the
// meta-type system; the macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(TokenAnswer)

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// One call's outcome.
struct Outcome {
    bool ok = false;
    bool failed = false;
    QByteArray body;
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // The callbacks write through the captured object, so an Outcome must outlive its request; the
    // tests ensure that by waiting for answered() before it goes out of scope.
    TVCAPIYoutube::SuccessCallback success()
    {
        return [this](const QByteArray &data) {
            ok = true;
            body = data;
        };
    }
    TVCAPIYoutube::FailureCallback failure()
    {
        // Body and status are filled on failure as well, so a test can check what was reported;
        // after a success the status stays 0.
        return [this](int code, const QByteArray &data, QNetworkReply::NetworkError reason) {
            failed = true;
            status = code;
            body = data;
            error = reason;
        };
    }
    // Either callback ends a wait, so an unexpected failure shows up at once in the following
    // check and not as a timeout.
    bool answered() const { return ok || failed; }
};

} // namespace

class tst_youtube_api : public QObject {
    Q_OBJECT

    YoutubeStandIn m_youtube;
    QString m_uuid;
    // The object comes from the coordinator by way of youtubeFor and is null when a step of the
    // setup failed.
    TVCPlatformYoutube *m_platform = nullptr;
    QObject m_receiver;

    // The channel's token made `secondsLeft` before its lifetime (3600 s) runs out.
    void setTokenAge(int secondsLeft, int marginMs = 0)
    {
        // The creation time is placed back by the part of the lifetime already used: with 180 s
        // left it is 3420 s ago. A positive margin moves it later, which allows for the time the
        // test itself takes before the token is looked at.
        const QDateTime created = QDateTime::currentDateTime().addSecs(-(3600 - secondsLeft)).addMSecs(marginMs);
        store()->changeChannelInfo(m_uuid, [created](QVariantMap &record) {
            record.insert(channel_data::g_createTime, created);
            record.insert(channel_data::g_expires_in, 3600);
            // The known token is put back too, so that a refresh can be recognised by a stored
            // token that differs from it.
            record.insert(channel_data::g_accessToken, QString::fromLatin1(YoutubeStandIn::kAccessToken));
        });
    }

    // Read from the store on each call, so it shows a refresh that happened since the last one.
    QString storedToken() const
    {
        return store()->getChannelInfo(m_uuid).value(channel_data::g_accessToken).toString();
    }

private slots:
    void initTestCase()
    {
        m_platform = tvc::test::setUpYoutubeStudio(m_youtube, m_uuid);
        // A failure here makes QtTest skip every test function, so none of them needs to check the
        // pointer again.
        QVERIFY(m_platform);
    }

    void init()
    {
        m_youtube.clearFailures();
        // Several cases compare the complete list of requests, so none may be left from the case
        // before.
        m_youtube.server().clear();
        // 3000 s is well above the limit of 180, so a request with refresh type 1 asks for no
        // token unless a case changes the age.
        setTokenAge(3000);
    }

    // Refresh type 1 asks for a token only with 180 s or less left, type 2 always, type 0
    // never; a refreshed token is stored (lifetime less 180 s) and sent by the request.
    void refreshBeforeRequest_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<int>("marginMs");
        QTest::addColumn<bool>("refreshed");
        // The extra 500 ms keep the row above the limit: without them, the moments spent before
        // the check would bring the token down to 180 s and cause a refresh.
        QTest::newRow("181 s left") << 1 << 181 << 500 << false;
        // The limit itself counts as due, so exactly 180 s left must refresh.
        QTest::newRow("180 s left") << 1 << 180 << 0 << true;
        // With 3000 s left type 1 would not refresh, so a token request here can come only from
        // the forced type.
        QTest::newRow("forced") << 2 << 3000 << 0 << true;
        // The lifetime is fully used up, the strongest case for a refresh, and type 0 must still
        // leave the token alone.
        QTest::newRow("never") << 0 << 0 << 0 << false;
    }
    void refreshBeforeRequest()
    {
        QFETCH(int, type);
        QFETCH(int, secondsLeft);
        QFETCH(int, marginMs);
        QFETCH(bool, refreshed);
        // This replaces the age that init() set for the row.
        setTokenAge(secondsLeft, marginMs);
        // The spy has to exist before the request, or the signal from storing the new token could
        // be missed.
        QSignalSpy modified(store(), &TVCChannelDataAPI::channelModified);
        Outcome outcome;
        TVCAPIYoutube::requestCategoryList(&m_receiver, outcome.success(), outcome.failure(), type);
        QVERIFY(waitFor([&]() { return outcome.answered(); }));
        // The whole list is compared, so the token request must come first and nothing else may be
        // sent.
        const QStringList expected = refreshed ? QStringList{"POST /oauth2/v4/token", "GET /videoCategories"}
                                               : QStringList{"GET /videoCategories"};
        QCOMPARE(m_youtube.requestLines(), expected);
        if (type == 0 && !refreshed) {
            // With no time left the unrefreshed token still goes: the stand-in takes it.
            QVERIFY(outcome.ok);
            return;
        }
        QVERIFY(outcome.ok);
        const QVariantMap record = store()->getChannelInfo(m_uuid);
        const QByteArray bearer = m_youtube.requestsTo("/videoCategories").first().header("Authorization");
        // The header is compared with the stored token and not with a constant, which covers both
        // rows: the old token where none was asked for, the new one after a refresh.
        QCOMPARE(bearer, "Bearer " + record.value(channel_data::g_accessToken).toByteArray());
        if (!refreshed)
            return;
        QVERIFY(storedToken() != QLatin1String(YoutubeStandIn::kAccessToken));
        QCOMPARE(record.value(channel_data::g_expires_in).toInt(), 3599 - 180);
        // The creation time must have moved to the moment of the refresh; five seconds allow for a
        // slow run, while the old time would lie minutes back.
        QVERIFY(record.value(channel_data::g_createTime).toDateTime().secsTo(QDateTime::currentDateTime()) < 5);
        QVERIFY(modified.count() >= 1 && modified.first().first().toString() == m_uuid);
        // The platform object must hand out the new token as well, not one it took before the
        // refresh.
        QCOMPARE(m_platform->getChannelToken(), storedToken());
        // The refresh form: every value encoded, the secret and token as they are.
        const RecordedRequest tokenRequest = m_youtube.requestsTo("/oauth2/v4/token").first();
        QCOMPARE(tokenRequest.header("Content-Type"), QByteArray("application/x-www-form-urlencoded;charset=UTF-8"));
        // The items are compared as a list, so their order counts along with their decoded values.
        QCOMPARE(tokenRequest.formItems(),
                 (QList<QPair<QString, QString>>{{"refresh_token", YoutubeStandIn::kRefreshToken},
                                                 {"client_id", YoutubeStandIn::kClientId},
                                                 {"client_secret", YoutubeStandIn::kClientSecret},
                                                 {"grant_type", "refresh_token"}}));
    }

    // A token answer that is no object, or holds no token, fails with 1999 and keeps the stored
    // token; a refused refresh fails with its own status. The request behind it is not sent.
    void refreshFailures_data()
    {
        QTest::addColumn<TokenAnswer>("answer");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("not an object") << TokenAnswer::NotObject << false << 1999;
        QTest::newRow("no access_token") << TokenAnswer::NoAccessToken << false << 1999;
        // The token answer is set to normal here, so the failure can come only from the refused
        // request, whose status of 400 must reach the caller.
        QTest::newRow("refused refresh token") << TokenAnswer::Normal << true << 400;
    }
    void refreshFailures()
    {
        QFETCH(TokenAnswer, answer);
        QFETCH(bool, refused);
        QFETCH(int, status);
        m_youtube.setTokenAnswer(answer);
        if (refused)
            m_youtube.setFailure("POST", "/oauth2/v4/token", Failure::InvalidGrant);
        Outcome outcome;
        // Type 2 forces the refresh, since the 3000 s left from init() would otherwise send the
        // request without one.
        TVCAPIYoutube::requestScheduleList(&m_receiver, outcome.success(), outcome.failure(), 2);
        QVERIFY(waitFor([&]() { return outcome.answered(); }));
        QVERIFY(outcome.failed);
        QCOMPARE(outcome.status, status);
        // 1999 is the client's own code, given when a token request was answered but cannot be
        // used; it is paired with a fixed network error. The refused row carries the network's own
        // error, which is not compared.
        if (status == 1999)
            QCOMPARE(outcome.error, QNetworkReply::InternalServerError);
        // A failed refresh must not overwrite the token in the store, whatever the answer held.
        QCOMPARE(storedToken(), QString::fromLatin1(YoutubeStandIn::kAccessToken));
        // One entry proves that the schedule request waiting for the token was never sent.
        QCOMPARE(m_youtube.requestLines(), QStringList{"POST /oauth2/v4/token"});
    }

    // Without "expires_in" the store's default lifetime applies: the next refresh type 1 asks
    // for no token.
    void tokenWithoutLifetime()
    {
        m_youtube.setTokenAnswer(TokenAnswer::NoExpiresIn);
        Outcome first;
        // The null request makes this a refresh alone; the success callback then gets the token
        // answer itself as its body.
        TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(2, nullptr, &m_receiver, first.success(), first.failure());
        QVERIFY(waitFor([&]() { return first.answered(); }));
        QVERIFY(first.ok);
        QVERIFY(QJsonDocument::fromJson(first.body).object().contains("access_token"));
        // setTokenAge had stored 3600 s, so the key must have been removed by the refresh and not
        // merely left unwritten.
        QVERIFY(!store()->getChannelInfo(m_uuid).contains(channel_data::g_expires_in));
        QVERIFY(ChannelData::isChannelTokenValid(m_uuid));
        Outcome second;
        // Type 1 looks at the remaining lifetime, so this call fails the list below if a missing
        // lifetime were taken for an expired one.
        TVCAPIYoutube::requestCategoryList(&m_receiver, second.success(), second.failure(), 1);
        QVERIFY(waitFor([&]() { return second.answered(); }));
        QCOMPARE(m_youtube.requestLines(), (QStringList{"POST /oauth2/v4/token", "GET /videoCategories"}));

        // Refresh type 0 without a request answers at once, with an empty body.
        Outcome none;
        TVCAPIYoutube::refreshYoutubeTokenBeforeRequest(0, nullptr, &m_receiver, none.success(), none.failure());
        // There is no wait before this check: the callback has to run inside the call.
        QVERIFY(none.ok && none.body.isEmpty());
    }

    // Requests go with the token of the platform's own channel, the one the token store writes,
    // also when another YouTube record comes first in the store.
    void authorisationFollowsThePlatformsChannel()
    {
        const QString other = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        // The second record is a copy of the first, so the two differ only in id and token and
        // every other field would fit either.
        QVariantMap record = store()->getChannelInfo(m_uuid);
        record.insert(channel_data::g_channelUUID, other);
        record.insert(channel_data::g_accessToken, QStringLiteral("someone-elses-token"));
        store()->addChannelInfo(record, false);
        QVERIFY(tvc::test::storeSettled());
        // This checks the premise of the case: a lookup by platform name finds the other record
        // first. Without it the case would pass even for a client that searches by name.
        QCOMPARE(store()->getChannelInfoByName(QStringLiteral("YouTube"), ChannelData::PlatformChannel)
                     .value(channel_data::g_channelUUID).toString(), other);
        QCOMPARE(TVCAPIYoutube::tokenRecordUuid(), m_uuid);
        Outcome outcome;
        // The forced refresh also shows which record is written: the platform's channel gets the
        // new token, and the other keeps its own, as checked below.
        TVCAPIYoutube::requestCategoryList(&m_receiver, outcome.success(), outcome.failure(), 2);
        QVERIFY(waitFor([&]() { return outcome.answered(); }));
        QVERIFY(outcome.ok);
        QCOMPARE(m_youtube.requestsTo("/videoCategories").first().header("Authorization"), "Bearer " + storedToken().toUtf8());
        QCOMPARE(store()->getChannelInfo(other).value(channel_data::g_accessToken).toString(), QStringLiteral("someone-elses-token"));
        // The store is shared by all cases, so the extra channel has to go before the next one
        // runs.
        store()->removeChannelInfo(other, false, false);
        QVERIFY(tvc::test::storeSettled());
    }

    // The wire form of the reads and writes: method, path and query; the secret as "key".
    void wireForm_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QVariantMap>("query");
        QTest::newRow("schedule list") << "schedules" << QByteArray("GET") << QByteArray("/liveBroadcasts")
                                       << QVariantMap{{"part", "contentDetails,snippet,status"},
                                                      {"broadcastStatus", "upcoming"}, {"maxResults", "51"}};
        // The two ids come from the bound streams of the schedule entries set below, joined by a
        // comma.
        QTest::newRow("stream keys") << "keys" << QByteArray("GET") << QByteArray("/liveStreams")
                                     << QVariantMap{{"part", "snippet,cdn,contentDetails,status"},
                                                    {"id", "st-1,st-2"}, {"maxResults", "50"}};
        // The blank after the comma belongs to the expected value; the query is compared after
        // decoding.
        QTest::newRow("statistics") << "statistics" << QByteArray("GET") << QByteArray("/videos")
                                    << QVariantMap{{"part", "statistics, liveStreamingDetails"}, {"id", "sel-1"}};
        QTest::newRow("status") << "status" << QByteArray("GET") << QByteArray("/liveBroadcasts")
                                << QVariantMap{{"part", "id,status"}, {"id", "sel-1"}};
        QTest::newRow("selected") << "selected" << QByteArray("GET") << QByteArray("/liveBroadcasts")
                                  << QVariantMap{{"part", "contentDetails,snippet,status"}, {"id", "sel-1"}};
        // The bind takes both its ids from workData, while the statistics, status, selected and
        // stop rows use the selected broadcast.
        QTest::newRow("bind") << "bind" << QByteArray("POST") << QByteArray("/liveBroadcasts/bind")
                              << QVariantMap{{"part", "id,contentDetails,status"}, {"id", "work-1"}, {"streamId", "st-9"}};
        QTest::newRow("stop") << "stop" << QByteArray("POST") << QByteArray("/liveBroadcasts/transition")
                              << QVariantMap{{"part", "status"}, {"broadcastStatus", "complete"}, {"id", "sel-1"}};
        QTest::newRow("categories") << "categories" << QByteArray("GET") << QByteArray("/videoCategories")
                                    << QVariantMap{{"part", "snippet"}, {"hl", "*"}, {"regionCode", "*"}};
    }
    void wireForm()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QVariantMap, query);
        // The selected and the working record get different ids, so a request built from the wrong
        // one shows in its query.
        m_platform->selectData.id = QStringLiteral("sel-1");
        m_platform->workData.id = QStringLiteral("work-1");
        m_platform->workData.boundStreamId = QStringLiteral("st-9");
        TVCYoutubeBroadcastData first, second;
        first.boundStreamId = QStringLiteral("st-1");
        second.boundStreamId = QStringLiteral("st-2");
        m_platform->scheduleDatas = {first, second};
        Outcome outcome;
        bool stopped = false;
        // Refresh type 0 is used for the reads and the bind, so the last request the server
        // records is the operation itself.
        if (operation == QLatin1String("schedules"))
            TVCAPIYoutube::requestScheduleList(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("keys"))
            TVCAPIYoutube::requestLiveStreamKey(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("statistics"))
            TVCAPIYoutube::requestStatisticsInfo(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("status"))
            TVCAPIYoutube::requestLiveBroadcastStatus(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("selected"))
            TVCAPIYoutube::requestCurrentSelectData(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("bind"))
            TVCAPIYoutube::requestLiveBroadcastsBind(&m_receiver, outcome.success(), outcome.failure(), 0);
        else if (operation == QLatin1String("categories"))
            TVCAPIYoutube::requestCategoryList(&m_receiver, outcome.success(), outcome.failure(), 0);
        else
            TVCAPIYoutube::requestStopLive(&m_receiver, [&stopped]() { stopped = true; });
        // The stop has a plain callback without a result, so it is waited for through its own
        // flag.
        QVERIFY(waitFor([&]() { return outcome.answered() || stopped; }));
        m_platform->scheduleDatas.clear();
        const RecordedRequest request = m_youtube.server().lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, "/youtube/v3" + path);
        QVariantMap expected = query;
        // The key is expected in every row, so it is added here and not repeated in the table.
        expected.insert("key", YoutubeStandIn::kClientSecret);
        QVariantMap got;
        for (const auto &item : request.queryItems)
            got.insert(item.first, item.second);
        // "*": the value is the user's (language, region).
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it.value() == QLatin1String("*") && got.contains(it.key()))
                it.value() = got.value(it.key());
        // Comparing whole maps also catches a parameter that should not have been sent.
        QCOMPARE(got, expected);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json;charset=UTF-8"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer ") + YoutubeStandIn::kAccessToken);
    }

    // The bodies of the creates and updates, from the working record.
    void bodies()
    {
        TVCYoutubeBroadcastData work;
        work.title = QStringLiteral("My show");
        work.description = QStringLiteral("About it");
        // The capital letter is deliberate input: the bodies below must carry "unlisted", as
        // YouTube spells it.
        work.privacyStatus = QStringLiteral("Unlisted");
        work.madeForKids = true;
        work.latency = 2;
        work.categoryId = QStringLiteral("20");
        work.id = QStringLiteral("bc-7");
        // The old latency text contradicts code 2 set above, so the update body shows which of the
        // two wins. The flag for low latency must vanish and the DVR flag must survive.
        work.contentDetails = {{"latencyPreference", "normal"}, {"enableLowLatency", true}, {"enableDvr", true}};
        work.statusExtras = {{"license", "youtube"}};
        work.snippetExtras = {{"tags", QJsonArray{"a"}}};
        const QJsonObject broadcast = TVCAPIYoutube::liveBroadcastInsertBody(work);
        QCOMPARE(broadcast["status"].toObject(), (QJsonObject{{"privacyStatus", "unlisted"}, {"selfDeclaredMadeForKids", true}}));
        // The insert body builds its details anew: the DVR flag of the working record is absent,
        // and the automatic start and stop come from the record's defaults.
        QCOMPARE(broadcast["contentDetails"].toObject(),
                 (QJsonObject{{"enableAutoStart", true}, {"enableAutoStop", true}, {"latencyPreference", "ultraLow"}}));
        // The start time depends on the clock, so only its form is checked: whole seconds in UTC
        // with a closing Z.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(broadcast["snippet"]["scheduledStartTime"].toString())
                    .hasMatch());
        // The update sends back the kept contentDetails with the latency replaced, so settings
        // made elsewhere, such as the DVR flag, are not lost.
        QCOMPARE(TVCAPIYoutube::liveBroadcastUpdateBody(work),
                 (QJsonObject{{"id", "bc-7"},
                              {"contentDetails", QJsonObject{{"latencyPreference", "ultraLow"}, {"enableDvr", true}}},
                              {"status", QJsonObject{{"privacyStatus", "unlisted"}}}}));
        // The kept extras, license and tags, are merged with the program's own fields;
        // "embeddable" is added because the record is still one the program creates itself.
        QCOMPARE(TVCAPIYoutube::videoUpdateBody(work),
                 (QJsonObject{{"id", "bc-7"},
                              {"status", QJsonObject{{"license", "youtube"}, {"privacyStatus", "unlisted"},
                                                     {"selfDeclaredMadeForKids", true}, {"embeddable", true}}},
                              {"snippet", QJsonObject{{"tags", QJsonArray{"a"}}, {"description", "About it"},
                                                      {"title", "My show"}, {"categoryId", "20"}}}}));
        const QJsonObject stream = TVCAPIYoutube::liveStreamInsertBody(work);
        QCOMPARE(stream["cdn"].toObject(),
                 (QJsonObject{{"frameRate", "variable"}, {"ingestionType", "rtmp"}, {"resolution", "variable"}}));
        // A QUuid made from a text that is no UUID is null and prints as zeros, so the round trip
        // succeeds only when the title is a UUID in its usual form.
        QVERIFY(QUuid(stream["snippet"]["title"].toString()).toString() == stream["snippet"]["title"].toString());
        // A scheduled broadcast's stream copies the bound one's.
        work.isNormalLive = false;
        // The copied parts are snippet, cdn and contentDetails. "ingestionInfo" is in the input to
        // show that it is left out: the new stream must not ask for the old one's key.
        work.liveStream = {{"snippet", QJsonObject{{"title", "kept"}}},
                           {"cdn", QJsonObject{{"frameRate", "60fps"}, {"ingestionType", "rtmp"}, {"resolution", "1080p"},
                                               {"ingestionInfo", QJsonObject{{"streamName", "k"}}}}},
                           {"contentDetails", QJsonObject{{"isReusable", true}}}};
        QCOMPARE(TVCAPIYoutube::liveStreamInsertBody(work),
                 (QJsonObject{{"snippet", QJsonObject{{"title", "kept"}}},
                              {"cdn", QJsonObject{{"frameRate", "60fps"}, {"ingestionType", "rtmp"}, {"resolution", "1080p"}}},
                              {"contentDetails", QJsonObject{{"isReusable", true}}}}));
        // For a scheduled broadcast the program does not decide about embedding, so the key must
        // be absent and not false.
        QVERIFY(!TVCAPIYoutube::videoUpdateBody(work)["status"].toObject().contains("embeddable"));
    }

    // Codes 0..2 set their text; 3 keeps it; "enableLowLatency" goes in every case.
    void latencyPreference_data()
    {
        QTest::addColumn<int>("latency");
        QTest::addColumn<QString>("expected");
        QTest::newRow("low") << 0 << "low";
        QTest::newRow("normal") << 1 << "normal";
        QTest::newRow("ultra-low") << 2 << "ultraLow";
        // A code without a text leaves the preference that was there, here the "normal" the test
        // starts from.
        QTest::newRow("3 keeps it") << 3 << "normal";
    }
    void latencyPreference()
    {
        QFETCH(int, latency);
        QFETCH(QString, expected);
        // The object starts with "normal", so the rows for 0 and 2 show a real change, and the
        // unrelated "projection" shows that other keys are left alone.
        QJsonObject details{{"latencyPreference", "normal"}, {"enableLowLatency", false}, {"projection", "rectangular"}};
        TVCAPIYoutube::setLatencyPreference(details, latency);
        // The whole object is compared, which proves that "enableLowLatency" is removed and not
        // just set to another value.
        QCOMPARE(details, (QJsonObject{{"latencyPreference", expected}, {"projection", "rectangular"}}));
    }

    // The selected id first (when there is one), then every schedule entry's, one comma between
    // every two and no empty element.
    void categoryIds_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("schedules");
        QTest::addColumn<bool>("forAll");
        QTest::addColumn<QString>("expected");
        // An empty selected id must not leave a comma at the front.
        QTest::newRow("empty selected, two") << "" << QStringList{"a", "b"} << true << "a,b";
        QTest::newRow("three ids") << "s" << QStringList{"a", "b"} << true << "s,a,b";
        // With forAll false the entries are ignored although the list is filled.
        QTest::newRow("selected only") << "s" << QStringList{"a"} << false << "s";
        // The selected id and the first entry are both empty, so the one remaining id stands
        // without any comma.
        QTest::newRow("an empty entry") << "" << QStringList{"", "b"} << true << "b";
    }
    void categoryIds()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, schedules);
        QFETCH(bool, forAll);
        QFETCH(QString, expected);
        m_platform->selectData.id = selected;
        m_platform->scheduleDatas.clear();
        for (const QString &id : schedules) {
            TVCYoutubeBroadcastData entry;
            entry.id = id;
            m_platform->scheduleDatas.append(entry);
        }
        // The joined text is checked by itself first and then as it arrives at the server, so a
        // failure tells whether the joining or the sending is at fault.
        QCOMPARE(TVCAPIYoutube::categoryIds(forAll), expected);
        Outcome outcome;
        TVCAPIYoutube::requestCategoryID(&m_receiver, outcome.success(), outcome.failure(), 0, forAll);
        QVERIFY(waitFor([&]() { return outcome.answered(); }));
        QCOMPARE(m_youtube.server().lastRequest().queryValue("id"), expected);
        m_platform->scheduleDatas.clear();
    }

    // A file that cannot be read sends nothing; a PNG goes as the multipart field "name" and
    // the answer's medium URL comes back.
    void uploadImage()
    {
        m_platform->workData.id = m_youtube.addScheduled({QStringLiteral("Upload target"), QDateTime::currentDateTime()});
        // The counter tells the two uploads apart, since both report through the same callback and
        // overwrite the same result.
        int calls = 0;
        TVCPlatformApiResult result = TVCPlatformApiResult::Success;
        QString url;
        const auto done = [&](TVCPlatformApiResult r, const QString &u) {
            ++calls;
            result = r;
            url = u;
        };
        TVCAPIYoutube::uploadImage(&m_receiver, QStringLiteral("/nonexistent/thumb.png"), done);
        // There is no wait: for an unreadable file the callback must have run before the call
        // returns.
        QCOMPARE(calls, 1);
        QCOMPARE(result, TVCPlatformApiResult::ThumbnailUploadFailed);
        // init() emptied the server's record, so zero means the failed upload made no request at
        // all.
        QCOMPARE(m_youtube.server().requestCount(), 0);

        const QString path = QDir::temp().absoluteFilePath(QStringLiteral("yt-upload-test.png"));
        // A picture made on the spot keeps the case independent of any file in the source tree.
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path, "PNG"));
        TVCAPIYoutube::uploadImage(&m_receiver, path, done);
        QVERIFY(waitFor([&]() { return calls == 2; }));
        // The file is removed only after the answer, as the upload may still be reading it until
        // then.
        QFile::remove(path);
        QCOMPARE(result, TVCPlatformApiResult::Success);
        QVERIFY(url.contains(m_platform->workData.id));
        const RecordedRequest request = m_youtube.server().lastRequest();
        QCOMPARE(request.path, QByteArray("/upload/youtube/v3/thumbnails/set"));
        // The thumbnail goes to the working record's broadcast, not to the selected one.
        QCOMPARE(request.queryValue("videoId"), m_platform->workData.id);
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        const QList<tvc::test::MultipartPart> parts = request.multipartParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().name, QStringLiteral("name"));
        // Decoding the part proves that the picture's bytes arrived whole, which the field name
        // alone would not show.
        QVERIFY(!QImage::fromData(parts.first().body).isNull());
    }

    // The upload answer's URL, or ThumbnailUploadFailed.
    void uploadAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The result is held as an int and the enum cast for the comparison, so the enum needs no
        // meta-type of its own: 0 is success and 15 is ThumbnailUploadFailed.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("url");
        QTest::newRow("medium url") << QByteArray("{\"items\":[{\"medium\":{\"url\":\"https://i.example/m.png\"}}]}") << 0
                                    << "https://i.example/m.png";
        QTest::newRow("empty items") << QByteArray("{\"items\":[]}") << 15 << "";
        // A picture of another size does not stand in for the medium one.
        QTest::newRow("no medium") << QByteArray("{\"items\":[{\"default\":{\"url\":\"x\"}}]}") << 15 << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << 15 << "";
    }
    void uploadAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(QString, url);
        // The text starts empty, and in the failing rows it must still be empty after the call.
        QString got;
        QCOMPARE(int(TVCAPIYoutube::dealUploadImageSucceed(body, &got)), result);
        QCOMPARE(got, url);
    }

    // The stop answers after a failure as after a success, and a global abort leaves it running.
    void stopAlwaysAnswers()
    {
        m_platform->selectData.id = m_youtube.addScheduled({QStringLiteral("To complete"), QDateTime::currentDateTime()});
        int finished = 0;
        // The delay of 300 ms keeps the answer back long enough for the abort below to meet a
        // request that is still running.
        m_youtube.delayNext("POST", "/youtube/v3/liveBroadcasts/transition", 300);
        TVCAPIYoutube::requestStopLive(&m_receiver, [&finished]() { ++finished; });
        // The abort must come after the server has received the request; earlier, it might run
        // before there was anything to abort.
        QVERIFY(m_youtube.server().waitForRequests(1));
        tvc::http::abortAll(true);
        QVERIFY(waitFor([&]() { return finished == 1; }));
        QCOMPARE(m_youtube.broadcast(m_platform->selectData.id).value("status").toObject().value("lifeCycleStatus").toString(),
                 QStringLiteral("complete"));
        // The second stop meets a server error, and the count must still rise to 2.
        m_youtube.setFailure("POST", "/youtube/v3/liveBroadcasts/transition", Failure::ServerError);
        TVCAPIYoutube::requestStopLive(&m_receiver, [&finished]() { ++finished; });
        QVERIFY(waitFor([&]() { return finished == 2; }));
    }

    // No line holds the client secret (plain or encoded), the refresh token or any access
    // token; the ids of the stream request are masked in its plain lines.
    void secretsStayOutOfTheLog()
    {
        // The capture starts before the first request, so the lines of the token refresh are
        // included.
        tvc::test::LogCapture log;
        m_platform->selectData.id = QStringLiteral("secret-broadcast-123");
        Outcome refreshed;
        // The forced refresh sends the client secret and the refresh token and receives a new
        // access token, so each has had its chance to reach the log.
        TVCAPIYoutube::requestLiveBroadcastStatus(&m_receiver, refreshed.success(), refreshed.failure(), 2);
        QVERIFY(waitFor([&]() { return refreshed.answered(); }));
        // A request that never gets its answer takes the timeout path, whose log line is checked
        // as well.
        m_youtube.setFailure("GET", "/youtube/v3/videoCategories", Failure::Stall);
        Outcome stalled;
        TVCAPIYoutube::requestCategoryList(&m_receiver, stalled.success(), stalled.failure(), 0);
        // The wait has to outlast the client's own timeout, hence ten seconds on top of it.
        QVERIFY(waitFor([&]() { return stalled.answered(); }, TALVO_NET_REQUEST_TIMEOUT + 10000));
        QVERIFY(waitFor([&]() { return log.contains(QStringLiteral("request timeout")); }));
        // Read after the refresh, so the list holds the new token beside the old one.
        const QString token = storedToken();
        // The secret travels in the query as "key", where it may appear percent-encoded; searching
        // for the plain form alone would miss that.
        const QStringList secrets{YoutubeStandIn::kClientSecret, QString::fromLatin1(QUrl::toPercentEncoding(YoutubeStandIn::kClientSecret)),
                                  YoutubeStandIn::kRefreshToken, YoutubeStandIn::kAccessToken, token};
        for (const auto &record : log.lines()) {
            const QString message = QString::fromStdString(record.message);
            for (const QString &secret : secrets)
                QVERIFY2(!message.contains(secret), qPrintable(message));
            // The broadcast id is allowed in the lines marked kr and must be masked in the others;
            // the secrets above are checked in both.
            if (!record.kr)
                QVERIFY2(!message.contains(QLatin1String("secret-broadcast-123")), qPrintable(message));
        }
        // The checks above would also pass on an empty log, so this makes sure that a request line
        // was written and its key masked.
        QVERIFY(log.contains(QStringLiteral("key=***")));
    }
};

TVC_TEST_MAIN_STUDIO(tst_youtube_api)

#include "tst_youtube_api.moc"
