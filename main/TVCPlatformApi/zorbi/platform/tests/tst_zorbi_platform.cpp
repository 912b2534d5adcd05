// The video-service platform against its stand-in: the channel refresh and its failures, the
// reply handlers (profiles, boards, schedules, start, statistics), the go-live chain (upload,
// start, post, end), the alerts by kind, the chat page's parameters, the lists' generations and
// the scheduled-live notice.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "ZorbiTestSetup.h"
#include "TestWait.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "ChannelPlatformHandlers.h"
#include "TVCChannelDataAPI.h"
#include "TVCDateTime.h"
#include "TVCLiveEndDialog.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformRequests.h"
#include "TVCPlatformZorbi.h"
#include "TVCScheduleComboBox.h"
#include "channel-data.h"
#include "frontkit.h"
#include "paths.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

using tvc::test::ModalAnswerer;
using tvc::test::waitFor;
using tvc::test::ZorbiStandIn;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds one schedule entry as the service would send it. Times go in as seconds and come out as
// milliseconds, with the end one hour after the start: startSeconds 1000 gives onAirStartAt
// 1000000 and willEndAt 4600000. The default author is the member that tester() selects, so an
// entry passes the profile filter unless a test names another author.
QJsonObject schedule(qint64 seq, qint64 startSeconds, bool ended, const QString &author = ZorbiStandIn::kMemberId)
{
    return QJsonObject{{"videoSeq", seq},
                       {"title", QStringLiteral("Schedule %1").arg(seq)},
                       {"onAirStartAt", startSeconds * 1000},
                       {"willEndAt", (startSeconds + 3600) * 1000},
                       {"ended", ended},
                       {"post", QJsonObject{{"channel", QJsonObject{{"channelCode", ZorbiStandIn::kSubChannelId}}},
                                            {"author", QJsonObject{{"memberId", author}, {"nickname", "Tester"}}},
                                            {"board", QJsonObject{{"boardId", 11}, {"title", "Live board"}}}}}};
}

// The video numbers in list order, so that one comparison checks both which schedules were kept
// and how they are ordered.
QStringList seqs(const QList<ZorbiLiveData> &list)
{
    QStringList out;
    for (const ZorbiLiveData &live : list)
        out << live.videoSeq;
    return out;
}

// The memberId has to be the one schedule() writes by default; with any other id the profile
// filter would drop the test's schedules.
ZorbiProfile tester()
{
    ZorbiProfile profile;
    profile.memberId = QString::fromLatin1(ZorbiStandIn::kMemberId);
    profile.nickname = QStringLiteral("Tester");
    return profile;
}

// Board 11 is also the board inside schedule(), and its id shows up in the path of the post
// request, "/post/v1.0/board-11/posts". A changed id has to be changed in all three places.
ZorbiBoard liveBoard(bool pay = false)
{
    ZorbiBoard board;
    board.boardId = 11;
    board.title = QStringLiteral("Live board");
    board.payRequired = pay;
    return board;
}

} // namespace

class tst_zorbi_platform : public QObject {
    Q_OBJECT

    ZorbiStandIn m_zorbi;
    QString m_uuid;
    // A QPointer turns null when the platform object is deleted. The first refresh test waits for
    // just that, and init() looks the object up again before every test.
    QPointer<TVCPlatformZorbi> m_platform;

    // Returns a fresh copy of the channel's record. Changing the copy does not touch the store; a
    // test that wants the change kept hands it to setChannelInfos() and waits for storeSettled().
    QVariantMap stored() const { return store()->getChannelInfo(m_uuid); }

    // A new live by the tester on the live board, selected.
    ZorbiLiveData newLive(const QPixmap &image = QPixmap())
    {
        // The selection on the platform and the returned record name the same profile and board,
        // so a save finds the two in agreement.
        m_platform->selectedProfile = tester();
        m_platform->selectedBoard = liveBoard();
        ZorbiLiveData record;
        record.title = QStringLiteral("My live");
        record.author = tester();
        record.board = liveBoard();
        record.channelCode = QString::fromLatin1(ZorbiStandIn::kSubChannelId);
        record.thumbnailImage = image;
        return record;
    }

    // Runs saveSettings() and waits up to 20 seconds for its callback. An empty result means that
    // no answer came, which is why callers compare with std::optional<bool>(false): a save that
    // failed and a save that never answered stay distinct.
    std::optional<bool> save(const ZorbiLiveData &record)
    {
        // The result lives in a shared pointer that the callback also holds. If the wait runs out
        // and the answer arrives later, it writes to memory that still exists and not to a stack
        // frame that is gone.
        auto result = std::make_shared<std::optional<bool>>();
        m_platform->saveSettings(record, [result](bool ok) { *result = ok; });
        waitFor([result]() { return result->has_value(); }, 20000);
        return *result;
    }

    // Runs one channel refresh through the data handler and returns the records of its first
    // answer. It gives no value in two cases: the handler declined the record, or no answer came
    // within 20 seconds.
    std::optional<QList<QVariantMap>> refresh(const QVariantMap &record)
    {
        // Shared with the callback for the same reason as in save(): an answer after the timeout
        // must still find its target.
        auto answers = std::make_shared<tvc::test::RefreshAnswers>();
        TVCZorbiDataHandler handler;
        if (!handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(answers)))
            return std::nullopt;
        if (!waitFor([answers]() { return answers->count() > 0; }, 20000))
            return std::nullopt;
        return answers->at(0);
    }

private slots:
    void initTestCase()
    {
        // An empty uuid means the set-up failed. The check stops here because every later lookup
        // in the store and in the platform list goes by this uuid.
        m_uuid = tvc::test::prepareZorbiStudio(m_zorbi);
        QVERIFY(!m_uuid.isEmpty());
        m_platform = qobject_cast<TVCPlatformZorbi *>(api()->getPlatformById(m_uuid, stored(), false));
        QVERIFY(m_platform);
        QCOMPARE(m_platform->getServiceType(), 4);
    }

    void init()
    {
        m_zorbi.server().clear();
        m_zorbi.clearScripts();
        m_zorbi.clearRefusals();
        m_zorbi.setPostStatus(201);
        m_zorbi.setVideoStatus(QStringLiteral("ON_AIR"));
        m_zorbi.setPublishUrl(QString(), false);
        // A refresh of a record not updated yet removes the channel's platform object.
        m_platform = qobject_cast<TVCPlatformZorbi *>(api()->getPlatformById(m_uuid, stored(), false));
        QVERIFY(m_platform);
        // Normal is the starting state; the go-live tests switch to PrepareLive and the statistics
        // test to Living on their own. isToTalvo is false so that the platform talks straight to
        // the service, which the request checks rely on.
        api()->liveStatus = TVCPlatformApi::Normal;
        api()->isToTalvo = false;
        m_platform->isActive = true;
        api()->setActivePlatforms({m_platform});
        // Puts the platform back to no chosen schedule, and the lines below empty the lists, since
        // tests fill them by hand and check their exact content.
        m_platform->resetSelection(true, false);
        m_platform->profileList.clear();
        m_platform->scheduleList.clear();
        m_platform->isLiveCreated = false;
    }

    void cleanup()
    {
        QCOMPARE(m_zorbi.refusals(), QStringList());
    }

    // ---- the channel refresh

    // The first refresh asks the region and the country names before the channels; later ones
    // ask only the channels. The record holds the channel; a stored profile gives the lines.
    void refreshAsksRegionCountriesThenChannels()
    {
        // Marking the record as not updated also makes the refresh remove the platform object,
        // which is waited for further down.
        QVariantMap notUpdated = stored();
        notUpdated.insert(channel_data::g_isUpdated, false);
        const auto first = refresh(notUpdated);
        QVERIFY(first.has_value());
        QCOMPARE(m_zorbi.requestLines(),
                 (QStringList{"GET /old/init", "GET /old/delivery/address/countries",
                              "GET /channel/v1.0/broadcastableChannels"}));
        QCOMPARE(first->size(), 1);
        const QVariantMap channel = first->first();
        QCOMPARE(channel.value(channel_data::g_channelStatus).toInt(), 7);
        QCOMPARE(channel.value(channel_data::g_subChannelId).toString(), QString(ZorbiStandIn::kSubChannelId));
        QCOMPARE(channel.value(channel_data::g_nickName).toString(), QStringLiteral("Zorbi Test Channel"));
        QCOMPARE(ZorbiRegionData::instance().gcc, QStringLiteral("US"));
        QCOMPARE(ZorbiRegionData::instance().locale, QStringLiteral("en_US"));
        QCOMPARE(ZorbiRegionData::instance().countries.value("JP"), QStringLiteral("Japan"));

        // The object goes away after the answer, not necessarily before it, hence the wait. From
        // here on m_platform is null, and the rest of the test goes through the store, the handler
        // and api().
        QVERIFY(waitFor([this]() { return !m_platform; }));

        m_zorbi.server().clear();
        QVariantMap updated = stored();
        updated.insert(channel_data::g_isUpdated, true);
        QVERIFY(refresh(updated).has_value());
        QCOMPARE(m_zorbi.requestLines(), QStringList{"GET /channel/v1.0/broadcastableChannels"});
        // The refresh of an updated record leaves a platform registered under the uuid again, in
        // contrast to the one above.
        QVERIFY(api()->findPlatformByUuid(m_uuid));

        TVCZorbiDataHandler handler;
        QList<QVariantMap> records{channel};
        // No profile is stored yet, so the channel name takes the first line and the second stays
        // empty.
        handler.updateChildrenNames(records);
        QCOMPARE(records[0].value(channel_data::g_displayLine1).toString(), QStringLiteral("Zorbi Test Channel"));
        QCOMPARE(records[0].value(channel_data::g_displayLine2).toString(), QString());
        QCOMPARE(records[0].value(channel_data::g_sortString).toString(), QStringLiteral("Zorbi Test Channel"));
        QVariantMap withProfile = stored();
        withProfile.insert(channel_data::g_zorbiProfileData, tester().profileToVariantMap());
        // Only the store gets the profile; the records passed to updateChildrenNames() stay as
        // they were. The changed lines thus prove that the handler reads the profile from the
        // store: the nickname moves to line one and the channel name to line two.
        store()->setChannelInfos(withProfile, false);
        QVERIFY(tvc::test::storeSettled());
        handler.updateChildrenNames(records);
        QCOMPARE(records[0].value(channel_data::g_displayLine1).toString(), QStringLiteral("Tester"));
        QCOMPARE(records[0].value(channel_data::g_displayLine2).toString(), QStringLiteral("Zorbi Test Channel"));
    }

    // A region reply without an entry for its gcc leaves the region data, flagged as asked.
    void regionWithoutMatchingLocale()
    {
        ZorbiRegionData &region = ZorbiRegionData::instance();
        // Keeps whatever the earlier tests left, so the check below is for "unchanged" and not for
        // a fixed country. The reply says JP but lists only KR, so nothing matches and JP must not
        // be taken over.
        const QString gcc = region.gcc;
        region.initRequested = false;
        m_platform->dealInitZorbiGccData(
            "{\"code\":1000,\"result\":{\"gcc\":\"JP\",\"localeLabelList\":[{\"country\":\"KR\",\"language\":\"ko\"}]}}",
            QNetworkReply::NoError);
        // The flag records that an answer came, not that it was usable. Otherwise each refresh
        // would ask again and get the same unusable reply.
        QVERIFY(region.initRequested);
        QCOMPARE(region.gcc, gcc);
    }

    // A failed region request counts as not asked: the next refresh asks again, and once one was
    // answered the refreshes after it ask no more.
    void failedRegionRequestIsAskedAgain()
    {
        ZorbiRegionData &region = ZorbiRegionData::instance();
        // The region data outlives single tests, and an earlier one has already set this flag;
        // without the reset no region request would be sent at all.
        region.initRequested = false;
        QVariantMap updated = stored();
        updated.insert(channel_data::g_isUpdated, true);
        m_zorbi.script("GET", "/old/init", 503, "{\"code\":5000}");
        // The refresh still answers although the region request got a 503; the channel request
        // does not depend on it.
        QVERIFY(refresh(updated).has_value());
        QVERIFY(!region.initRequested);
        QCOMPARE(m_zorbi.requestsTo("/old/init").size(), 1);
        m_zorbi.clearScripts();
        QVERIFY(refresh(updated).has_value());
        QCOMPARE(m_zorbi.requestsTo("/old/init").size(), 2);
        QVERIFY(region.initRequested);
        QVERIFY(refresh(updated).has_value());
        QCOMPARE(m_zorbi.requestsTo("/old/init").size(), 2);
        QCOMPARE(m_zorbi.requestsTo("/channel/v1.0/broadcastableChannels").size(), 3);
    }

    // A refresh asked by the user for all channels sends every video-service platform back to a
    // new live; a single channel's refresh leaves the selection.
    void refreshAllResetsSelections()
    {
        const qint64 now = tvc_now_time_t();
        const ZorbiLiveData chosen = TVCPlatformZorbi::scheduleFromJson(schedule(70, now + 60, false));
        // The schedule is chosen anew in each round. The first round, for a single channel, must
        // leave it selected; the second, for all channels, must drop it.
        for (bool all : {false, true}) {
            m_platform->scheduleList = {chosen};
            m_platform->setLiveData(chosen, true);
            QVERIFY(m_platform->isScheduleSelected);
            bool answered = false;
            QVariantMap record = stored();
            // A record that is not updated would cost the platform object, and the check after the
            // wait still reads m_platform.
            record.insert(channel_data::g_isUpdated, true);
            m_platform->refreshChannel(record, [&answered](const QList<QVariantMap> &) { answered = true; }, all);
            QVERIFY(waitFor([&answered]() { return answered; }));
            QCOMPARE(m_platform->isScheduleSelected, !all);
        }
    }

    void refreshWithoutUuidFailsAtOnce()
    {
        // Has to exist before the refresh, or the message it is to find is already gone.
        tvc::test::LogCapture log;
        QVariantMap record = stored();
        record.remove(channel_data::g_channelUUID);
        const auto result = refresh(record);
        // The missing uuid does not make the handler decline: the caller still gets an answer, one
        // record with channel status 0, and so is not left waiting.
        QVERIFY(result.has_value());
        QCOMPARE(result->first().value(channel_data::g_channelStatus).toInt(), 0);
        QVERIFY(log.messages("PlatformService").join('\n').contains(QStringLiteral("channel's UUID is empty")));
    }

    // Three channels: one icon is cached, the other two are downloaded once each.
    void channelRepliesGiveRecords()
    {
        const QString cachedUrl = m_zorbi.address() + "/img/cached.png";
        tvc_schedule_image_cache().insert(cachedUrl, QStringLiteral("/tmp/cached.png"));
        QJsonArray channels;
        for (int i = 0; i < 3; ++i)
            channels.append(QJsonObject{{"channelCode", QStringLiteral("C%1").arg(i)},
                                        {"channelName", QStringLiteral("Channel %1").arg(i)},
                                        {"channelProfileImage", i == 0 ? cachedUrl : m_zorbi.address() + "/img/thumb-1.png"}});
        QList<QVariantMap> records;
        m_platform->dealChannelInfoSucceed(m_platform, json(channels), stored(), records);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records[0].value(channel_data::g_userIconCachePath).toString(), QStringLiteral("/tmp/cached.png"));
        QCOMPARE(m_zorbi.requestsTo("/img/cached.png").size(), 0);
        tvc_schedule_image_cache().remove(cachedUrl);

        records.clear();
        // A reply that is an object and not a list still gives a record, with status 4, whether it
        // holds an error code or an unrelated field. Clearing the list before each call makes sure
        // the values read come from that reply.
        m_platform->dealChannelInfoSucceed(m_platform, "{\"code\":3001}", stored(), records);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].value(channel_data::g_channelStatus).toInt(), 4);
        records.clear();
        m_platform->dealChannelInfoSucceed(m_platform, "{\"a\":1}", stored(), records);
        QCOMPARE(records[0].value(channel_data::g_channelStatus).toInt(), 4);
    }

    // Each row is one failed channel request with the channel status and error type it must lead
    // to. An errorType of -1 means the row does not check the type, as for the expired session,
    // where status 5 is what counts. The "server" and "no permission" rows differ in HTTP status
    // but both end in type 6, picked by the errorCode in the body.
    void failureKindsGiveStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("channelStatus");
        QTest::addColumn<int>("errorType");
        QTest::newRow("network") << 0 << int(QNetworkReply::ConnectionRefusedError) << QByteArray() << 0 << 2;
        QTest::newRow("expired") << 401 << int(QNetworkReply::AuthenticationRequiredError) << QByteArray("{}") << 5 << -1;
        QTest::newRow("server") << 500 << int(QNetworkReply::InternalServerError)
                                << QByteArray("{\"errorCode\":\"common_500\"}") << 0 << 6;
        QTest::newRow("no permission") << 403 << int(QNetworkReply::ContentAccessDenied)
                                       << QByteArray("{\"errorCode\":\"common_704\"}") << 0 << 6;
        QTest::newRow("other") << 400 << int(QNetworkReply::ProtocolInvalidOperationError) << QByteArray("{}") << 0 << 5;
    }
    void failureKindsGiveStatuses()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(int, channelStatus);
        QFETCH(int, errorType);
        QList<QVariantMap> records;
        // The handler is called directly with the row's status, error and body, so no request is
        // sent and the result is there when the call returns.
        m_platform->dealChannelInfoFailed(status, QNetworkReply::NetworkError(error), body, stored(), records);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].value(channel_data::g_channelStatus).toInt(), channelStatus);
        if (errorType >= 0)
            QCOMPARE(records[0].value(channel_data::g_errorType).toInt(), errorType);
        // Type 6 is the kind that comes with its own text, so the record must hold a non-empty
        // error string. The exact wording is left open.
        if (errorType == 6)
            QVERIFY(!records[0].value(channel_data::g_errorString).toString().isEmpty());
    }

    // ---- reply handlers

    void profilesSortByNicknameThenMemberId()
    {
        // The input is out of order on both keys. Ann (M2) must come first; the two entries named
        // Bea then go by memberId, M1 before M3, although M3 came first in the reply.
        const QJsonArray profiles{QJsonObject{{"memberId", "M3"}, {"nickname", "Bea"}},
                                  QJsonObject{{"memberId", "M2"}, {"nickname", "Ann"}},
                                  QJsonObject{{"memberId", "M1"}, {"nickname", "Bea"}}};
        bool called = false;
        // The flag takes the callback's argument, so the check below fails both when the callback
        // is not called and when it reports false.
        m_platform->dealProfileListSucceed(json(profiles), [&called](bool ok) { called = ok; });
        QVERIFY(called);
        QStringList order;
        for (const ZorbiProfile &profile : m_platform->profileList)
            order << profile.memberId;
        QCOMPARE(order, (QStringList{"M2", "M1", "M3"}));
    }

    void boardsKeepStarGroupsOnly()
    {
        // The handler flattens the groups into one list: a title entry, then the boards of that
        // group. Board types match without regard to case, so "star" and "Star" stay and "FAN"
        // goes. The second group has no star board left, so its title goes too. That leaves three
        // entries: the title, board 1 and board 3, with the line break in the title turned into a
        // space.
        const QJsonArray groups{
            QJsonObject{{"groupTitle", "Two\nlines"},
                        {"boards", QJsonArray{QJsonObject{{"boardId", 1}, {"boardType", "star"}, {"title", "A"}},
                                              QJsonObject{{"boardId", 2}, {"boardType", "FAN"}, {"title", "B"}},
                                              QJsonObject{{"boardId", 3}, {"boardType", "Star"}, {"title", "C"}}}}},
            QJsonObject{{"groupTitle", "None"},
                        {"boards", QJsonArray{QJsonObject{{"boardId", 4}, {"boardType", "FAN"}}}}}};
        m_platform->dealBoardListSucceed(groups);
        QCOMPARE(m_platform->boardList.size(), 3);
        QVERIFY(m_platform->boardList[0].isGroupTitle);
        QCOMPARE(m_platform->boardList[0].title, QStringLiteral("Two lines"));
        QCOMPARE(m_platform->boardList[1].boardId, 1);
        QCOMPARE(m_platform->boardList[2].boardId, 3);
    }

    // The window: not ended and started 601 s ago is out, 599 s ago in, exactly three days
    // ahead in, a second later out; ended is in whatever its time. Other authors are out while
    // a profile is selected.
    void scheduleWindowAndProfileFilter()
    {
        const qint64 now = tvc_now_time_t();
        // scheduleGetSucceed() gets no time from the test, and the clock may move on after now was
        // read. Schedules 3 and 4 therefore keep a few seconds from the three-day limit of 259200
        // s: 259198 s ahead is in, 259206 s ahead is out. The exact limit is checked at the end,
        // where the time is passed in.
        const QJsonArray reply{schedule(1, now - 601, false), schedule(2, now - 599, false),
                               schedule(3, now + 259200 - 2, false), schedule(4, now + 259201 + 5, false),
                               schedule(5, now - 999999, true), schedule(6, now, false, QStringLiteral("OTHER"))};
        m_platform->selectedProfile = tester();
        bool ok = false;
        m_platform->scheduleGetSucceed(reply, true, QString(), [&ok](bool value) { ok = value; });
        QVERIFY(ok);
        QCOMPARE(seqs(m_platform->scheduleList), (QStringList{"2", "3", "5"}));
        // A profile without memberId means no filter, so schedule 6 by the other author now
        // appears. The window still applies, and 1 and 4 stay out. The callback may be null.
        m_platform->selectedProfile = ZorbiProfile();
        m_platform->scheduleGetSucceed(reply, true, QString(), nullptr);
        QCOMPARE(seqs(m_platform->scheduleList), (QStringList{"2", "3", "5", "6"}));
        // With the time given, the limit can be tested to the second: 259201 s ahead is out,
        // 259200 s ahead is still in.
        QVERIFY(!TVCPlatformZorbi::inScheduleWindow(TVCPlatformZorbi::scheduleFromJson(schedule(7, now + 259201, false)), now));
        QVERIFY(TVCPlatformZorbi::inScheduleWindow(TVCPlatformZorbi::scheduleFromJson(schedule(8, now + 259200, false)), now));
    }

    // The chosen schedule stays listed when the service dropped it; a save of it as the preset
    // shows the deleted-broadcast alert and fails.
    void vanishedScheduleFailsTheSave()
    {
        const qint64 now = tvc_now_time_t();
        ZorbiLiveData chosen = TVCPlatformZorbi::scheduleFromJson(schedule(42, now + 60, false));
        m_platform->scheduleList = {chosen};
        m_platform->setLiveData(chosen, true);
        // The list the save gets from the service holds only 43, so the chosen 42 has vanished
        // from the service's view while it is still selected here.
        m_zorbi.script("GET", "/video/v1.0/live/startable", 200, json(QJsonArray{schedule(43, now + 120, false)}));
        m_platform->selectedProfile = tester();
        // Must be alive before the save starts, since it answers the dialogs that would otherwise
        // block the test.
        ModalAnswerer alerts;
        QCOMPARE(save(chosen), std::optional<bool>(false));
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.Broadcast.Error.Delete")));
        QVERIFY(seqs(m_platform->scheduleList).contains(QStringLiteral("42")));
        // The save has to stop before the start request; a POST here would mean that a live was
        // begun for a deleted schedule.
        QVERIFY(m_zorbi.requestsTo("/video/v1.0/live", "POST").isEmpty());
    }

    void startRepliesSetTheStream_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("address and key") << QByteArray("{\"videoSeq\":9,\"publishUrl\":\"rtmp://h/app/k1\"}") << true
                                         << "rtmp://h/app" << "k1";
        QTest::newRow("no slash") << QByteArray("{\"videoSeq\":9,\"publishUrl\":\"onlykey\"}") << true << "" << "onlykey";
        QTest::newRow("empty") << QByteArray("{\"videoSeq\":9,\"publishUrl\":\"\"}") << false << "" << "";
        QTest::newRow("not json") << QByteArray("<html>") << false << "" << "";
    }
    void startRepliesSetTheStream()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        QFETCH(QString, key);
        // For a live that is not new the callback answers before the call returns, so the result
        // is compared without waiting. A new live would go on to the board post first.
        m_platform->liveData.isNewLive = false;
        m_platform->liveData.notEnded = true;
        // Values left by an earlier row would otherwise hide a reply that sets nothing, as in the
        // two failing rows.
        m_platform->streamUrl.clear();
        m_platform->streamKey.clear();
        ModalAnswerer alerts;
        std::optional<bool> result;
        m_platform->dealStartLiveCallback(body, 200, QNetworkReply::NoError, [&result](bool value) { result = value; });
        QCOMPARE(result, std::optional<bool>(ok));
        QCOMPARE(QString::fromStdString(m_platform->streamUrl), url);
        QCOMPARE(QString::fromStdString(m_platform->streamKey), key);
        QCOMPARE(m_platform->isLiveCreated, ok);
        // The alert may come after the callback, so this check waits for it while the ones above
        // do not.
        if (!ok)
            QVERIFY(waitFor([&alerts]() { return alerts.said(QStringLiteral("LiveInfo.live.error.start.other")); }));
    }

    // "ENDED" stops the broadcast once with one alert; the next poll does nothing. 9102 stops
    // whatever the status. Counters go only where the record has them.
    void statisticsStopOnceAndCount()
    {
        // The record is prepared with viewers present and likes taken out. The reply then brings
        // 12 viewers, 3 likes and 4 comments: viewers and comments are written, but the 3 must not
        // bring the missing likes field back.
        api()->liveStatus = TVCPlatformApi::Living;
        QSignalSpy stops(store(), &TVCChannelDataAPI::toStopBroadcast);
        QVariantMap record = stored();
        record.insert(channel_data::g_viewers, QStringLiteral("0"));
        record.remove(channel_data::g_likes);
        store()->setChannelInfos(record, false);
        QVERIFY(tvc::test::storeSettled());
        m_platform->dealStatisticsInfo("{\"status\":\"ON_AIR\",\"playCount\":12,\"likeCount\":3,\"commentCount\":4}",
                                       QNetworkReply::NoError);
        QVERIFY(tvc::test::storeSettled());
        QCOMPARE(stored().value(channel_data::g_viewers).toString(), QStringLiteral("12"));
        QVERIFY(!stored().contains(channel_data::g_likes));
        QCOMPARE(stored().value(channel_data::g_comments).toString(), QStringLiteral("4"));
        // A failed poll must not overwrite the counters; viewers stay at 12 and are not reset.
        m_platform->dealStatisticsInfo(QByteArray(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(tvc::test::storeSettled());
        QCOMPARE(stored().value(channel_data::g_viewers).toString(), QStringLiteral("12"));

        ModalAnswerer alerts;
        // Two polls both report the end, as can happen when a reply is already on its way. Only
        // the first may send toStopBroadcast and show the alert, so both counts stay at one.
        m_platform->dealStatisticsInfo("{\"status\":\"ENDED\"}", QNetworkReply::NoError);
        m_platform->dealStatisticsInfo("{\"status\":\"ENDED\"}", QNetworkReply::NoError);
        QCOMPARE(stops.size(), 1);
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.live.error.stoped.byRemote")));
        QVERIFY(api()->liveEndReason().contains(QStringLiteral("zorbi stop by remote")));
        // Clears the mark of the earlier remote stop so that another one can count. The reply says
        // ON_AIR, so the second stop can only come from the code 9102.
        m_platform->isStoppedByRemote = false;
        m_platform->dealStatisticsInfo("{\"status\":\"ON_AIR\",\"code\":9102}", QNetworkReply::NoError);
        QCOMPARE(stops.size(), 2);
    }

    // ---- the go-live chain

    // A changed thumbnail: one PNG in the temporary folder, uploaded, then deleted; the start
    // and the board post follow; the share URL and the counters are written.
    void newLiveUploadsStartsAndPosts()
    {
        // The go-live tests set PrepareLive themselves because init() leaves the state at Normal.
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QImage picture(64, 36, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const ZorbiLiveData record = newLive(QPixmap::fromImage(picture));
        // Channel pictures downloaded by earlier refreshes stay in the cache folder.
        const QStringList cachedBefore = QDir(ChannelData::getTmpCacheDir()).entryList({"*.png"}, QDir::Files);
        QCOMPARE(save(record), std::optional<bool>(true));
        QCOMPARE(m_zorbi.requestLines(),
                 (QStringList{"POST /old/uploadImg", "POST /video/v1.0/live", "POST /post/v1.0/board-11/posts"}));
        const QList<tvc::test::MultipartPart> parts = m_zorbi.requestsTo("/old/uploadImg").first().multipartParts();
        QCOMPARE(parts.size(), 1);
        QVERIFY(parts.first().filename.endsWith(QLatin1String(".png")));
        // The same file list as before the save means that the PNG written for the upload was
        // deleted again, while pictures that were already there are left alone.
        QCOMPARE(QDir(ChannelData::getTmpCacheDir()).entryList({"*.png"}, QDir::Files), cachedBefore);
        // After the upload the live carries the address the service returned, and that address is
        // what lets the second save below do without another upload.
        QCOMPARE(m_platform->liveData.thumb, m_zorbi.address() + "/img/thumb-1.png");
        QVERIFY(m_platform->isLiveCreated);
        QVERIFY(QString::fromStdString(m_platform->streamUrl).startsWith(QLatin1String("rtmp://127.0.0.1:1935/live")));
        QVERIFY(tvc::test::storeSettled());
        QCOMPARE(stored().value(channel_data::g_shareUrl).toString(),
                 m_zorbi.address() + "/share/" + m_platform->liveData.liveVideoSeq);

        // The same picture again with its URL: nothing is uploaded.
        m_zorbi.server().clear();
        // The copy already has the picture and its service address. isNewLive is set so that the
        // save goes through the new-live path again, and tempNormalData gets the same record, so
        // nothing about the thumbnail differs.
        ZorbiLiveData again = m_platform->liveData;
        again.isNewLive = true;
        m_platform->tempNormalData = again;
        QCOMPARE(save(again), std::optional<bool>(true));
        QCOMPARE(m_zorbi.requestsTo("/old/uploadImg").size(), 0);
    }

    // A rehearsal: no post; the end removes the rehearsal; no poll runs.
    void rehearsalPostsNothing()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        // Set before the save because it decides which address the start goes to. The record has
        // no picture, so no upload precedes it, and the single request shows that the board post
        // is left out too.
        m_platform->isRehearsal = true;
        QCOMPARE(save(newLive()), std::optional<bool>(true));
        QCOMPARE(m_zorbi.requestLines(), QStringList{"POST /video/v1.0/live/rehearsals"});
        m_platform->onAlLiveStarted(true);
        QVERIFY(!m_platform->statisticsTimer->isActive());
        m_platform->requestStopLive(nullptr);
        // The log still holds the start request, so a total of two means that the end has arrived.
        // The line after it checks that this last request is the DELETE; its path goes on after
        // the prefix, hence startsWith().
        QVERIFY(waitFor([this]() { return m_zorbi.requestsTo("/video/v1.0/live/rehearsals/", "DELETE").size() == 1
                                          || m_zorbi.requestLines().size() == 2; }));
        QVERIFY(m_zorbi.requestLines().last().startsWith(QLatin1String("DELETE /video/v1.0/live/rehearsals/")));
    }

    // Any 2xx posts the live; a 400 ends the created live again and shows the start alert.
    void postStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("201") << 201 << true;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("400") << 400 << false;
    }
    void postStatuses()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        m_zorbi.setPostStatus(status);
        ModalAnswerer alerts;
        QCOMPARE(save(newLive()), std::optional<bool>(ok));
        if (ok) {
            QVERIFY(m_zorbi.requestLines().filter(QStringLiteral("_end")).isEmpty());
            return;
        }
        // At this point the live exists on the service although its post failed, so it has to be
        // ended there. That request may follow after the save has answered false, hence the wait.
        QVERIFY(waitFor([this]() { return !m_zorbi.requestLines().filter(QStringLiteral("_end")).isEmpty(); }));
        QVERIFY(alerts.said(QStringLiteral("LiveInfo.live.error.start.other")));
        QVERIFY(!m_platform->isLiveCreated);
    }

    // Straight to the service: the poll runs and the end ends the live and clears the share
    // URLs; through the own live service neither happens.
    void pollAndEndFollowTheRoute()
    {
        api()->isToTalvo = true;
        // Sets the video number by hand in place of a real start. The poll and the end request
        // further down both carry 501 in their paths.
        m_platform->liveData.liveVideoSeq = QStringLiteral("501");
        m_platform->onAlLiveStarted(true);
        QVERIFY(!m_platform->statisticsTimer->isActive());
        m_platform->onLiveEnded();
        QVERIFY(tvc::test::storeSettled());
        // With isToTalvo set, starting and ending send nothing at all to the video service,
        // neither a poll nor an "_end".
        QCOMPARE(m_zorbi.server().requestCount(), 0);

        api()->isToTalvo = false;
        // A short interval lets the first poll come within the wait. It has to be set before
        // onAlLiveStarted(), which starts the timer. The value is static and so shared by all
        // platform objects, which is why it is set to 5000 at the end.
        TVCPlatformZorbi::statisticsIntervalMs = 20;
        m_platform->onAlLiveStarted(true);
        QVERIFY(m_platform->statisticsTimer->isActive());
        QVERIFY(waitFor([this]() { return !m_zorbi.requestsTo("/video/v1.0/video/501").isEmpty(); }));
        m_platform->onLiveEnded();
        QVERIFY(!m_platform->statisticsTimer->isActive());
        QVERIFY(waitFor([this]() { return !m_zorbi.requestsTo("/video/v1.0/live/501/_end").isEmpty(); }));
        QCOMPARE(stored().value(channel_data::g_shareUrl).toString(), QString());
        TVCPlatformZorbi::statisticsIntervalMs = 5000;
    }

    // common_704: the no-permission alert, the profile dropped from the selection and record.
    void noPermissionResetsTheProfile()
    {
        m_platform->setLiveData(newLive(), true);
        QVERIFY(tvc::test::storeSettled());
        // Makes sure the profile really was stored; without this the final check that it is gone
        // would pass even if it had never been there.
        QVERIFY(stored().value(channel_data::g_zorbiProfileData).isValid());
        QSignalSpy invalid(m_platform, &TVCPlatformZorbi::profileIsInvalid);
        ModalAnswerer alerts;
        // The HTTP status is the 401 that counts as an expired session in the channel refresh, but
        // the errorCode common_704 in the body takes precedence and leads to the no-permission
        // alert.
        m_platform->showErrorAlert(TVCAPIZorbi::getErrorKind(401, QNetworkReply::AuthenticationRequiredError,
                                                             "{\"errorCode\":\"common_704\"}", true));
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.channel.no.permission")));
        QCOMPARE(invalid.size(), 1);
        QVERIFY(!m_platform->selectedProfile.isChosen());
        QVERIFY(tvc::test::storeSettled());
        QVERIFY(!stored().value(channel_data::g_zorbiProfileData).isValid());
    }

    void chatParameters()
    {
        m_platform->setLiveData(newLive(), true);
        // The video number goes to the chat page as objectId. The parameters are built anew on
        // each call, so the change of the board below shows up in the next call.
        m_platform->liveData.liveVideoSeq = QStringLiteral("77");
        QJsonObject params = m_platform->getWebChatParams();
        QCOMPARE(params.value("objectId").toString(), QStringLiteral("77"));
        QCOMPARE(params.value("snsCode").toString(), QStringLiteral("KAKAO"));
        QCOMPARE(params.value("Authorization").toString(), QStringLiteral("Bearer ") + ZorbiStandIn::kSession);
        QCOMPARE(params.value("isZorbiFanship").toBool(), true);
        QCOMPARE(params.value("consumerKey").toString(), QStringLiteral("zorbi-chat-consumer"));
        QCOMPARE(params.value("profileId").toString(), QString(ZorbiStandIn::kMemberId));
        m_platform->liveData.board.payRequired = true;
        // isZorbiFanship is the opposite of payRequired: true for the board without payment, false
        // as soon as it is required.
        QCOMPARE(m_platform->getWebChatParams().value("isZorbiFanship").toBool(), false);

        // Kept so that the real token can be put back at the end; the tests after this one send
        // requests with the same channel.
        const QString token = stored().value(channel_data::g_accessToken).toString();
        // Nothing stands before the first semicolon, so there is no session to use, and both
        // snsCode and Authorization must be absent and not present with empty values.
        store()->setValueOfChannel(m_uuid, channel_data::g_accessToken, QStringLiteral(";snsToken=x"));
        // The platform has to take over the record from the store first; otherwise the parameters
        // would still be built from the old token. The same holds after the token is put back.
        m_platform->syncChannelInfo();
        params = m_platform->getWebChatParams();
        QVERIFY(!params.contains("snsCode"));
        QVERIFY(!params.contains("Authorization"));
        store()->setValueOfChannel(m_uuid, channel_data::g_accessToken, token);
        m_platform->syncChannelInfo();
    }

    // The live end hides the views of a membership live, and only of one.
    void liveEndHidesViewsOfMembership()
    {
        // The three counters get different values, so the text alone tells which figure is meant.
        // On the board that requires payment two figures remain and the first reads "1", the
        // comments; the "5" of the viewers is the one that went.
        QVariantMap record = stored();
        record.insert(channel_data::g_viewers, QStringLiteral("5"));
        record.insert(channel_data::g_likes, QStringLiteral("2"));
        record.insert(channel_data::g_comments, QStringLiteral("1"));
        store()->setChannelInfos(record, false);
        QVERIFY(tvc::test::storeSettled());
        m_platform->liveData.board = liveBoard(false);
        QCOMPARE(TVCLiveEndItem(m_uuid).shownFigures().size(), 3);
        m_platform->liveData.board = liveBoard(true);
        // A new item is built after each change of the board, so its figures reflect the board set
        // just before.
        const auto figures = TVCLiveEndItem(m_uuid).shownFigures();
        QCOMPARE(figures.size(), 2);
        QCOMPARE(figures[0].second, QStringLiteral("1"));
    }

    // ---- lists and the notice

    // Of two quick profile requests only the second's reply fills the list and calls back.
    void onlyTheLatestListCounts()
    {
        int first = 0;
        int second = 0;
        m_platform->requestProfileList([&first](bool) { ++first; }, m_platform);
        m_platform->requestProfileList([&second](bool) { ++second; }, m_platform);
        QVERIFY(waitFor([&second]() { return second == 1; }));
        QVERIFY(waitFor([this]() { return m_zorbi.server().requestCount() == 2; }));
        QTest::qWait(50);
        QCOMPARE(first, 0);
        // One entry shows that the list was filled once, and not once per reply.
        QCOMPARE(m_platform->profileList.size(), 1);
    }

    // The refresh on show: a failed request says "common.message.error" and answers (false,
    // false); a reply that is no list answers (true, true).
    void updateListFailures_data()
    {
        // ok and missing are the two values the callback must give. A reply with status 200 that
        // is no list still counts as an answered request, so ok is true, but the schedule is
        // reported as missing; each case has its own alert.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("alert");
        QTest::newRow("server error") << 500 << QByteArray("{}") << false << false << "common.message.error";
        QTest::newRow("not a list") << 200 << QByteArray("{}") << true << true << "Live.Check.LiveInfo.Refresh.Failed";
    }
    void updateListFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(bool, missing);
        QFETCH(QString, alert);
        m_zorbi.script("GET", "/video/v1.0/live/startable", status, body);
        ModalAnswerer alerts;
        std::optional<QPair<bool, bool>> result;
        m_platform->requestUpdateScheduleList([&result](bool a, bool b) { result = qMakePair(a, b); }, m_platform);
        QVERIFY(waitFor([&result]() { return result.has_value(); }));
        QCOMPARE(result->first, ok);
        QCOMPARE(result->second, missing);
        QVERIFY(alerts.said(alert));
    }

    // Of two schedules within ten minutes the earlier is noticed, once per channel.
    void noticeOncePerChannel()
    {
        const qint64 now = tvc_now_time_t();
        // The earliest schedule, 60, stands second in the list, so a notice for it proves that the
        // choice goes by start time and not by position.
        m_platform->scheduleList = {TVCPlatformZorbi::scheduleFromJson(schedule(61, now + 400, false)),
                                    TVCPlatformZorbi::scheduleFromJson(schedule(60, now + 200, false)),
                                    TVCPlatformZorbi::scheduleFromJson(schedule(62, now + 600, false))};
        // The notices already given are kept in the shared region data; an entry left for this
        // channel would suppress the one expected here.
        ZorbiRegionData::instance().notices.remove(m_uuid);
        ModalAnswerer alerts;
        m_platform->checkScheLiveNotice(m_uuid);
        QCOMPARE(alerts.names, QStringList{"TVCScheLiveNotice"});
        QVERIFY(alerts.said(QStringLiteral("Schedule 60")));
        // The same schedules are still due, but the channel has had its notice, so the count of
        // dialogs stays at one.
        m_platform->checkScheLiveNotice(m_uuid);
        QCOMPARE(alerts.names.size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// the class definition. Without that include the meta-object that Qt Test uses to find the slots
// would be missing at link time.
TVC_TEST_MAIN_STUDIO(tst_zorbi_platform)
#include "tst_zorbi_platform.moc"
