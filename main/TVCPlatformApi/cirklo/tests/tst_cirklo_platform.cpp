// The community platform against its loopback stand-in: the channel refresh (code exchange,
// communities, the status of each failure), the token lifetime and refresh, the live's create
// with its result codes and alerts, the checks while it runs, the two-hour limit, and the end.
#include "CirkloStandIn.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelCommonFunctions.h"
#include "ChannelPlatformHandlers.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformCirklo.h"
#include "TVCPlatformKinds.h"
#include "channel-data.h"
#include "paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using tvc::test::CirkloStandIn;
using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

QString servicesIni()
{
    return tvc_get_talvo_subpath(QStringLiteral("services.ini"));
}

} // namespace

class tst_cirklo_platform : public QObject {
    Q_OBJECT

    CirkloStandIn m_cirklo;
    // The store's key of the record that seed() made last. A case that adds a second community
    // keeps that one's key in a local variable.
    QString m_uuid;

    // The sign-in's record in the store, with tokens when asked; its platform from the coordinator.
    TVCPlatformCirklo *seed(bool withTokens, qint64 secondsLeft = 1800)
    {
        // Records of earlier cases go first, for example the second community that
        // refreshWhenRunningOut() adds. Otherwise a refresh that writes to every community record
        // would also touch leftovers.
        store()->removeChannelsByPlatformName(QStringLiteral("CIRKLO"), ChannelData::PlatformChannel, false, false);
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(QStringLiteral("CIRKLO"), ChannelData::PlatformChannel);
        record.insert(QStringLiteral("channel_code"), QString::fromLatin1(CirkloStandIn::kCode));
        record.insert(channel_data::g_subChannelId, QStringLiteral("k-one"));
        record.insert(channel_data::g_nickName, QStringLiteral("Community One"));
        if (withTokens) {
            m_cirklo.issueTokens();
            record.insert(channel_data::g_accessToken, m_cirklo.accessToken());
            record.insert(channel_data::g_refreshToken, m_cirklo.refreshToken());
            record.insert(channel_data::g_expires_in, qint64(1800));
            // The creation time is moved back by the part of the 1800 s already used up. With
            // secondsLeft 181 the token was created 1619 s ago, and with the default 1800 it was
            // created now.
            record.insert(channel_data::g_createTime, QDateTime::currentDateTime().addSecs(secondsLeft - 1800));
        }
        store()->addChannelInfo(record, false);
        // Read after the add because the store writes the key of the new record into the map it is
        // given.
        m_uuid = record.value(channel_data::g_channelUUID).toString();
        // The cast gives null when the coordinator has no platform for the record or one of
        // another type, so the cases check the pointer or the call before going on.
        return qobject_cast<TVCPlatformCirklo *>(api()->getPlatformById(m_uuid, store()->getChannelInfo(m_uuid), false));
    }

    // The handler's refresh of the stored record, waited for.
    std::optional<QList<QVariantMap>> refresh(const QVariantMap &record)
    {
        // Shared with the callback, because the wait below can give up first. An answer that comes
        // after that still finds its list alive.
        auto answers = std::make_shared<tvc::test::RefreshAnswers>();
        TVCCirkloDataHandler handler;
        // An empty result stands for two things: the handler declined the record, or no answer
        // came within 20 s. An answer with an empty list is still a result.
        if (!handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(answers)))
            return std::nullopt;
        if (!waitFor([answers]() { return answers->count() > 0; }, 20000))
            return std::nullopt;
        return answers->at(0);
    }

    // Runs the whole create, token refresh included, and gives its outcome number, or an empty
    // optional when nothing came within 20 s. The holder is shared with the callback for the same
    // reason as in refresh().
    std::optional<int> create(TVCPlatformCirklo *cirklo)
    {
        auto result = std::make_shared<std::optional<int>>();
        cirklo->requestLiveStreamKey([result](int outcome) { *result = outcome; });
        waitFor([result]() { return result->has_value(); }, 20000);
        return *result;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tvc::test::preparePlatformStudio());
        QVERIFY(m_cirklo.start(QStringLiteral("rtmp://127.0.0.1:1935/live")));
        QVERIFY(m_cirklo.writeServiceSettings(servicesIni()));
        // The intervals are static, so this holds for the whole run: a live is checked every 30 ms
        // and a wait for two or three checks stays short. twoHourLimit() saves and restores the
        // full set so that this value survives it.
        TVCPlatformCirklo::intervals.validateMs = 30;
    }

    // Qt Test runs this before every data row as well as before every plain case, so rows don't
    // see each other's failures, results or requests.
    void init()
    {
        m_cirklo.clearFailures();
        // The service grants 3600 s here, while the cases expect 1800 s in the records. Changing
        // this value means checking those expectations too.
        m_cirklo.setExpiresIn(3600);
        m_cirklo.setCreateResult(0);
        m_cirklo.setCommunities({{QStringLiteral("Community One"), QStringLiteral("k-one"), QString()}});
        // No live of an earlier case runs on.
        m_cirklo.endLiveByHost();
        // Drops the recorded requests, so that the counts from requestsTo() start at zero. The
        // exact counts in the cases depend on it.
        m_cirklo.server().clear();
        // The platform API is one object for the whole run. A failing check returns from its case
        // at once and skips the clean-up at the end, so this state is reset here and not left to
        // the cases. The active list matters most, since it can hold pointers to platforms on a
        // case's stack.
        api()->liveStatus = TVCPlatformApi::Normal;
        api()->isToTalvo = false;
        api()->setActivePlatforms({});
    }

    void kindBuildsTheCommunityPlatform()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byType(6);
        QVERIFY(kind);
        QCOMPARE(kind->channelName, QStringLiteral("CIRKLO"));
        // The built platform belongs to the caller, hence the owning pointer.
        std::unique_ptr<TVCPlatformBase> built(kind->build());
        QVERIFY(qobject_cast<TVCPlatformCirklo *>(built.get()));
        QCOMPARE(built->getServiceType(), 6);
        // The same type number has to lead to the same platform through the coordinator as through
        // the table of kinds.
        QCOMPARE(api()->buildPlatform(6)->getServiceType(), 6);
    }

    // Status and network error decide together: 401 gives 3 with error 204 but 1 with error 1. The
    // results 3, 10 and 2 come back as the outcomes of the failed creates in createResults().
    void apiResults_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("result");
        QTest::newRow("200") << 200 << 0 << 0;
        QTest::newRow("401 auth") << 401 << 204 << 3;
        QTest::newRow("401 refused") << 401 << 1 << 1;
        QTest::newRow("403") << 403 << 201 << 10;
        QTest::newRow("500") << 500 << 301 << 2;
    }
    void apiResults()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(int, result);
        QCOMPARE(int(TVCPlatformCirklo::getApiResult(status, error)), result);
    }

    // The sign-in code becomes tokens (Basic client authorisation), then one record per
    // community in the service's order, with the account's tokens and code, the covers saved.
    void signInYieldsOneRecordPerCommunity()
    {
        // The three covers stand for three cases: a path with a file name, a path that ends in a
        // slash, and no cover.
        m_cirklo.setCommunities({{QStringLiteral("One"), QStringLiteral("k-one"), QStringLiteral("/covers/one.png")},
                                 {QStringLiteral("Two"), QStringLiteral("k-two"), QStringLiteral("/covers/")},
                                 {QStringLiteral("Three"), QStringLiteral("k-three"), QString()}});
        // Without tokens in the record the refresh has to exchange the code first, which is what
        // this case is about.
        TVCPlatformCirklo *cirklo = seed(false);
        QVERIFY(cirklo);
        // Capturing starts before the refresh so that the lines of the code exchange are searched
        // as well.
        tvc::test::LogCapture log;
        const auto records = refresh(store()->getChannelInfo(m_uuid));
        QVERIFY(records);
        QCOMPARE(records->size(), 3);
        const QStringList names{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")};
        const QStringList keys{QStringLiteral("k-one"), QStringLiteral("k-two"), QStringLiteral("k-three")};
        for (int i = 0; i < 3; ++i) {
            const QVariantMap &record = records->at(i);
            QCOMPARE(record.value(channel_data::g_nickName).toString(), names[i]);
            QCOMPARE(record.value(channel_data::g_subChannelId).toString(), keys[i]);
            QCOMPARE(record.value(channel_data::g_channelStatus).toInt(), 7);
            QCOMPARE(record.value(channel_data::g_accessToken).toString(), m_cirklo.accessToken());
            QCOMPARE(record.value(channel_data::g_refreshToken).toString(), m_cirklo.refreshToken());
            QCOMPARE(record.value(channel_data::g_expires_in).toLongLong(), qint64(1800));
            QVERIFY(record.value(channel_data::g_createTime).toDateTime().isValid());
            QCOMPARE(record.value(QStringLiteral("channel_code")).toString(), QString::fromLatin1(CirkloStandIn::kCode));
            QCOMPARE(record.value(QStringLiteral("channel_name")).toString(), QStringLiteral("CIRKLO"));
            // These are new records that the store has yet to give a key. A failed refresh
            // differs: its single record keeps the key, as refreshStatuses() checks.
            QVERIFY(!record.contains(channel_data::g_channelUUID));
        }
        const QString dir = ChannelData::getTmpCacheDir();
        QCOMPARE(records->at(0).value(channel_data::g_userIconCachePath).toString(), dir + QStringLiteral("/CIRKLOone.png"));
        QVERIFY(QFileInfo(dir + QStringLiteral("/CIRKLOone.png")).size() > 0);
        // A cover address ending in "/" is saved as "CIRKLO".
        QCOMPARE(records->at(1).value(channel_data::g_userIconCachePath).toString(), dir + QStringLiteral("/CIRKLO"));
        // Without a cover the key is absent altogether, not present with an empty path.
        QVERIFY(!records->at(2).contains(channel_data::g_userIconCachePath));

        const QList<RecordedRequest> tokens = m_cirklo.requestsTo("/oauth/token");
        // One exchange and one list request serve all three communities, since they share the
        // account's tokens.
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens[0].header("Authorization"), CirkloStandIn::basicAuthorization().toLatin1());
        QCOMPARE(m_cirklo.requestsTo("/cirklos").size(), 1);
        // No code, secret or token in any line.
        const QString all = log.messages().join(QLatin1Char('\n'));
        // mid(6) cuts off "Basic " and leaves the encoded client pair, so a line that shows the
        // pair without its scheme is found too.
        for (const QString &secret : {QString::fromLatin1(CirkloStandIn::kCode), QString::fromLatin1(CirkloStandIn::kClientSecret),
                                      m_cirklo.accessToken(), m_cirklo.refreshToken(),
                                      CirkloStandIn::basicAuthorization().mid(6)})
            QVERIFY2(!all.contains(secret), qPrintable(log.messages().filter(secret).join(QLatin1Char('\n'))));
    }

    // What a refresh reports when it fails: one record, the working one, with its status.
    void refreshStatuses_data()
    {
        // Rows without tokens fail at the code exchange, and rows with tokens get past it and fail
        // at the list of communities. The same kind of failure can give different statuses: a
        // reply that isn't JSON gives 2 from the token address and 4 from the list, where it
        // counts the same as having no community.
        QTest::addColumn<bool>("withTokens");
        QTest::addColumn<QByteArray>("failingPath");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("noCommunity");
        QTest::addColumn<int>("status");
        QTest::newRow("token 401") << false << QByteArray("/oauth/token") << int(CirkloStandIn::Failure::Unauthorized)
                                   << false << 5;
        QTest::newRow("token 403") << false << QByteArray("/oauth/token") << int(CirkloStandIn::Failure::Forbidden)
                                   << false << 5;
        QTest::newRow("token 500 keeps the status") << false << QByteArray("/oauth/token")
                                                    << int(CirkloStandIn::Failure::ServerError) << false << 6;
        QTest::newRow("token reply without a token") << false << QByteArray("/oauth/token")
                                                     << int(CirkloStandIn::Failure::NotJson) << false << 2;
        QTest::newRow("no community") << false << QByteArray() << 0 << true << 4;
        QTest::newRow("list 401") << true << QByteArray("/cirklos") << int(CirkloStandIn::Failure::Unauthorized)
                                  << false << 5;
        QTest::newRow("list not JSON") << true << QByteArray("/cirklos") << int(CirkloStandIn::Failure::NotJson)
                                       << false << 4;
    }
    void refreshStatuses()
    {
        QFETCH(bool, withTokens);
        QFETCH(QByteArray, failingPath);
        QFETCH(int, failure);
        QFETCH(bool, noCommunity);
        QFETCH(int, status);
        if (noCommunity)
            m_cirklo.setCommunities({});
        // An empty path means that no request is made to fail, as in the row without a community.
        if (!failingPath.isEmpty())
            m_cirklo.setFailure("GET", failingPath, CirkloStandIn::Failure(failure));
        QVERIFY(seed(withTokens));
        QVariantMap record = store()->getChannelInfo(m_uuid);
        // Status 6 is set only in the copy handed to the refresh. No other row expects 6, so
        // finding it in the answer shows that the status was kept and not set anew.
        record.insert(channel_data::g_channelStatus, 6);
        const auto records = refresh(record);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->at(0).value(channel_data::g_channelUUID).toString(), m_uuid);
        QCOMPARE(records->at(0).value(channel_data::g_channelStatus).toInt(), status);
    }

    // A refused connection is a network failure: status 0.
    void refreshWithoutService()
    {
        QVERIFY(seed(false));
        // Starting and stopping a server yields a local address on which nothing listens any more,
        // so the connection is refused at once and the case needs no timeout.
        tvc::test::HttpTestServer closed;
        QVERIFY(closed.start());
        const QString address = closed.urlString(QStringLiteral("/oauth?code=%1"));
        closed.stop();
        tvc::test::setServiceSetting(QStringLiteral("CirkloTokenUrl"), address);
        QVariantMap record = store()->getChannelInfo(m_uuid);
        // Any status but 0 would do here. It shows that the refresh set the 0.
        record.insert(channel_data::g_channelStatus, 6);
        const auto records = refresh(record);
        // The settings are restored before the first check of the result. A failing check returns
        // at once, and the later cases would then exchange their codes at the closed address.
        QVERIFY(m_cirklo.writeServiceSettings(servicesIni()));
        QVERIFY(records);
        QCOMPARE(records->at(0).value(channel_data::g_channelStatus).toInt(), 0);
    }

    // A record whose platform cannot be had completes at once with status 0.
    void refreshWithoutPlatform()
    {
        // The record has neither a key nor a platform name, so there is nothing to find or build a
        // platform from. Its status of 7 has to become 0.
        QVariantMap record{{channel_data::g_channelStatus, 7}};
        const auto records = refresh(record);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->at(0).value(channel_data::g_channelStatus).toInt(), 0);
    }

    // The stored token is refreshed only with 180 s or less of its lifetime left, unless forced;
    // a refresh reaches every community record of the store.
    void refreshWhenRunningOut_data()
    {
        // The two rows sit on either side of the limit: at 181 s the stored token is still used,
        // at 180 s it is replaced.
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("181 s left") << qint64(181) << false;
        QTest::newRow("180 s left") << qint64(180) << true;
    }
    void refreshWhenRunningOut()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(bool, refreshed);
        TVCPlatformCirklo *cirklo = seed(true, secondsLeft);
        QVERIFY(cirklo);
        // The second community is a copy of the first with the same tokens. Its key is removed so
        // that the add makes a record of its own and doesn't address the first one.
        QVariantMap other = store()->getChannelInfo(m_uuid);
        other.remove(channel_data::g_channelUUID);
        other.insert(channel_data::g_subChannelId, QStringLiteral("k-two"));
        store()->addChannelInfo(other, false);
        const QString otherUuid = other.value(channel_data::g_channelUUID).toString();
        // The spy is set up after both adds, so it counts only the changes made by the refresh.
        QSignalSpy modified(store(), &TVCChannelDataAPI::channelModified);
        const QString before = m_cirklo.accessToken();
        const auto records = refresh(store()->getChannelInfo(m_uuid));
        QVERIFY(records);
        QCOMPARE(m_cirklo.requestsTo("/oauth/token").size(), refreshed ? 1 : 0);
        // Holds for both rows: the list is asked for with the stored token at 181 s and with the
        // new one at 180 s, because the refresh comes before the list request.
        QCOMPARE(m_cirklo.requestsTo("/cirklos")[0].queryValue(QStringLiteral("access_token")), m_cirklo.accessToken());
        if (refreshed) {
            QVERIFY(m_cirklo.accessToken() != before);
            for (const QString &uuid : {m_uuid, otherUuid}) {
                QCOMPARE(store()->getChannelInfo(uuid).value(channel_data::g_accessToken).toString(),
                         m_cirklo.accessToken());
                QCOMPARE(store()->getChannelInfo(uuid).value(channel_data::g_expires_in).toLongLong(), qint64(1800));
            }
            // Both records were changed, so there is at least one signal for each. More are
            // allowed.
            QVERIFY(modified.count() >= 2);
        }
    }

    // The live service client's refresh: true only once a new token is in the record copy.
    void liveServiceRefresh()
    {
        TVCPlatformCirklo *cirklo = seed(true);
        std::optional<bool> result;
        tvc_cirklo_request_refresh_token(cirklo, [&result](bool ok) { result = ok; }, 1);
        QVERIFY(waitFor([&result]() { return result.has_value(); }));
        QVERIFY(*result);
        QCOMPARE(cirklo->channelValue(channel_data::g_accessToken).toString(), m_cirklo.accessToken());

        // The result is emptied before each further call. Otherwise the wait would end on the
        // previous answer.
        result.reset();
        m_cirklo.setFailure("GET", "/oauth/token", CirkloStandIn::Failure::NotJson);
        tvc_cirklo_request_refresh_token(cirklo, [&result](bool ok) { result = ok; }, 1);
        QVERIFY(waitFor([&result]() { return result.has_value(); }));
        QVERIFY(!*result);

        result.reset();
        TVCPlatformBase other;
        tvc_cirklo_request_refresh_token(&other, [&result](bool ok) { result = ok; }, 1);
        // No wait here: a platform that isn't the community platform is answered with false before
        // the call returns.
        QVERIFY(result.has_value() && !*result);
    }

    // The create always refreshes first; its reply's result code decides, and the key and id are
    // taken whatever the code.
    void createResults_data()
    {
        // The rows separate two levels of refusal. With failure 0 the request succeeds and the
        // result code in the reply decides; with a failure set the HTTP status decides. 401 and
        // 403 raise no alert, since their outcomes 3 and 10 are left to the caller. The alert
        // texts are looked for as spelled here, so a renamed text has to change in both places.
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("alert");
        QTest::newRow("created") << 0 << 0 << 0 << QString();
        QTest::newRow("already broadcasting") << 60903 << 0 << 2 << "Live.Check.Cirklo.Have.Broardcast";
        QTest::newRow("no permission") << 60106 << 0 << 2 << "Live.Check.LiveInfo.Cirklo.Have.No.Perssion";
        QTest::newRow("other code") << 5 << 0 << 2 << "Live.Check.Cirklo.Other.Error";
        QTest::newRow("401") << 0 << int(CirkloStandIn::Failure::Unauthorized) << 3 << QString();
        QTest::newRow("403") << 0 << int(CirkloStandIn::Failure::Forbidden) << 10 << QString();
        QTest::newRow("500") << 0 << int(CirkloStandIn::Failure::ServerError) << 2
                             << "Live.Check.LiveInfo.Refresh.Cirklo.Failed";
    }
    void createResults()
    {
        QFETCH(int, resultCode);
        QFETCH(int, failure);
        QFETCH(int, outcome);
        QFETCH(QString, alert);
        m_cirklo.setCreateResult(resultCode);
        if (failure)
            m_cirklo.setFailure("POST", "/live/create", CirkloStandIn::Failure(failure));
        // The seeded token still has 1800 s left, far above the 180 s limit. The one token request
        // counted below can therefore only come from the create forcing a refresh.
        TVCPlatformCirklo *cirklo = seed(true);
        cirklo->description = "Tonight: Q&A = fun #1";
        const QString before = m_cirklo.accessToken();
        // Has to exist before the create starts, since the alert comes up while the create runs.
        ModalAnswerer alerts;
        tvc::test::LogCapture log;
        const auto result = create(cirklo);
        QVERIFY(result);
        QCOMPARE(*result, outcome);
        QCOMPARE(cirklo->liveCreated, outcome == 0);
        if (alert.isEmpty())
            QVERIFY2(alerts.texts.isEmpty(), qPrintable(alerts.texts.join(QLatin1Char('|'))));
        else
            QVERIFY(waitFor([&]() { return alerts.said(alert); }));
        QCOMPARE(m_cirklo.requestsTo("/oauth/token").size(), 1);
        const QList<RecordedRequest> sent = m_cirklo.requestsTo("/live/create", "POST");
        QCOMPARE(sent.size(), 1);
        QVERIFY(m_cirklo.accessToken() != before);
        // The request carries the token from the refresh just made, not the one the record was
        // seeded with.
        QCOMPARE(sent[0].queryValue(QStringLiteral("access_token")), m_cirklo.accessToken());
        QCOMPARE(sent[0].queryValue(QStringLiteral("cirklo_key")), QStringLiteral("k-one"));
        QCOMPARE(sent[0].queryValue(QStringLiteral("description")), QStringLiteral("Tonight: Q&A = fun #1"));
        // The codes 0, 60903 and 5 get here, so the address, key and id are expected even for the
        // two of them that refuse the live.
        if (!failure && resultCode != 60106) {
            QCOMPARE(QString::fromStdString(cirklo->streamUrl), QStringLiteral("rtmp://127.0.0.1:1935/live"));
            QVERIFY(QString::fromStdString(cirklo->streamKey).startsWith(QStringLiteral("cirklo-stream-")));
            // The stream key lets anyone who has it send to the live, so it must not show up in
            // the log.
            QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QString::fromStdString(cirklo->streamKey)));
            QVERIFY(!cirklo->liveId.isEmpty());
        }
    }

    // While the broadcast runs the live is checked; a live the service ended (or another live)
    // stops the checks and the broadcast before the alert, or with other platforms only drops
    // this channel.
    void stoppedByService_data()
    {
        QTest::addColumn<int>("platforms");
        QTest::addColumn<bool>("otherLive");
        QTest::newRow("alone") << 1 << false;
        QTest::newRow("alone, another live") << 1 << true;
        QTest::newRow("with another platform") << 2 << false;
    }
    void stoppedByService()
    {
        QFETCH(int, platforms);
        QFETCH(bool, otherLive);
        TVCPlatformCirklo *cirklo = seed(true);
        QCOMPARE(*create(cirklo), 0);
        // This platform lives on the stack while the API holds a pointer to it, so the active list
        // is emptied before the case ends, and by init() if a check fails first.
        TVCPlatformBase other;
        other.isActive = true;
        cirklo->isActive = true;
        api()->setActivePlatforms(platforms == 1 ? QList<TVCPlatformBase *>{cirklo}
                                                 : QList<TVCPlatformBase *>{cirklo, &other});
        // The service goes on running the live just created, but the platform now believes in
        // another id. The first check already sees a live that isn't its own.
        if (otherLive)
            cirklo->liveId = QStringLiteral("99");
        ModalAnswerer alerts;
        // -1 means that no stop was asked for. 0 means that the stop came before any alert, the
        // order wanted when the channel is alone: a modal alert shown first would hold up the end
        // of the broadcast.
        int alertsAtStop = -1;
        const QMetaObject::Connection stop = connect(store(), &TVCChannelDataAPI::toStopBroadcast, this,
                                                     [&]() { alertsAtStop = alerts.texts.size(); });
        cirklo->onAlLiveStarted(true);
        QVERIFY(cirklo->warningTimer && cirklo->warningTimer->isActive());
        if (!otherLive) {
            // Two checks are waited for, to show that a running live keeps being checked and that
            // one good answer doesn't end the checks.
            QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/status").size() >= 2; }));
            QVERIFY(cirklo->validateTimer->isActive());
            m_cirklo.endLiveByHost();
        }
        QVERIFY(waitFor([cirklo]() { return !cirklo->validateTimer->isActive(); }));
        // The slot writes to locals of this function, so it is disconnected before they go out of
        // scope.
        disconnect(stop);
        const int checks = m_cirklo.requestsTo("/live/status").size();
        if (platforms == 1) {
            QVERIFY(waitFor([&]() { return alerts.said(QStringLiteral("LiveInfo.live.error.stoped.byRemote")); }));
            QCOMPARE(alertsAtStop, 0);
            QVERIFY(api()->getLiveEndReason().contains(QStringLiteral("cirklo web stream stop")));
        } else {
            QCOMPARE(alertsAtStop, -1);
            QVERIFY(tvc::test::storeSettled());
            QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_channelStatus).toInt(), 0);
        }
        // 100 ms is more than three periods of 30 ms, so a timer still running would show up as a
        // higher count.
        QTest::qWait(100);
        QCOMPARE(m_cirklo.requestsTo("/live/status").size(), checks);
        cirklo->onLiveEnded();
        QVERIFY(!cirklo->warningTimer && !cirklo->limitTimer);
        api()->setActivePlatforms({});
    }

    // The checks stop on a 401; other failures keep them going. Relayed broadcasts are not checked.
    void checkFailures()
    {
        TVCPlatformCirklo *cirklo = seed(true);
        QCOMPARE(*create(cirklo), 0);
        cirklo->isActive = true;
        api()->isToTalvo = true;
        // With the broadcast relayed, starting it leaves the check timer idle. The same platform
        // is then started again with the flag off.
        cirklo->onAlLiveStarted(true);
        QVERIFY(!cirklo->validateTimer->isActive());
        api()->isToTalvo = false;
        m_cirklo.setFailure("GET", "/live/status", CirkloStandIn::Failure::NotJson);
        cirklo->onAlLiveStarted(true);
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/status").size() >= 3; }));
        QVERIFY(cirklo->validateTimer->isActive());
        m_cirklo.setFailure("GET", "/live/status", CirkloStandIn::Failure::ServerError);
        // The earlier checks are already counted, so the wait asks for two more on top of them.
        // One could still be an answer from before the failure was changed.
        const int before = m_cirklo.requestsTo("/live/status").size();
        QVERIFY(waitFor([&]() { return m_cirklo.requestsTo("/live/status").size() >= before + 2; }));
        QVERIFY(cirklo->validateTimer->isActive());
        m_cirklo.setFailure("GET", "/live/status", CirkloStandIn::Failure::Unauthorized);
        QVERIFY(waitFor([cirklo]() { return !cirklo->validateTimer->isActive(); }));
        cirklo->onLiveEnded();
    }

    // The two hours: the warning, then the end alone, or only this channel dropped with others.
    void twoHourLimit_data()
    {
        QTest::addColumn<int>("platforms");
        QTest::newRow("alone") << 1;
        QTest::newRow("with another platform") << 2;
    }
    void twoHourLimit()
    {
        QFETCH(int, platforms);
        TVCPlatformCirklo *cirklo = seed(true);
        TVCPlatformBase other;
        other.isActive = true;
        cirklo->isActive = true;
        api()->setActivePlatforms(platforms == 1 ? QList<TVCPlatformBase *>{cirklo}
                                                 : QList<TVCPlatformBase *>{cirklo, &other});
        // Relaying switches the live checks off, and no live was created here. That leaves the
        // time limit as the only thing that can end the broadcast.
        api()->isToTalvo = true;
        const TVCPlatformCirklo::Intervals saved = TVCPlatformCirklo::intervals;
        TVCPlatformCirklo::intervals.warningMs = 50;
        TVCPlatformCirklo::intervals.limitMs = 400;
        QSignalSpy stop(store(), &TVCChannelDataAPI::toStopBroadcast);
        ModalAnswerer alerts;
        cirklo->onAlLiveStarted(true);
        // The timers took their lengths when the broadcast started, so the shared values can go
        // back at once. Doing it before the first check keeps a failure from passing 50 and 400 ms
        // on to later cases.
        TVCPlatformCirklo::intervals = saved;
        QVERIFY(waitFor([&]() { return alerts.said(QStringLiteral("Broardcast.Time.Limit.Before10")); }));
        QVERIFY(waitFor([cirklo]() { return !cirklo->limitTimer->isActive(); }));
        if (platforms == 1) {
            QCOMPARE(stop.count(), 1);
            QVERIFY(waitFor([&]() { return alerts.said(QStringLiteral("Live.Check.Cirklo.Broardcast.Time.Limit\n")); }));
        } else {
            // With another platform active the broadcast goes on. Only this channel's record drops
            // to status 0.
            QCOMPARE(stop.count(), 0);
            QVERIFY(tvc::test::storeSettled());
            QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_channelStatus).toInt(), 0);
        }
        api()->setActivePlatforms({});
    }

    // One setting shortens every timer of a broadcast: 110 and 120 minutes become 110 and 120 ms.
    void timerSetting()
    {
        TVCPlatformCirklo *cirklo = seed(true);
        cirklo->isActive = true;
        api()->isToTalvo = true;
        // Starts a broadcast, reads both lengths and ends it again. They are read before the end
        // because onLiveEnded() clears the timer pointers.
        const auto lengths = [cirklo]() {
            cirklo->onAlLiveStarted(true);
            const QPair<int, int> got(cirklo->warningTimer->interval(), cirklo->limitTimer->interval());
            cirklo->onLiveEnded();
            return got;
        };
        // Without the setting the lengths are the real ones: 110 × 60000 = 6600000 ms and 120 ×
        // 60000 = 7200000 ms.
        QCOMPARE(lengths(), qMakePair(6600000, 7200000));
        // Zero, a negative number and a word are no usable divisors, so the length stays
        // undivided.
        for (const char *ignored : {"0", "-5", "many"}) {
            tvc::test::setServiceSetting(QStringLiteral("PlatformTimerDivisor"), QLatin1String(ignored));
            QCOMPARE(tvc_platform_timer_ms(5000), 5000);
        }
        tvc::test::setServiceSetting(QStringLiteral("PlatformTimerDivisor"), QStringLiteral("60000"));
        QCOMPARE(lengths(), qMakePair(110, 120));
        // 5000 / 60000 would round down to 0, so a divided length is held at 1 ms or more.
        QCOMPARE(tvc_platform_timer_ms(5000), 1);
        tvc::test::setServiceSetting(QStringLiteral("PlatformTimerDivisor"), QString());
        // Both calls of lengths() sent an end request, although no live was created here:
        // onLiveEnded() sends it in any case. Waiting for them keeps them out of the next case's
        // counts.
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/off").size() == 2; }));
    }

    // The end: the live-end request (twice the token, not abortable), then the chain; the title
    // is emptied. A failed prepare ends a created live, and only a created one.
    void liveEnd()
    {
        TVCPlatformCirklo *cirklo = seed(true);
        cirklo->onAllPrepareLive(false);
        // Gives a wrongly sent request time to arrive before the count is taken.
        QTest::qWait(50);
        QCOMPARE(m_cirklo.requestsTo("/live/off").size(), 0);
        QCOMPARE(*create(cirklo), 0);
        const int liveId = m_cirklo.runningLiveId();
        cirklo->onAllPrepareLive(false);
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/off").size() == 1; }));
        QCOMPARE(m_cirklo.runningLiveId(), 0);
        const RecordedRequest off = m_cirklo.requestsTo("/live/off")[0];
        QCOMPARE(off.method, QByteArray("POST"));
        QCOMPARE(off.queryValue(QStringLiteral("live_id")), QString::number(liveId));
        QCOMPARE(off.queryValues(QStringLiteral("access_token")).size(), 2);

        cirklo->setTitle("Tonight");
        cirklo->onLiveEnded();
        QVERIFY(cirklo->title.empty());
        QVERIFY(!cirklo->liveCreated);
        // A second end request goes out although the failed prepare already ended the live, in
        // line with timerSetting().
        QVERIFY(waitFor([this]() { return m_cirklo.requestsTo("/live/off").size() == 2; }));

        // The parameters are read after the end, so the community key, the name and the live id
        // have to outlast it.
        const QJsonObject params = cirklo->getLiveStartParams();
        QCOMPARE(params.value(QStringLiteral("cirkloKey")).toString(), QStringLiteral("k-one"));
        QCOMPARE(params.value(QStringLiteral("simulcastChannel")).toString(), QStringLiteral("Community One"));
        QCOMPARE(params.value(QStringLiteral("liveId")).toString(), cirklo->liveId);
        QVERIFY(cirklo->getShareUrl().isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated meta-object code has to
// be included here, after the class.
TVC_TEST_MAIN_STUDIO(tst_cirklo_platform)
#include "tst_cirklo_platform.moc"
