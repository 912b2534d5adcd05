// The AfreecaTV platform against the AfreecaTV stand-in: what every request carries, the load
// with its categories read once, the failure alerts, the title's save, the go-live step, the
// share links and chat parameters, and the channel handler's refresh.
#include "AfreecaTVStandIn.h"
#include "AfreecaTVTestChannel.h"
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelPlatformHandlers.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformAfreecaTV.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "channel-data.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "paths.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

using tvc::test::AfreecaTVStandIn;
using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;
using Failure = AfreecaTVStandIn::Failure;

// The data tables store their cells through the meta-type system, so Failure has to be declared to
// it before addColumn<Failure>() and QFETCH can use it. The macro must stand at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(Failure)

namespace {

// Given to the server at its start, then compared with the loaded serverUrl and the platform's
// streamUrl, so the ingest address is followed as text from the page to the platform.
const QString kRtmp = QStringLiteral("rtmp://127.0.0.1:1935/live");

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// The settings file that holds the service addresses. init() rewrites it before each test, which
// undoes an address that a test has changed.
QString servicesIni()
{
    return tvc_get_talvo_subpath(QStringLiteral("services.ini"));
}

// A loopback port that refuses connections.
quint16 closedPort()
{
    // Listening without a port number lets the system choose a free one, and the server's
    // destructor closes it on return. The port is then free but not reserved, so callers use it at
    // once.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// Gives the first field of that name. A missing field yields "<absent>" rather than an empty
// string, so a test can tell "not sent" from "sent empty".
QString formValue(const RecordedRequest &request, const QString &name)
{
    for (const auto &item : request.formItems())
        if (item.first == name)
            return item.second;
    return QStringLiteral("<absent>");
}

} // namespace

// One server, one studio and one channel record serve all the tests. Qt Test runs the slots in the
// order of their declaration, and the platform object keeps its loaded settings and categories
// from one test to the next, so a test that depends on a clean value must set it itself.
class tst_afreecatv_platform : public QObject {
    Q_OBJECT

    AfreecaTVStandIn m_afreeca;
    // Set once in initTestCase(); every lookup in the store and in the coordinator goes by this
    // key.
    QString m_uuid;

    // Hands out the coordinator's own object, not a fresh one, and feeds it the record as the
    // store holds it now. The pointer is used unchecked, so the coordinator must have an AfreecaTV
    // platform to give.
    TVCPlatformAfreecaTV *platform()
    {
        TVCPlatformAfreecaTV *afreeca = api()->getPlatformAfreecaTV();
        afreeca->setInitData(store()->getChannelInfo(m_uuid));
        return afreeca;
    }

    // The dialog's load; its answer, or -1 when none came.
    int load(TVCPlatformAfreecaTV *afreeca)
    {
        // The answer is shared with the callback instead of being a local captured by reference:
        // if the wait runs out and the callback comes later, it still writes to living memory.
        auto answer = std::make_shared<int>(-1);
        // Passed by address, so it must outlive the wait below; it is destroyed when load()
        // returns.
        QObject receiver;
        afreeca->requestDashborad([answer](bool ok) { *answer = ok ? 1 : 0; }, &receiver);
        waitFor([answer]() { return *answer != -1; }, 15000);
        return *answer;
    }

    // Returns false both for a refused save and for no answer within 15 seconds, so a test of a
    // failure also has to look at the alert.
    bool save(TVCPlatformAfreecaTV *afreeca, const QString &title)
    {
        auto answer = std::make_shared<int>(-1);
        afreeca->saveSettings([answer](bool ok) { *answer = ok ? 1 : 0; }, title);
        waitFor([answer]() { return *answer != -1; }, 15000);
        return *answer == 1;
    }

    // The handler's refresh of the seeded record; the records of its one callback.
    QList<QList<QVariantMap>> refresh(int count = 1)
    {
        // The outer list has one entry per callback, the inner one holds the records of that
        // callback.
        auto answers = std::make_shared<QList<QList<QVariantMap>>>();
        // One handler serves all the rounds and stays alive until the waiting is over. A
        // tryToUpdate() that returns false ends the helper early, so the caller's check of the
        // number of answers fails.
        TVCAfreecaTVDataHandler handler;
        for (int i = 0; i < count; ++i)
            if (!handler.tryToUpdate(store()->getChannelInfo(m_uuid),
                                     [answers](const QList<QVariantMap> &records) { answers->append(records); }))
                return *answers;
        // The wait ends as soon as enough callbacks have come. The extra 200 ms after it give a
        // surplus callback time to arrive, so that "exactly one" can be checked and not just "at
        // least one".
        waitFor([answers, count]() { return answers->size() >= count; }, 15000);
        tvc::test::spin(200);
        return *answers;
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Failure>();
        // The order counts: the server is started before it writes its settings, and these are in
        // place before the studio is prepared and the channel is added.
        QVERIFY(m_afreeca.start(kRtmp));
        QVERIFY(m_afreeca.writeServiceSettings(servicesIni()));
        QVERIFY(tvc::test::preparePlatformStudio());
        m_uuid = tvc::test::addAfreecaTVChannel();
        QVERIFY(tvc::test::storeSettled());
    }

    // Qt Test calls this before each test and before each row of a data table. It resets the
    // server, the settings file and the live status, but not what the platform has loaded: a title
    // saved by an earlier test stays in the platform until the next load.
    void init()
    {
        m_afreeca.clearFailures();
        m_afreeca.setSettings(AfreecaTVStandIn::Settings());
        // The requests recorded so far are dropped, so the counts in a test start from zero.
        m_afreeca.server().clear();
        QVERIFY(m_afreeca.writeServiceSettings(servicesIni()));
        api()->liveStatus = TVCPlatformApi::Normal;
    }

    // Type 7 builds the AfreecaTV platform for an afreecaTV record, one per channel.
    void coordinatorBuildsThePlatform()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byChannelName(QStringLiteral("afreecaTV"));
        QVERIFY(kind && kind->type == 7);
        TVCPlatformBase *built = api()->getPlatformById(m_uuid, store()->getChannelInfo(m_uuid), false);
        QVERIFY(qobject_cast<TVCPlatformAfreecaTV *>(built));
        QCOMPARE(built->getServiceType(), 7);
        QVERIFY(!built->isTypeSingleton);
        // The lookup by kind must end at the object that the lookup by uuid gave; a second object
        // would have its own settings and categories.
        QCOMPARE(api()->getPlatformAfreecaTV(), built);
        QCOMPARE(built->getServiceIdText(), QStringLiteral("AFREECATV"));
    }

    // The page with the Korean-first list, the script per UI language, both with the cookie
    // and none of the program's default headers; the second load reads no script.
    void loadReadsPageThenCategoriesOnce()
    {
        TVCPlatformAfreecaTV *afreeca = platform();
        // The list may still be filled by an earlier load, and then only the page would be
        // requested. Emptying it forces the second request that is expected below.
        afreeca->categoryList.clear();
        QCOMPARE(load(afreeca), 1);
        const AfreecaTVSettingsData &data = afreeca->getSettingsData();
        QCOMPARE(data.title, QStringLiteral("Stand-in broadcast"));
        // The page is not the source of these names: they come from the category script, so this
        // value shows that the two replies were joined.
        QCOMPARE(data.categoryPath, QStringLiteral("Talk > Cooking"));
        QCOMPARE(data.streamKey, QString::fromLatin1(AfreecaTVStandIn::kStreamKey));
        QCOMPARE(data.serverUrl, kRtmp);
        const QList<RecordedRequest> requests = m_afreeca.server().requests();
        QCOMPARE(requests.size(), 2);
        // The expectations follow the UI language of the machine. In English the script is
        // category_en_US.js with the current language list; in any other language it is
        // category_ko_KR.js with the fixed list. The page request has the fixed list in both
        // cases.
        const bool english = tvc_is_match_current_language(QLocale::English);
        QCOMPARE(requests.at(0).path, QByteArray(AfreecaTVStandIn::kDashboardPath));
        QCOMPARE(requests.at(0).header("Accept-Language"), QByteArray(TVCAPIAfreecaTV::kFixedAcceptLanguage));
        QCOMPARE(requests.at(1).path, english ? QByteArray("/script/category_en_US.js") : QByteArray("/script/category_ko_KR.js"));
        QCOMPARE(requests.at(1).header("Accept-Language"),
                 english ? tvc_get_current_accept_language().toUtf8() : QByteArray(TVCAPIAfreecaTV::kFixedAcceptLanguage));
        for (const RecordedRequest &request : requests) {
            QCOMPARE(request.header("Cookie"), QByteArray(AfreecaTVStandIn::kCookie));
            QVERIFY(!request.hasHeader("X-Talvo-Version"));
        }
        // Only the second load is counted from here. One request means the page alone, and the
        // path is still found because the list was kept.
        m_afreeca.server().clear();
        QCOMPARE(load(afreeca), 1);
        QCOMPARE(m_afreeca.server().requestCount(), 1);
        QCOMPARE(afreeca->getSettingsData().categoryPath, QStringLiteral("Talk > Cooking"));
    }

    // Each failed load shows one alert; an expired login's OK closes the dialog and hands the
    // channel to the store as expired; the record read before stays.
    void loadFailures_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        // The texts' keys: the test installs no translation.
        const QString expired = QStringLiteral("Live.Check.LiveInfo.Refresh.Expired");
        const QString failed = QStringLiteral("Live.Check.LiveInfo.Refresh.Failed");
        // 401, 515 and the login page count as an expired login; 403 and the maintenance page are
        // plain failures that leave the channel's login alone.
        QTest::newRow("401") << Failure::Unauthorized << expired << true;
        QTest::newRow("515") << Failure::SessionEnded << expired << true;
        QTest::newRow("login redirect page") << Failure::LoginRedirect << expired << true;
        QTest::newRow("403") << Failure::Forbidden << failed << false;
        QTest::newRow("maintenance page") << Failure::Maintenance << failed << false;
        // Failure::None marks the row in which the test moves the address to a closed port instead
        // of making the server fail.
        QTest::newRow("refused") << Failure::None << QStringLiteral("login.check.note.network") << false;
    }
    void loadFailures()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        TVCPlatformAfreecaTV *afreeca = platform();
        // A good load comes first so that there is a record to keep; the title check at the end
        // shows that the failed load did not overwrite it.
        QCOMPARE(load(afreeca), 1);
        // The address is changed only after the good load, and init() writes the proper one back
        // for the next row.
        if (failure == Failure::None)
            tvc::test::setServiceSetting(QStringLiteral("AfreecaTvDashboardUrl"),
                                         QStringLiteral("http://127.0.0.1:%1/dashboard").arg(closedPort()));
        m_afreeca.setFailure("GET", AfreecaTVStandIn::kDashboardPath, failure);
        // The spies and the answerer are created after the good load, so they count the failing
        // one alone. The answerer must be there before that load starts, because the alert opens
        // while load() is still waiting.
        QSignalSpy closing(afreeca, &TVCPlatformAfreecaTV::closeDialogByExpired);
        QSignalSpy expiry(store(), &TVCChannelDataAPI::channelExpired);
        ModalAnswerer alerts;
        QCOMPARE(load(afreeca), 0);
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(text), qPrintable(alerts.texts.join('|')));
        QCOMPARE(closing.count(), expired ? 1 : 0);
        QCOMPARE(expiry.count(), expired ? 1 : 0);
        if (expired)
            QCOMPARE(expiry.first().first().toString(), m_uuid);
        QCOMPARE(afreeca->getSettingsData().title, QStringLiteral("Stand-in broadcast"));
    }

    // An unchanged title sends nothing; a changed one goes in the form with the page's values.
    void saveSendsOnlyAChangedTitle()
    {
        TVCPlatformAfreecaTV *afreeca = platform();
        QCOMPARE(load(afreeca), 1);
        m_afreeca.server().clear();
        // Set by hand, so that the check after the first save shows the flag being reset even when
        // no request is sent.
        afreeca->m_IsChatDisabled = true;
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QVERIFY(save(afreeca, QStringLiteral("Stand-in broadcast")));
        QCOMPARE(m_afreeca.server().requestCount(), 0);
        QVERIFY(!afreeca->m_IsChatDisabled);
        // "&" separates fields and "+" stands for a space in an encoded form. Without escaping,
        // the title would be cut after "Fish " or lose its plus sign, so these characters test the
        // encoding.
        QVERIFY(save(afreeca, QStringLiteral("Fish & chips + more")));
        const QList<RecordedRequest> posts = m_afreeca.requestsTo(AfreecaTVStandIn::kUpdatePath, "POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(formValue(posts.first(), "frmTitle"), QStringLiteral("Fish & chips + more"));
        QCOMPARE(formValue(posts.first(), "frmStreamKey"), QString::fromLatin1(AfreecaTVStandIn::kStreamKey));
        QCOMPARE(formValue(posts.first(), "work"), QStringLiteral("modify"));
        // The page has the access option off here, and an option that is off is left out of the
        // form rather than sent empty.
        QCOMPARE(formValue(posts.first(), "frmAccess"), QStringLiteral("<absent>"));
        QCOMPARE(posts.first().header("Cookie"), QByteArray(AfreecaTVStandIn::kCookie));
        QCOMPARE(m_afreeca.settings().title, QStringLiteral("Fish & chips + more"));
        // The platform takes over the new title after the accepted save, without load() being
        // called again.
        QCOMPARE(afreeca->getSettingsData().title, QStringLiteral("Fish & chips + more"));
    }

    void saveFailures_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        const QString failed = QStringLiteral("LiveInfo.live.error.update.failed");
        const QString expired = QStringLiteral("Live.Check.LiveInfo.Refresh.Expired");
        // This row and 401 end as an expired login, while any other refusal, an unreadable answer
        // and a 500 show the text for a failed update.
        QTest::newRow("(406)") << Failure::LoginRedirect << expired << true;
        QTest::newRow("other refusal") << Failure::Refused << failed << false;
        QTest::newRow("not JSON") << Failure::NotJson << failed << false;
        QTest::newRow("401") << Failure::Unauthorized << expired << true;
        QTest::newRow("500") << Failure::ServerError << failed << false;
    }
    void saveFailures()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        TVCPlatformAfreecaTV *afreeca = platform();
        QCOMPARE(load(afreeca), 1);
        m_afreeca.setFailure("POST", AfreecaTVStandIn::kUpdatePath, failure);
        QSignalSpy expiry(store(), &TVCChannelDataAPI::channelExpired);
        ModalAnswerer alerts;
        // The title has to differ from the loaded one: an unchanged title sends nothing and counts
        // as a success, so the failure would never be met.
        QVERIFY(!save(afreeca, QStringLiteral("A new title")));
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(text), qPrintable(alerts.texts.join('|')));
        QCOMPARE(expiry.count(), expired ? 1 : 0);
        // The title in the platform changes only with an accepted save; after a failure it must
        // still match what the page gave.
        QCOMPARE(afreeca->getSettingsData().title, QStringLiteral("Stand-in broadcast"));
    }

    // A cancelled dialog passes false on, with the page's ingest, key and title in the base.
    void goLiveStepCancelled()
    {
        TVCPlatformAfreecaTV *afreeca = platform();
        QCOMPARE(load(afreeca), 1);
        // The platform is put among the active ones by hand for this step. Both settings are
        // undone right after onPrepareLive(), before the checks, because a failed check leaves the
        // function at once and would carry them into later tests.
        afreeca->isActive = true;
        api()->setActivePlatforms({afreeca});
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QSignalSpy prepared(api(), &TVCPlatformApi::livePrepared);
        tvc::test::LogCapture log;
        ModalAnswerer dialogs;
        // True goes in, so the false found in livePrepared below comes from the cancelled dialog
        // and is not the argument passed through.
        afreeca->onPrepareLive(true);
        api()->setActivePlatforms({});
        afreeca->isActive = false;
        // The signal is waited for, since it need not have been emitted by the time
        // onPrepareLive() returns.
        QVERIFY(waitFor([&]() { return prepared.count() == 1; }));
        QCOMPARE(prepared.first().first().toBool(), false);
        QCOMPARE(QString::fromStdString(afreeca->streamKey), QString::fromLatin1(AfreecaTVStandIn::kStreamKey));
        QCOMPARE(QString::fromStdString(afreeca->streamUrl), kRtmp);
        QCOMPARE(QString::fromStdString(afreeca->title), QStringLiteral("Stand-in broadcast"));
        // The 0 equals QDialog::Rejected. The text is matched as it is logged, with the method
        // name and the message run together.
        QVERIFY(log.contains(QStringLiteral("TVCPlatformAfreecaTV::onPrepareLiveliveinfo closed with:0")));
        QCOMPARE(dialogs.texts.size(), 1);
    }

    // Station link outside a live, the living one during it; the chat and start parameters;
    // an access code makes the chat private.
    void linksAndParameters()
    {
        TVCPlatformAfreecaTV *afreeca = platform();
        QCOMPARE(load(afreeca), 1);
        const QString station = m_afreeca.address() + QStringLiteral("/station/tester01");
        QCOMPARE(afreeca->getShareUrl(), station);
        // No new load is needed: the link is chosen from the live status at the moment of the
        // call.
        api()->liveStatus = TVCPlatformApi::Living;
        QCOMPARE(afreeca->getShareUrl(), m_afreeca.address() + QStringLiteral("/play/tester01"));
        // Checked while the status is still Living: the encoded link must not show the user id in
        // plain text.
        QVERIFY(!afreeca->getShareUrlEnc().contains(QLatin1String("tester01")));
        api()->liveStatus = TVCPlatformApi::Normal;
        const QJsonObject chat = afreeca->getWebChatParams();
        QCOMPARE(chat.value("name").toString(), QStringLiteral("AFREECATV"));
        QCOMPARE(chat.value("userId").toString(), QStringLiteral("tester01"));
        QCOMPARE(chat.value("isPrivate").toBool(), false);
        QCOMPARE(afreeca->getChatWriteParams().value("cookie").toString(), QString::fromLatin1(AfreecaTVStandIn::kCookie));
        const QJsonObject start = afreeca->getLiveStartParams();
        QCOMPARE(start.value("channelId").toString(), QStringLiteral("tester01"));
        QCOMPARE(start.value("simulcastChannel").toString(), QString::fromLatin1(AfreecaTVStandIn::kNickname));
        // Default settings with the access option on. The page must be loaded again before this
        // has an effect, as the platform answers from what it read last.
        AfreecaTVStandIn::Settings withCode;
        withCode.accessOn = true;
        m_afreeca.setSettings(withCode);
        QCOMPARE(load(afreeca), 1);
        // The flag itself stays false while the getter says true, so getIsChatDisabled() also
        // takes the page's access option into account.
        QVERIFY(!afreeca->m_IsChatDisabled);
        QVERIFY(afreeca->getIsChatDisabled());
        // The status is Normal again by now, so the station link and not the living one is what
        // ends up in the store.
        afreeca->onLiveEnded();
        QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_shareUrl).toString(), station);
    }

    // The refresh's statuses: 7 with the nickname's name and the downloaded picture; 4 for an
    // unusable answer, 5 for an expired login, 0 otherwise; always exactly one callback.
    void refreshStatuses_data()
    {
        // A complete refresh makes three requests: channel info, nickname and picture. A count of
        // 1 means that it stopped after the channel info.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        const QByteArray info = AfreecaTVStandIn::kChannelInfoPath;
        // The user id is part of the nickname's path, and a failure is set for a whole path, so it
        // has to be appended here.
        const QByteArray nick = QByteArray(AfreecaTVStandIn::kNickPath) + AfreecaTVStandIn::kUserId;
        // The empty path goes with Failure::None, so this row leaves the server answering
        // normally.
        QTest::newRow("valid") << QByteArray() << Failure::None << 7 << 3;
        QTest::newRow("empty user id, no nickname request") << info << Failure::EmptyUserId << 4 << 1;
        QTest::newRow("not JSON") << info << Failure::NotJson << 4 << 1;
        QTest::newRow("401") << info << Failure::Unauthorized << 5 << 1;
        QTest::newRow("500") << info << Failure::ServerError << 0 << 1;
        // The picture is still requested after a bad nickname answer, which is why both nickname
        // rows expect 3 requests and not 2.
        QTest::newRow("nickname without data") << nick << Failure::NoData << 4 << 3;
        QTest::newRow("nickname 515") << nick << Failure::SessionEnded << 5 << 3;
        // A lost picture does not spoil the refresh: the status stays 7 and only the path of the
        // cached icon is missing.
        QTest::newRow("picture fails") << QByteArray(AfreecaTVStandIn::kProfilePath) << Failure::NotJson << 7 << 3;
    }
    void refreshStatuses()
    {
        QFETCH(QByteArray, path);
        QFETCH(Failure, failure);
        QFETCH(int, status);
        QFETCH(int, requests);
        m_afreeca.setFailure("GET", path, failure);
        const QList<QList<QVariantMap>> answers = refresh();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().size(), 1);
        const QVariantMap record = answers.first().first();
        QCOMPARE(record.value(channel_data::g_channelStatus).toInt(), status);
        // The exact count also rules out a repeated request after a failure.
        QCOMPARE(m_afreeca.server().requestCount(), requests);
        QCOMPARE(record.value(channel_data::g_channelUUID).toString(), m_uuid);
        // The rows with one request got no usable channel info, so the fields built from it are
        // checked only for the others.
        if (requests < 3)
            return;
        QCOMPARE(record.value(channel_data::g_subChannelId).toString(), QStringLiteral("tester01"));
        QCOMPARE(record.value(channel_data::g_shareUrl).toString(), m_afreeca.address() + QStringLiteral("/station/tester01"));
        // The server gives the picture as "//host/path?query". The record must have the scheme of
        // the plain HTTP reply in front and nothing from the question mark on.
        QCOMPARE(record.value(channel_data::g_userProfileImg).toString(),
                 QStringLiteral("http:") + m_afreeca.profileImageAddress().section('?', 0, 0));
        const bool picture = path != AfreecaTVStandIn::kProfilePath;
        QCOMPARE(record.contains(channel_data::g_userIconCachePath), picture);
        if (status == 7)
            QCOMPARE(record.value(channel_data::g_nickName).toString(), QString::fromLatin1(AfreecaTVStandIn::kNickname));
    }

    // A refused connection answers 0; a refresh that a newer one superseded answers 0 too, and
    // each answers once.
    void refreshRefusedAndSuperseded()
    {
        // First the info address points to a port that refuses. It is written back before the
        // second half, because init() does not run in the middle of a test.
        tvc::test::setServiceSetting(QStringLiteral("AfreecaTvChannelInfoUrl"),
                                     QStringLiteral("http://127.0.0.1:%1/info").arg(closedPort()));
        QList<QList<QVariantMap>> answers = refresh();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().first().value(channel_data::g_channelStatus).toInt(), 0);
        QVERIFY(m_afreeca.writeServiceSettings(servicesIni()));
        // Both refreshes start back to back, with no event loop between them, so the second
        // replaces the first while it is under way. The answers come in the order of the calls: 0
        // for the older one, then 7.
        answers = refresh(2);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers.at(0).first().value(channel_data::g_channelStatus).toInt(), 0);
        QCOMPARE(answers.at(1).first().value(channel_data::g_channelStatus).toInt(), 7);
    }

    // Neither the cookie nor the user id reaches a log line.
    void secretsStayOutOfTheLog()
    {
        // The capture starts before the platform is touched, so the lines of the load, the save
        // and the refresh are all in it.
        tvc::test::LogCapture log;
        TVCPlatformAfreecaTV *afreeca = platform();
        QCOMPARE(load(afreeca), 1);
        // A title that differs from the page's makes the save really send its form, and with it
        // whatever is logged about that request.
        QVERIFY(save(afreeca, QStringLiteral("Logged title")));
        QCOMPARE(refresh().size(), 1);
        // Proves that the capture works; with an empty log the loop below would pass without
        // checking a single line.
        QVERIFY(log.contains(QStringLiteral("TVCAPIAfreecaTV::requestUsersNickName start")));
        // The user id only in the flagged lines that hold full addresses.
        for (const tracelog::testing::Record &record : log.records()) {
            const QString message = QString::fromStdString(record.message);
            QVERIFY2(!message.contains(QLatin1String("afreeca-test-ticket")), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1String(AfreecaTVStandIn::kStreamKey)), qPrintable(message));
            QVERIFY2(record.kr || !message.contains(QLatin1String(AfreecaTVStandIn::kUserId)), qPrintable(message));
        }
    }

    // A refresh whose platform goes while AfreecaTV has not answered still answers once, with 0
    // (last: the channel's platform object is gone afterwards).
    void refreshWhosePlatformWent()
    {
        // The server takes the request but holds back the answer, which keeps the refresh open
        // while the platform is removed.
        m_afreeca.setFailure("GET", AfreecaTVStandIn::kChannelInfoPath, Failure::Stall);
        auto answers = std::make_shared<QList<QList<QVariantMap>>>();
        TVCAfreecaTVDataHandler handler;
        QVERIFY(handler.tryToUpdate(store()->getChannelInfo(m_uuid),
                                    [answers](const QList<QVariantMap> &records) { answers->append(records); }));
        // The removal must fall in the middle of the request, so the test goes on only when the
        // server has received it.
        QVERIFY(m_afreeca.server().waitForRequests(1, 10000));
        QVERIFY(api()->findPlatformByUuid(m_uuid));
        api()->onRemoveChannel(m_uuid);
        QVERIFY(!api()->findPlatformByUuid(m_uuid));
        // The wait is 10 seconds longer than the request time-out, so the answer may come from the
        // removal or from the time-out; the test accepts either.
        QVERIFY(waitFor([answers]() { return answers->size() == 1; }, TALVO_NET_REQUEST_TIMEOUT + 10000));
        QCOMPARE(answers->first().first().value(channel_data::g_channelStatus).toInt(), 0);
        // Gives a second callback time to show up before the count is checked again.
        tvc::test::spin(200);
        QCOMPARE(answers->size(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_afreecatv_platform)

#include "tst_afreecatv_platform.moc"
