// The YouTube platform against the YouTube stand-in: the error kinds and their alerts, the save
// sequences of a new and of a scheduled broadcast with a failure at each step, the schedule
// lists, categories and thumbnails, and the values it gives the rest of the studio.
#include "LogCapture.h"
#include "ModalAnswerer.h"
#include "PlatformTestSetup.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "UrlCatcher.h"
#include "YoutubeStandIn.h"
#include "YoutubeTestChannel.h"

#include "TVCApp.h"
#include "TwitchDataHandler.h"
#include "TVCPlatformKinds.h"
#include "TVCStudioAPI.h"
#include "paths.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QtTest>

using tvc::test::ModalAnswerer;
using tvc::test::RecordedRequest;
using tvc::test::waitFor;
using tvc::test::YoutubeStandIn;
using Failure = YoutubeStandIn::Failure;

// Failure travels through QVariant when a data column or QFETCH carries it, so Qt's meta-type
// system has to know it. The macro must stand outside any namespace and before the first
// addColumn<Failure>.
Q_DECLARE_METATYPE(Failure)

namespace {

// The store runs on a thread other than the test's: channelRefreshForgetsTheSelection calls into
// it with blocking queued calls, which would deadlock if both shared one thread.
TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Tests write liveStatus on this object directly, and it decides whether a save sends requests and
// how some errors are classified. It outlives each test, which is why init and cleanup both put it
// back to Normal.
TVCPlatformApi *api()
{
    return TVCPlatformApi::instance();
}

// Builds an error body with the message directly under "error" and the reason inside the first
// entry of "errors". For example, (400, "invalidValue", "bad value") gives
// {"error":{"code":400,"errors":[{"reason":"invalidValue"}],"message":"bad value"}}. Keeping the
// two texts apart lets a classify row prove which of them decides the kind.
QByteArray youtubeError(int code, const QString &reason, const QString &message)
{
    return QJsonDocument(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message},
                                                           {"errors", QJsonArray{QJsonObject{{"reason", reason}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// Makes a one-colour picture in memory, so no image file is needed. Copies of the pixmap share its
// cacheKey, and newBroadcastWhilePreparing uses that to recognise the very same picture in the
// cache.
QPixmap picture(Qt::GlobalColor colour)
{
    QImage image(160, 90, QImage::Format_RGB32);
    // A QImage built from a size alone has undefined pixels until it is filled.
    image.fill(colour);
    return QPixmap::fromImage(image);
}

} // namespace

class tst_youtube_platform : public QObject {
    Q_OBJECT

    YoutubeStandIn m_youtube;
    // Empty until initTestCase hands it to the studio setup; from then on it is the key under
    // which the tests read and change the channel's record in the store.
    QString m_uuid;
    // Not owned here: no test deletes it, and init looks it up again from the channel's id before
    // each test.
    TVCPlatformYoutube *m_platform = nullptr;
    // Passed along with the callbacks as their receiver. As a member it stays alive across the
    // waits of all the tests.
    QObject m_receiver;

    // Counts the answers instead of noting one, so a callback that comes twice shows as 2. A
    // result of false can mean a refusal or no answer at all; calls tells the two apart, so most
    // tests compare it with 1 first.
    struct Saved {
        int calls = 0;
        bool result = false;
    };

    // Runs the save and waits for its answer, then a little longer for a second one.
    Saved save(const TVCYoutubeBroadcastData &data, bool isNeedUpdate)
    {
        Saved saved;
        // The callback writes into a local of this function, so the waits below have to stay ahead
        // of the return.
        m_platform->saveSettings(
            [&saved](bool ok) {
                ++saved.calls;
                saved.result = ok;
            },
            isNeedUpdate, data, &m_receiver);
        // The outcome of the wait isn't checked here. After 20 seconds without an answer calls is
        // still 0, and the caller's comparison with 1 reports it.
        waitFor([&saved]() { return saved.calls > 0; }, 20000);
        tvc::test::spin(200);
        return saved;
    }

    // The record the dialog saves for a new broadcast.
    TVCYoutubeBroadcastData newBroadcast() const
    {
        // Starts from a copy of the platform's template, so fields not set below keep the
        // channel's values and changes to the record don't touch the template.
        TVCYoutubeBroadcastData data = m_platform->newLiveTemplate;
        data.title = QStringLiteral("A new show");
        data.description = QStringLiteral("Made here");
        data.categoryId = QStringLiteral("22");
        // The record uses the capitalised form; the request carries it in lower case, as
        // newBroadcastWhilePreparing checks with "unlisted".
        data.privacyStatus = QStringLiteral("Unlisted");
        // Marks the kids question as answered while madeForKids itself keeps the template's value.
        data.isKidsSet = true;
        data.latency = 1;
        return data;
    }

    // Lists the stand-in's upcoming broadcasts into the platform; the entry of that id.
    TVCYoutubeBroadcastData listed(const QString &id)
    {
        bool done = false;
        // The callback's result is ignored: callers see from the returned record whether the
        // broadcast was listed.
        m_platform->requestScheduleList([&done](bool) { done = true; }, &m_receiver, false);
        waitFor([&done]() { return done; });
        for (const TVCYoutubeBroadcastData &entry : m_platform->getScheduleDatas())
            if (entry.id == id)
                return entry;
        // An empty record means that the id isn't in the list. Callers that depend on the entry
        // check that its id isn't empty.
        return {};
    }

private slots:
    void initTestCase()
    {
        m_platform = tvc::test::setUpYoutubeStudio(m_youtube, m_uuid);
        // When initTestCase fails, Qt Test skips the test functions, so none of them runs with a
        // null platform.
        QVERIFY(m_platform);
        // Shortens the pause before the latency update to keep the run quick. It has to stay above
        // the 250 ms that scheduledBroadcast measures between the two requests; 300 leaves 50 ms
        // for timing noise.
        m_platform->latencyUpdateDelayMs = 300;
    }

    // Qt Test calls this before each data row, not just once per function. Clearing the request
    // log here lets a test count requests from zero without doing so itself.
    void init()
    {
        m_youtube.clearFailures();
        m_youtube.server().clear();
        api()->liveStatus = TVCPlatformApi::Normal;
        m_platform = tvc::test::youtubeFor(m_uuid);
    }

    // Runs even when a check has failed and left the test early, so a status such as PrepareLive
    // or Living doesn't leak into the next test.
    void cleanup()
    {
        api()->liveStatus = TVCPlatformApi::Normal;
        // alertTexts puts the address of a local platform into this list, and that object is gone
        // once the function returns. The list has to be emptied before it is used again.
        api()->setActivePlatforms({});
    }

    // The coordinator builds one YouTube object for every YouTube record, keeps it when the
    // channel goes, and the dialog's kind is registered.
    void coordinatorBuildsTheSingleton()
    {
        const TVCPlatformKind *kind = TVCPlatformKinds::byChannelName(QStringLiteral("YouTube"));
        // The null check comes first, so an unregistered kind fails the test instead of crashing
        // it.
        QVERIFY(kind && kind->type == 2 && kind->showLiveInfo);
        QVERIFY(m_platform->isTypeSingleton);
        QCOMPARE(api()->getPlatformYoutube(false), m_platform);
        QVariantMap other = store()->getChannelInfo(m_uuid);
        // The second record differs from the real one in its id alone, so getting the same object
        // back proves that the id doesn't select a YouTube platform of its own.
        other.insert(channel_data::g_channelUUID, QStringLiteral("{another-youtube}"));
        QCOMPARE(api()->getPlatformById(QStringLiteral("{another-youtube}"), other, false), m_platform);
        // Asks with the real id once more, so the last request before the checks below isn't the
        // one for the made-up channel.
        api()->getPlatformById(m_uuid, store()->getChannelInfo(m_uuid), false);
        QCOMPARE(m_platform->getServiceType(), 2);
        // The new broadcast's template from the channel.
        // Without the program's texts the title is its key.
        QCOMPARE(m_platform->getSelectData().title, QStringLiteral("LiveInfo.live.title.suffix"));
        QCOMPARE(m_platform->getSelectData().categoryId, QStringLiteral("22"));
        QCOMPARE(m_platform->getSelectData().privacyStatus, QStringLiteral("Public"));
        // True marks a new broadcast; a scheduled one has false here, as scheduledBroadcast
        // checks.
        QVERIFY(m_platform->getSelectData().isNormalLive);
    }

    // The type column picks the result when nothing more specific matches: the same "invalidValue"
    // body gives 2 for type 0, 16 for type 1 and 17 for type 2. A specific reason or message is
    // looked at before that.
    void classify_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<int>("kind");
        // Qt Test compares the type of each value with that of its column, and an enumerator isn't
        // an int to it. Hence these int constants and the int(...) casts in the rows.
        const int denied = QNetworkReply::ContentAccessDenied;
        const int protocol = QNetworkReply::ProtocolInvalidOperationError;
        const QByteArray grant = "{\"error\":\"invalid_grant\",\"error_description\":\"expired\"}";
        // The marker has mixed case and sits inside a longer text, so the row below passes only
        // with a search that ignores case and doesn't ask for the whole string to match.
        const QByteArray grantCase = "{\"error\":\"Token is INVALID_Grant now\"}";
        const QByteArray latency = youtubeError(400, "invalidLatencyPreferenceOptions", "no");
        const QByteArray bad = youtubeError(400, "invalidValue", "bad value");
        QTest::newRow("no error") << 200 << 0 << QByteArray() << 0 << false << 0;
        // A 401 by itself would give 3. The refused connection gives 1, so the network error has
        // to be judged before the HTTP status.
        QTest::newRow("refused, whatever the status") << 401 << int(QNetworkReply::ConnectionRefusedError) << QByteArray() << 1 << false << 1;
        QTest::newRow("time-out") << 0 << int(QNetworkReply::OperationCanceledError) << QByteArray() << 0 << false << 1;
        QTest::newRow("error 99") << 0 << 99 << QByteArray() << 2 << false << 1;
        QTest::newRow("401 read") << 401 << int(QNetworkReply::AuthenticationRequiredError) << QByteArray() << 0 << false << 3;
        // Type 1 would turn an unspecific failure into 16; a 401 is settled before the type is
        // considered.
        QTest::newRow("401 create stays 3") << 401 << int(QNetworkReply::AuthenticationRequiredError) << QByteArray() << 1 << false << 3;
        QTest::newRow("400 invalid_grant") << 400 << protocol << grant << 0 << false << 3;
        QTest::newRow("400 invalid_grant, other case") << 400 << protocol << grantCase << 2 << false << 3;
        // This body gives 8 only while a live is being prepared. Otherwise it gives 17, even for
        // type 1, where another 400 such as "invalidValue" gives 16.
        QTest::newRow("400 latency, preparing") << 400 << protocol << latency << 2 << true << 8;
        QTest::newRow("400 latency, not preparing") << 400 << protocol << latency << 2 << false << 17;
        QTest::newRow("400 latency, not preparing, create") << 400 << protocol << latency << 1 << false << 17;
        QTest::newRow("400 other read") << 400 << protocol << bad << 0 << false << 2;
        QTest::newRow("400 other create") << 400 << protocol << bad << 1 << false << 16;
        // No reason or message can be read from such a body, so the type alone decides.
        QTest::newRow("400 not JSON update") << 400 << protocol << QByteArray("<html>") << 2 << false << 17;
        QTest::newRow("403 not enabled") << 403 << denied << youtubeError(403, "liveStreamingNotEnabled", "x") << 1 << false << 5;
        // The reason "x" means nothing to the classifier, so the message alone has to lead to 6.
        // The row after it does the reverse and leaves the match to the reason.
        QTest::newRow("403 redundant") << 403 << denied << youtubeError(403, "x", "Redundant transition") << 0 << false << 6;
        QTest::newRow("403 invalid transition") << 403 << denied << youtubeError(403, "invalidTransition", "x") << 0 << false << 7;
        QTest::newRow("403 broadcast not found") << 403 << denied << youtubeError(403, "x", "Live broadcast not found") << 0 << false << 9;
        // The reason "forbidden" alone would end at the type's own result, 17 here. The message
        // has to be recognised first to give 9.
        QTest::newRow("403 video not found") << 403 << denied
                                             << youtubeError(403, "forbidden",
                                                             "The video that you are trying to update cannot be found. Check the "
                                                             "value of the <code>id</code> field in the request body to ensure "
                                                             "that it is correct.")
                                             << 2 << false << 9;
        QTest::newRow("403 blocked") << 403 << denied << youtubeError(403, "livePermissionBlocked", "x") << 1 << false << 18;
        QTest::newRow("403 kids") << 403 << denied << youtubeError(403, "madeForKidsModificationNotAllowed", "x") << 2 << false << 21;
        // This row and the two after it send the same body with types 0, 1 and 2 and get 2, 16 and
        // 17: "forbidden" with an unknown message says nothing specific.
        QTest::newRow("403 forbidden read") << 403 << denied << youtubeError(403, "forbidden", "unrelated") << 0 << false << 2;
        QTest::newRow("403 forbidden bind") << 403 << denied << youtubeError(403, "forbidden", "unrelated") << 1 << false << 16;
        QTest::newRow("403 forbidden video update") << 403 << denied << youtubeError(403, "forbidden", "unrelated") << 2 << false << 17;
        QTest::newRow("403 not JSON") << 403 << denied << QByteArray("denied") << 0 << false << 2;
        QTest::newRow("404 read") << 404 << int(QNetworkReply::ContentNotFoundError) << QByteArray() << 0 << false << 2;
        QTest::newRow("500 create") << 500 << int(QNetworkReply::InternalServerError) << QByteArray() << 1 << false << 16;
    }
    void classify()
    {
        QFETCH(int, status);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(int, type);
        QFETCH(bool, preparing);
        QFETCH(int, kind);
        // classifyApiError doesn't take the live status as an argument but reads it from the
        // coordinator, so it must be set before the call.
        api()->liveStatus = preparing ? TVCPlatformApi::PrepareLive : TVCPlatformApi::Normal;
        QCOMPARE(classifyApiError(status, error, body, type), kind);
    }

    // Each kind's text; the channel's name where the text takes it; the single or multi-channel
    // text by the count of active platforms.
    void alertTexts_data()
    {
        // The expected texts are translation keys, because the test runs without the program's
        // translations and a key then stands for itself.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << 1 << "login.check.note.network";
        QTest::newRow("5") << 5 << 1 << "Live.Check.LiveInfo.Youtube_No_Channel_Alert";
        QTest::newRow("6") << 6 << 1 << "broadcast.no.longer.valid";
        QTest::newRow("9") << 9 << 1 << "Live.Check.LiveInfo.Broadcast.Error.Delete";
        QTest::newRow("12") << 12 << 1 << "LiveInfo.live.error.remote.have.lived";
        QTest::newRow("15") << 15 << 1 << "LiveInfo.live.error.set_photo_error";
        // The same kind appears with one and with two active platforms, so the count alone
        // accounts for the different text.
        QTest::newRow("16 single") << 16 << 1 << "Live.Check.LiveInfo.Create.Failed.SingleChannel";
        QTest::newRow("16 multi") << 16 << 2 << "Live.Check.LiveInfo.Create.Failed.MultiChannel";
        QTest::newRow("17") << 17 << 1 << "Live.Check.LiveInfo.Update.Error.Failed";
        QTest::newRow("18 multi") << 18 << 2 << "Live.Check.LiveInfo.User.blocked.MultiChannel";
        QTest::newRow("21") << 21 << 1 << "LiveInfo.latency.will.call.api.failed";
        QTest::newRow("25") << 25 << 1 << "LiveInfo.live.broadcast.type.not.support";
        // 0 and 24 both end at the general refresh text.
        QTest::newRow("0") << 0 << 1 << "Live.Check.LiveInfo.Refresh.Failed";
        QTest::newRow("24") << 24 << 1 << "Live.Check.LiveInfo.Refresh.Failed";
    }
    void alertTexts()
    {
        QFETCH(int, kind);
        QFETCH(int, active);
        QFETCH(QString, text);
        // Built directly and not through the coordinator, which would hand back the one shared
        // object. It serves to raise the count of active platforms to two.
        TVCPlatformYoutube other;
        QList<TVCPlatformBase *> platforms{m_platform};
        if (active == 2)
            platforms << &other;
        // Both the flag on each platform and the coordinator's list are set, so the two agree on
        // the count.
        for (TVCPlatformBase *platform : platforms)
            platform->isActive = true;
        api()->setActivePlatforms(platforms);
        // Cleared first, so that finding it true afterwards proves this call set it.
        m_platform->alertShown = false;
        // Has to exist before the alert is raised: the alert is modal, and the call below would
        // otherwise wait for a user to answer it.
        ModalAnswerer alerts;
        m_platform->showApiErrorAlert(kind);
        // m_platform lives on after this test, so its flag is taken back; the other platform goes
        // with the function. This comes before the checks because a failing one returns at once.
        m_platform->isActive = false;
        QVERIFY(m_platform->alertShown);
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(text), qPrintable(alerts.texts.join('|')));
    }

    // 22: Open goes to the broadcast's studio page, Close nowhere.
    void latencyAlertOpensTheStudio_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("opened");
        QTest::newRow("Open") << int(QDialogButtonBox::Open) << 1;
        QTest::newRow("Close") << int(QDialogButtonBox::Close) << 0;
    }
    void latencyAlertOpensTheStudio()
    {
        QFETCH(int, answer);
        QFETCH(int, opened);
        // The page's address is built from workData and not from the selection, so the id is put
        // there: "bc-latency" must appear between /video/ and /livestreaming.
        m_platform->workData.id = QStringLiteral("bc-latency");
        // In place before the alert, so an address opened by the answer lands in its list and can
        // be counted.
        tvc::test::UrlCatcher urls;
        ModalAnswerer alerts;
        alerts.answer = QDialogButtonBox::StandardButton(answer);
        m_platform->showApiErrorAlert(22);
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.latency.change.failed")));
        QCOMPARE(urls.urls.size(), opened);
        // Without an opened address the list is empty, and first() must not be called on an empty
        // list.
        if (opened)
            QCOMPARE(urls.urls.first(), QUrl("https://studio.youtube.example/video/bc-latency/livestreaming"));
    }

    // 3: the loading cover, the alert, the dialog's close, and the channel expires only after OK.
    void expiredAlert_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("closed") << false;
    }
    void expiredAlert()
    {
        QFETCH(bool, ok);
        // One list collects all three signals, since the test is about their order relative to
        // each other and not just about their arrival.
        QStringList order;
        connect(m_platform, &TVCPlatformYoutube::toShowLoading, this, [&order](bool on) { order << QStringLiteral("loading %1").arg(on); });
        connect(m_platform, &TVCPlatformYoutube::closeDialogByExpired, this, [&order]() { order << "close"; });
        // The connection is kept in a variable because it has to be cut on its own below: its
        // sender is the store, which the disconnect for m_platform doesn't cover.
        const auto expired = connect(store(), &TVCChannelDataAPI::channelExpired, this,
                                     [&order](const QString &, bool toAsk) { order << QStringLiteral("expired %1").arg(toAsk); });
        ModalAnswerer alerts;
        alerts.closeOnly = !ok;
        m_platform->showApiErrorAlert(3);
        // The lambdas hold a reference to the local list, so both senders are disconnected before
        // the function can return, and ahead of the checks, which may return early.
        disconnect(expired);
        disconnect(m_platform, nullptr, this, nullptr);
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.Refresh.Expired")));
        // A bool passed to arg() is written as 1 or 0, so "expired 0" means the signal came with
        // toAsk false. The loading cover goes last in both cases, after the channel has expired or
        // the alert was just closed.
        const QStringList expected = ok ? QStringList{"loading 1", "close", "expired 0", "loading 0"}
                                        : QStringList{"loading 1", "close", "loading 0"};
        QCOMPARE(order, expected);
    }

    // Outside a go-live a new broadcast is only kept: no request, true at once.
    void newBroadcastOutsideTheLive()
    {
        const TVCYoutubeBroadcastData data = newBroadcast();
        // Asks for an update, so the absence of requests below is owed to the live status and not
        // to this argument.
        const Saved saved = save(data, true);
        QCOMPARE(saved.calls, 1);
        QVERIFY(saved.result);
        QCOMPARE(m_youtube.server().requestCount(), 0);
        QCOMPARE(m_platform->getSelectData().title, data.title);
        // The template takes over the saved values along with the selection. The latency and
        // privacy checked next are also written to the channel's record in the store.
        QCOMPARE(m_platform->getNewLiveTemplate().title, data.title);
        QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_youtube_latency).toInt(), 1);
        QCOMPARE(store()->getChannelInfo(m_uuid).value(channel_data::g_displayLine2).toString(), QStringLiteral("Unlisted"));
    }

    // While preparing: broadcast, stream, bind, video, thumbnail, in that order; the selection
    // then carries the stream's key and address.
    void newBroadcastWhilePreparing()
    {
        // This status is what makes the save talk to YouTube; with Normal the same call sends
        // nothing.
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        TVCYoutubeBroadcastData data = newBroadcast();
        // The picture gives the sequence its last step, the thumbnail upload. It also has to be
        // found again in the cache at the end.
        data.thumbnail = picture(Qt::darkMagenta);
        const Saved saved = save(data, true);
        QCOMPARE(saved.calls, 1);
        QVERIFY(saved.result);
        // Then YouTube's copy of the uploaded picture is fetched for the cache.
        const QStringList lines = m_youtube.requestLines();
        // Compares just the first five, since the fetch of the uploaded picture may or may not
        // have arrived when the lines were copied. The check after it allows that one extra
        // request and nothing else.
        QCOMPARE(lines.mid(0, 5),
                 (QStringList{"POST /liveBroadcasts", "POST /liveStreams", "POST /liveBroadcasts/bind", "PUT /videos",
                              "POST /upload/youtube/v3/thumbnails/set"}));
        QVERIFY(lines.size() == 5 || (lines.size() == 6 && lines.last().startsWith("GET /thumbs/")));
        const TVCYoutubeBroadcastData &selected = m_platform->getSelectData();
        QVERIFY(selected.id.startsWith("bc-"));
        const QJsonObject broadcast = m_youtube.broadcast(selected.id);
        QCOMPARE(broadcast["contentDetails"].toObject()["boundStreamId"].toString(), selected.boundStreamId);
        QCOMPARE(broadcast["status"].toObject()["privacyStatus"].toString(), QStringLiteral("unlisted"));
        QCOMPARE(broadcast["contentDetails"].toObject()["latencyPreference"].toString(), QStringLiteral("normal"));
        QCOMPARE(selected.streamName, QStringLiteral("yt-key-") + selected.boundStreamId);
        QCOMPARE(selected.ingestionAddress, QStringLiteral("rtmp://127.0.0.1:1935/live"));
        QCOMPARE(m_platform->streamKey, selected.streamName.toStdString());
        QCOMPARE(m_platform->streamUrl, selected.ingestionAddress.toStdString());
        const QJsonObject video = m_youtube.video(selected.id);
        QCOMPARE(video["snippet"].toObject()["description"].toString(), data.description);
        QCOMPARE(video["snippet"].toObject()["categoryId"].toString(), QStringLiteral("22"));
        // A new broadcast's video is sent as embeddable. For a scheduled one scheduledBroadcast
        // finds false, because there YouTube's value is kept.
        QCOMPARE(video["status"].toObject()["embeddable"].toBool(), true);
        QVERIFY(!m_youtube.uploadedThumbnail(selected.id).isEmpty());
        // An equal cacheKey means the cache holds the picture the user chose, not the copy
        // downloaded from the server.
        QCOMPARE(m_platform->thumbnailCache.value(selected.id).first.cacheKey(), data.thumbnail.cacheKey());
    }

    // A failure at any step: one false answer, its alert, and the selection as it was.
    void failureAtEachStep_data()
    {
        // The first column chooses between the new and the scheduled save. Method and path
        // together name the step: POST on liveBroadcasts is the insert, while PUT on the same path
        // is the latency update.
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("alert");
        const QString create = QStringLiteral("Live.Check.LiveInfo.Create.Failed.SingleChannel");
        const QString update = QStringLiteral("Live.Check.LiveInfo.Update.Error.Failed");
        QTest::newRow("broadcast insert 500") << false << QByteArray("POST") << QByteArray("/youtube/v3/liveBroadcasts")
                                              << Failure::ServerError << create;
        // A reply that can't be read counts as a failure of its step, with the same alert as a
        // server error.
        QTest::newRow("broadcast insert not JSON") << false << QByteArray("POST") << QByteArray("/youtube/v3/liveBroadcasts")
                                                   << Failure::NotJson << create;
        QTest::newRow("stream insert") << false << QByteArray("POST") << QByteArray("/youtube/v3/liveStreams")
                                       << Failure::ServerError << create;
        QTest::newRow("bind 403") << false << QByteArray("POST") << QByteArray("/youtube/v3/liveBroadcasts/bind")
                                  << Failure::Forbidden << create;
        // No platform is in the active list during this test, and the alert still uses the
        // SingleChannel text.
        QTest::newRow("bind blocked") << false << QByteArray("POST") << QByteArray("/youtube/v3/liveBroadcasts/bind")
                                      << Failure::LivePermissionBlocked << QStringLiteral("Live.Check.LiveInfo.User.blocked.SingleChannel");
        QTest::newRow("new video update") << false << QByteArray("PUT") << QByteArray("/youtube/v3/videos")
                                          << Failure::Forbidden << update;
        QTest::newRow("scheduled video update not JSON") << true << QByteArray("PUT") << QByteArray("/youtube/v3/videos")
                                                         << Failure::NotJson << update;
        // The save runs while a live is being prepared, where classify gives 8 for a rejected
        // latency. That is why this alert differs from the plain update failure.
        QTest::newRow("latency update") << true << QByteArray("PUT") << QByteArray("/youtube/v3/liveBroadcasts")
                                        << Failure::LatencyRejected << QStringLiteral("LiveInfo.latency.ultra.low.start.1080.failed");
        QTest::newRow("stream list") << true << QByteArray("GET") << QByteArray("/youtube/v3/liveStreams")
                                     << Failure::ServerError << QStringLiteral("Live.Check.LiveInfo.Refresh.Failed");
        // The token request happens only with an expired token, so the test body sets the expiry
        // to 0 for this path.
        QTest::newRow("token refused") << false << QByteArray("POST") << QByteArray("/oauth2/v4/token")
                                       << Failure::InvalidGrant << QStringLiteral("Live.Check.LiveInfo.Refresh.Expired");
    }
    void failureAtEachStep()
    {
        QFETCH(bool, scheduled);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(Failure, failure);
        QFETCH(QString, alert);
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        TVCYoutubeBroadcastData data = newBroadcast();
        if (scheduled) {
            YoutubeStandIn::Scheduled upcoming(QStringLiteral("Scheduled one"), QDateTime::currentDateTime().addSecs(3600));
            upcoming.latency = QStringLiteral("low");
            // Listed before the failure is set and the log is cleared, so the listing neither
            // meets the failure nor shows up among the save's requests.
            data = listed(m_youtube.addScheduled(upcoming));
            QVERIFY(!data.id.isEmpty());
            data.latency = 2;
        }
        // With no lifetime left the token has to be renewed during the save; with a valid one the
        // prepared refusal would never be met.
        if (path == "/oauth2/v4/token")
            store()->changeChannelInfo(m_uuid, [](QVariantMap &record) { record.insert(channel_data::g_expires_in, 0); });
        // Taken just before the save, as the test's claim is that a failed save leaves the earlier
        // selection in place.
        const QString before = m_platform->getSelectData().id;
        const QString beforeTitle = m_platform->getSelectData().title;
        m_youtube.setFailure(method, path, failure);
        m_youtube.server().clear();
        ModalAnswerer alerts;
        // Closing the alert without OK matters for the refused token: OK would let the channel
        // expire, and later tests still need it.
        alerts.closeOnly = true;
        const Saved saved = save(data, true);
        // Gives the token its lifetime back ahead of the checks, because a failing check returns
        // at once and would leave later tests with an expired token.
        store()->changeChannelInfo(m_uuid, [](QVariantMap &record) { record.insert(channel_data::g_expires_in, 3600); });
        QCOMPARE(saved.calls, 1);
        QVERIFY(!saved.result);
        QCOMPARE(alerts.texts.size(), 1);
        QVERIFY2(alerts.said(alert), qPrintable(alerts.texts.join('|')));
        QCOMPARE(m_platform->getSelectData().id, before);
        QCOMPARE(m_platform->getSelectData().title, beforeTitle);
        QVERIFY(m_youtube.requestLines().contains(QString::fromLatin1(method + ' ' + path).remove("/youtube/v3")));
    }

    // A scheduled broadcast: the video update, the latency update after its delay, then the
    // stream check; a stream of its own is kept.
    void scheduledBroadcast()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        YoutubeStandIn::Scheduled upcoming(QStringLiteral("Tonight"), QDateTime::currentDateTime().addSecs(7200));
        upcoming.latency = QStringLiteral("low");
        TVCYoutubeBroadcastData data = listed(m_youtube.addScheduled(upcoming));
        // The new title gives the video update something to change and the new latency does so for
        // the broadcast update.
        data.title = QStringLiteral("Tonight, retitled");
        data.latency = 1;
        // Drops the listing's requests, so the exact comparison below sees the save alone.
        m_youtube.server().clear();
        const Saved saved = save(data, true);
        QCOMPARE(saved.calls, 1);
        QVERIFY(saved.result);
        QCOMPARE(m_youtube.requestLines(), (QStringList{"PUT /videos", "PUT /liveBroadcasts", "GET /liveStreams"}));
        const QList<RecordedRequest> requests = m_youtube.server().requests();
        // The difference between the arrival times shows that the latency update waited; 250
        // allows some slack below the configured 300 ms.
        QVERIFY(requests[1].receivedMs - requests[0].receivedMs >= 250);
        QCOMPARE(m_youtube.broadcast(data.id)["contentDetails"].toObject()["latencyPreference"].toString(), QStringLiteral("normal"));
        QCOMPARE(m_youtube.video(data.id)["snippet"].toObject()["title"].toString(), data.title);
        // A scheduled broadcast's video keeps YouTube's own embedding choice.
        QCOMPARE(m_youtube.video(data.id)["status"].toObject()["embeddable"].toBool(), false);
        QCOMPARE(m_youtube.video(data.id)["status"].toObject()["license"].toString(), QStringLiteral("youtube"));
        QCOMPARE(m_platform->getSelectData().id, data.id);
        QVERIFY(!m_platform->getSelectData().isNormalLive);
        QVERIFY(m_platform->needEndBroadcast);
        QVERIFY(!m_platform->getSelectData().streamName.isEmpty());
        QCOMPARE(m_platform->streamKey, m_platform->getSelectData().streamName.toStdString());

        // Unchanged: only the stream check.
        m_youtube.server().clear();
        // With false for isNeedUpdate neither PUT is sent, but the stream is still checked, as it
        // may have changed on YouTube's side since.
        QVERIFY(save(m_platform->getSelectData(), false).result);
        QCOMPARE(m_youtube.requestLines(), QStringList{"GET /liveStreams"});
    }

    // YouTube keeping the old latency: alert 22, false.
    void latencyNotApplied()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        YoutubeStandIn::Scheduled upcoming(QStringLiteral("Stubborn"), QDateTime::currentDateTime().addSecs(7200));
        upcoming.latency = QStringLiteral("low");
        TVCYoutubeBroadcastData data = listed(m_youtube.addScheduled(upcoming));
        data.latency = 2;
        m_youtube.ignoreLatencyUpdates(true);
        ModalAnswerer alerts;
        // Open would go on to the broadcast's studio page, and no UrlCatcher is in place here.
        alerts.answer = QDialogButtonBox::Close;
        const Saved saved = save(data, true);
        QCOMPARE(saved.calls, 1);
        QVERIFY(!saved.result);
        QVERIFY(alerts.said(QStringLiteral("Live.Check.LiveInfo.latency.change.failed")));
    }

    // The stream of a scheduled broadcast: shared with another one (a new stream is bound),
    // live elsewhere (12), not RTMP or not listed (25).
    void streamCheck_data()
    {
        // An empty alert stands for a save that succeeds, so the last column holds both the
        // expected text and the expected result.
        QTest::addColumn<QString>("streamStatus");
        QTest::addColumn<QString>("ingestion");
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("gone");
        QTest::addColumn<QString>("alert");
        QTest::newRow("shared key") << "ready" << "rtmp" << true << false << "";
        QTest::newRow("active") << "active" << "rtmp" << false << false << "LiveInfo.live.error.remote.have.lived";
        QTest::newRow("error") << "error" << "rtmp" << false << false << "LiveInfo.live.error.remote.have.lived";
        QTest::newRow("not rtmp") << "ready" << "dash" << false << false << "LiveInfo.live.broadcast.type.not.support";
        // Both faults apply to this stream, and the type's text wins over the one for "active":
        // the ingestion type is judged before the status.
        QTest::newRow("active, not rtmp") << "active" << "dash" << false << false << "LiveInfo.live.broadcast.type.not.support";
        QTest::newRow("not listed") << "ready" << "rtmp" << false << true << "LiveInfo.live.broadcast.type.not.support";
    }
    void streamCheck()
    {
        QFETCH(QString, streamStatus);
        QFETCH(QString, ingestion);
        QFETCH(bool, shared);
        QFETCH(bool, gone);
        QFETCH(QString, alert);
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        const QString stream = m_youtube.addStream(streamStatus, ingestion);
        YoutubeStandIn::Scheduled upcoming(QStringLiteral("Checked"), QDateTime::currentDateTime().addSecs(3000));
        // No stream with this id is ever added, so the broadcast points to one that the stream
        // list can't return.
        upcoming.streamId = gone ? QStringLiteral("stream-gone") : stream;
        const QString id = m_youtube.addScheduled(upcoming);
        if (shared) {
            // Sharing is set up through a second scheduled broadcast on the same stream. It is
            // added before the listing, so the platform can see both.
            YoutubeStandIn::Scheduled twin(QStringLiteral("Twin"), QDateTime::currentDateTime().addSecs(6000));
            twin.streamId = stream;
            m_youtube.addScheduled(twin);
        }
        const TVCYoutubeBroadcastData data = listed(id);
        QVERIFY(!data.id.isEmpty());
        m_youtube.server().clear();
        ModalAnswerer alerts;
        // No update is asked for, so all the requests seen afterwards belong to the stream check.
        const Saved saved = save(data, false);
        QCOMPARE(saved.calls, 1);
        QCOMPARE(saved.result, alert.isEmpty());
        if (!alert.isEmpty()) {
            QVERIFY2(alerts.said(alert), qPrintable(alerts.texts.join('|')));
            QCOMPARE(m_youtube.requestLines(), QStringList{"GET /liveStreams"});
            // The refused rows end here: after the stream list no new stream is made or bound.
            return;
        }
        QVERIFY(alerts.texts.isEmpty());
        QCOMPARE(m_youtube.requestLines(), (QStringList{"GET /liveStreams", "POST /liveStreams", "POST /liveBroadcasts/bind"}));
        const QString bound = m_youtube.broadcast(id)["contentDetails"].toObject()["boundStreamId"].toString();
        // The broadcast must have moved off the shared stream, which leaves that one to its twin.
        QVERIFY(bound != stream);
        QCOMPARE(m_platform->getSelectData().boundStreamId, bound);
        QCOMPARE(m_platform->getSelectData().streamName, QStringLiteral("yt-key-") + bound);
        // The new stream is made like the old one.
        QCOMPARE(m_youtube.stream(bound)["snippet"].toObject()["title"].toString(), stream);
    }

    // Of two schedule requests the first reply, even arriving last, changes nothing; items
    // without a stream and default broadcasts are left out; the list is sorted by start.
    void scheduleLists()
    {
        const QDateTime now = QDateTime::currentDateTime();
        for (const QString &id : m_youtube.broadcastIds())
            m_youtube.removeBroadcast(id);
        const QString later = m_youtube.addScheduled({QStringLiteral("In three hours"), now.addSecs(3 * 3600)});
        // Holds back just the next list request, so the first reply arrives after the second one.
        m_youtube.delayNext("GET", "/youtube/v3/liveBroadcasts", 800);
        int firstCalls = 0, secondCalls = 0;
        m_platform->requestScheduleList([&firstCalls](bool) { ++firstCalls; }, &m_receiver, true);
        // The first request has to reach the server before the second is sent; otherwise the
        // second could be the one that gets the delay.
        QVERIFY(m_youtube.server().waitForRequests(1));
        const QString soon = m_youtube.addScheduled({QStringLiteral("In one hour"), now.addSecs(3600)});
        const QString past = m_youtube.addScheduled({QStringLiteral("An hour ago"), now.addSecs(-3600)});
        const QString older = m_youtube.addScheduled({QStringLiteral("Three hours ago"), now.addSecs(-3 * 3600)});
        YoutubeStandIn::Scheduled unbound(QStringLiteral("Without a stream"), now.addSecs(600));
        unbound.streamId = QStringLiteral("-");
        m_youtube.addScheduled(unbound);
        YoutubeStandIn::Scheduled byDefault(QStringLiteral("Default"), now.addSecs(700));
        byDefault.isDefault = true;
        m_youtube.addScheduled(byDefault);
        // Starts before the second request, because the line about ignored titles is logged while
        // its reply is handled.
        tvc::test::LogCapture log;
        // A success adds 1 and a failure 100, so a total of 1 means exactly one successful answer:
        // two successes would give 2, one failure 100.
        m_platform->requestScheduleList([&secondCalls](bool ok) { secondCalls += ok ? 1 : 100; }, &m_receiver, true);
        QVERIFY(waitFor([&]() { return secondCalls > 0; }));
        QVERIFY(waitFor([&]() { return m_youtube.requestsTo("/videos").size() >= 1; }));
        // Longer than the 800 ms delay, so the late first reply has come in before its effect is
        // judged.
        tvc::test::spin(1200);
        // A superseded request isn't answered at all, not even with false.
        QCOMPARE(firstCalls, 0);
        QCOMPARE(secondCalls, 1);
        QStringList order;
        for (const TVCYoutubeBroadcastData &entry : m_platform->getScheduleDatas())
            order << entry.id;
        // The order isn't plainly ascending. Upcoming broadcasts come first, the nearest leading
        // (+1 h, +3 h), followed by those whose start has passed, the most recent leading (-1 h,
        // -3 h).
        QCOMPARE(order, (QStringList{soon, later, past, older}));
        QVERIFY(log.contains(QStringLiteral("ignore titles:Without a stream,   ")));
        // The videos' fields came with them.
        QCOMPARE(m_platform->getScheduleDatas().first().categoryId, QStringLiteral("20"));
        QCOMPARE(m_platform->getScheduleDatas().first().snippetExtras.value("tags").toArray().first().toString(),
                 QStringLiteral("tag-") + soon);
        // The privacy status has its own field in the record, so the extras must not carry a
        // second copy of it.
        QVERIFY(!m_platform->getScheduleDatas().first().statusExtras.contains("privacyStatus"));

        // The selected scheduled broadcast stays offered when YouTube lists it no more.
        m_platform->setSelectData(m_platform->getScheduleDatas().at(2));
        // This is the entry at index 2 of the order checked above, the one just selected.
        m_youtube.removeBroadcast(past);
        QVERIFY(!listed(past).id.isEmpty());
    }

    // Only assignable categories, in reply order; a second call asks nothing.
    void categories()
    {
        // A filled list is answered without a request, so it has to be emptied for the first call
        // to ask YouTube.
        m_platform->categories.clear();
        m_youtube.setCategories({{"1", "Film", true}, {"2", "Cars", false}, {"20", "Gaming", true}});
        bool ok = false;
        QSignalSpy got(m_platform, &TVCPlatformYoutube::onGetCategorys);
        m_platform->requestCategoryList([&ok](bool result) { ok = result; }, &m_receiver);
        QVERIFY(got.wait(10000));
        QVERIFY(ok);
        QCOMPARE(m_platform->getCategories(),
                 (QList<TVCPlatformYoutube::Category>{{"1", "Film"}, {"20", "Gaming"}}));
        m_youtube.server().clear();
        // A null callback is accepted. The signal is still emitted, and within the call itself:
        // the count is 2 straight away, without a wait.
        m_platform->requestCategoryList(nullptr, &m_receiver);
        QCOMPARE(got.count(), 2);
        QCOMPARE(m_youtube.server().requestCount(), 0);
    }

    // The selected broadcast read again: one answer, after the video's request.
    void currentSelectCallsBackOnce()
    {
        const QString id = m_youtube.addScheduled({QStringLiteral("Reread"), QDateTime::currentDateTime().addSecs(900)});
        m_platform->setSelectData(listed(id));
        m_youtube.server().clear();
        int calls = 0;
        // Counts 1 for a success and 100 for a failure, so the total also shows which kind of
        // answer came.
        m_platform->requestCurrentSelectData([&calls](bool ok) { calls += ok ? 1 : 100; }, &m_receiver);
        QVERIFY(waitFor([&calls]() { return calls > 0; }));
        // Two requests make up the reread, and an answer after each would be an easy slip; the
        // extra time lets a second one show up.
        tvc::test::spin(300);
        QCOMPARE(calls, 1);
        QCOMPARE(m_youtube.requestLines(), (QStringList{"GET /liveBroadcasts", "GET /videos"}));
        QCOMPARE(m_platform->getSelectData().categoryId, QStringLiteral("20"));
    }

    // The same server image twice is loaded once: its digest is recorded the first time.
    void thumbnailDigests()
    {
        const QString id = m_youtube.addScheduled({QStringLiteral("Pictured"), QDateTime::currentDateTime().addSecs(900)});
        const TVCYoutubeBroadcastData data = listed(id);
        // The downloaded picture and its digest are filed under the selected broadcast's id, which
        // the checks below look up.
        m_platform->selectedScheduleId = id;
        int downloads = 0;
        for (int i = 0; i < 2; ++i) {
            m_platform->downloadThumbnail([&downloads]() { ++downloads; }, data.thumbnailUrl, &m_receiver, false);
            // Each download finishes before the next begins, so the second one finds the digest
            // the first has recorded.
            QVERIFY(waitFor([&downloads, i]() { return downloads == i + 1; }));
        }
        const QString digests = m_platform->thumbnailCache.value(id).second;
        // Each recorded digest is followed by a separator. One separator after two downloads means
        // the second found its digest already there; recording it again would give 2.
        QCOMPARE(digests.count(QStringLiteral(", ")), 1);
        QVERIFY(!m_platform->currentBroadcastData().thumbnail.isNull());
        // The server is asked both times: the digest saves loading the same picture again, not the
        // request. The no-store header on the request keeps a cache from answering in its place.
        QCOMPARE(m_youtube.requestsTo(QByteArray("/thumbs/") + id.toUtf8() + "/0.png").size(), 2);
        QCOMPARE(m_youtube.server().lastRequest().header("Cache-Control"), QByteArray("no-store, max-age=0"));
    }

    // The overview's refresh reports an expired token and a network failure in its selection.
    void guidePageFailures_data()
    {
        // -1 stands for a failure that leaves no entry in the selection at all; other values are
        // the expected error type.
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<int>("errorType");
        QTest::newRow("401") << Failure::Unauthorized << 1;
        QTest::newRow("500") << Failure::ServerError << -1;
    }
    void guidePageFailures()
    {
        QFETCH(Failure, failure);
        QFETCH(int, errorType);
        m_youtube.setFailure("GET", "/youtube/v3/liveBroadcasts", failure);
        // Emptied first, so that an entry found afterwards was written by this refresh.
        m_platform->selectedSchedule.clear();
        // The signal comes after a failed refresh as well, so it can be waited for here.
        QSignalSpy finished(m_platform, &TVCPlatformBase::scheduleListUpdateFinished);
        ModalAnswerer alerts;
        m_platform->updateScheduleList();
        QVERIFY(finished.wait(10000));
        // Unlike a save, the refresh opens no alert; its caller learns of an expired token from
        // the selection alone.
        QVERIFY(alerts.texts.isEmpty());
        QVERIFY(m_platform->guideScheduleDatas.isEmpty());
        if (errorType < 0)
            QVERIFY(m_platform->selectedSchedule.isEmpty());
        else
            QCOMPARE(m_platform->selectedSchedule.value(channel_data::g_errorType).toInt(), errorType);
    }

    // What the platform gives the rest of the studio.
    void valuesForOthers()
    {
        // A new broadcast's share link before the live is the channel's; a scheduled one's or any
        // while live is the watch link.
        QCOMPARE(m_platform->getShareUrl(), QString::fromLatin1(YoutubeStandIn::kChannelShareUrl));
        TVCYoutubeBroadcastData data = newBroadcast();
        // Even with an id of its own, a new broadcast outside a live still shares the channel's
        // link.
        data.id = QStringLiteral("bc-share");
        m_platform->setSelectData(data);
        QCOMPARE(m_platform->getShareUrl(), QString::fromLatin1(YoutubeStandIn::kChannelShareUrl));
        api()->liveStatus = TVCPlatformApi::Living;
        QCOMPARE(m_platform->getShareUrl(), QStringLiteral("https://youtu.example/bc-share"));
        // The first and last characters and the hyphen are kept and the rest becomes stars:
        // "bc-share" turns into "b*-****e".
        QCOMPARE(m_platform->getShareUrlEnc(), QStringLiteral("https://youtu.example/b*-****e"));
        // Back to Normal, so the watch link checked next is owed to isNormalLive being false and
        // not to a running live.
        api()->liveStatus = TVCPlatformApi::Normal;
        data.isNormalLive = false;
        data.privacyStatus = QStringLiteral("unlisted");
        data.madeForKids = true;
        m_platform->setSelectData(data);
        QCOMPARE(m_platform->getShareUrl(), QStringLiteral("https://youtu.example/bc-share"));
        const QJsonObject start = m_platform->getLiveStartParams();
        // The record's "unlisted" is turned into upper case for the start parameters.
        QCOMPARE(start.value("privacyStatus").toString(), QStringLiteral("UNLISTED"));
        QCOMPARE(start.value("broadcastId").toString(), QStringLiteral("bc-share"));
        QCOMPARE(start.value("scheduled").toBool(), true);
        QCOMPARE(start.value("refreshToken").toString(), QString::fromLatin1(YoutubeStandIn::kRefreshToken));
        QCOMPARE(start.value("simulcastChannel").toString(), QString::fromLatin1(YoutubeStandIn::kChannelTitle));
        QVERIFY(start.contains("accessToken"));
        // Unlisted doesn't count as private here, and isKids follows madeForKids.
        QCOMPARE(m_platform->getWebChatParams(),
                 (QJsonObject{{"name", "YOUTUBE"}, {"isPrivate", false}, {"isKids", true}}));
        QCOMPARE(api()->getYoutubeBroadcastId(), QStringLiteral("bc-share"));
    }

    // A refresh of the channel forgets the selection outside a broadcast and keeps the one a
    // running broadcast uses.
    void channelRefreshForgetsTheSelection_data()
    {
        QTest::addColumn<int>("liveStatus");
        QTest::addColumn<bool>("forgets");
        QTest::newRow("no broadcast") << int(TVCPlatformApi::Normal) << true;
        QTest::newRow("living") << int(TVCPlatformApi::Living) << false;
    }
    void channelRefreshForgetsTheSelection()
    {
        QFETCH(int, liveStatus);
        QFETCH(bool, forgets);
        TVCYoutubeBroadcastData data = newBroadcast();
        data.id = QStringLiteral("bc-refresh");
        m_platform->setSelectData(data);
        // Set after the selection is in place, so the refresh below finds both the selection and
        // the status it depends on.
        api()->liveStatus = liveStatus;
        // The handler runs on the store's thread, as the store runs it, and goes once that thread
        // has finished with it.
        YoutubeHandler handler;
        // Shared ownership, because the callback on the store's thread and this test both use the
        // answers, and either may finish with them last.
        auto answers = std::make_shared<tvc::test::RefreshAnswers>();
        const QVariantMap record = store()->getChannelInfo(m_uuid);
        // Returns once tryToUpdate has returned on the store's thread. The answer may still be on
        // its way, hence the separate wait after it.
        QMetaObject::invokeMethod(
            store(), [&handler, record, answers]() { handler.tryToUpdate(record, tvc::test::RefreshAnswers::into(answers)); },
            Qt::BlockingQueuedConnection);
        QVERIFY(waitFor([answers]() { return answers->count() > 0; }));
        tvc::test::spin(100);
        // An empty call used as a barrier: events queued earlier for the store's thread are
        // handled before it. Without it the local handler could be destroyed while that thread
        // still uses it.
        QMetaObject::invokeMethod(store(), []() {}, Qt::BlockingQueuedConnection);
        QCOMPARE(answers->at(0).value(0).value(channel_data::g_channelStatus).toInt(), 7);
        QCOMPARE(m_platform->getSelectData().id.isEmpty(), forgets);
    }

    // isModifiedWithNewData: an index outside its list changes nothing; an unset kids choice
    // with neither button counts as unchanged.
    void modifiedWithNewData()
    {
        // Fixes the indexes used below: category 0 is "22" and category 1 is "20".
        m_platform->categories = {{"22", "People"}, {"20", "Gaming"}};
        TVCYoutubeBroadcastData data = m_platform->getNewLiveTemplate();
        QVERIFY(!data.isKidsSet);
        QVERIFY(!m_platform->isModifiedWithNewData(-1, 0, false, false, &data));
        QVERIFY(!m_platform->isModifiedWithNewData(0, -1, false, false, &data));
        // Both indexes are within their lists but choose what the record already has, so nothing
        // counts as modified.
        QVERIFY(!m_platform->isModifiedWithNewData(0, 0, false, false, &data));
        // The last argument is the "not for kids" button. Choosing it answers a question that was
        // open, which counts as a change although madeForKids stays false; the call also writes
        // the choice into the record.
        QVERIFY(m_platform->isModifiedWithNewData(0, 0, false, true, &data));
        QVERIFY(data.isKidsSet && !data.madeForKids);
        // Starts from a fresh copy, because the call before has changed the first record.
        TVCYoutubeBroadcastData other = m_platform->getNewLiveTemplate();
        QVERIFY(m_platform->isModifiedWithNewData(1, 2, false, false, &other));
        QCOMPARE(other.categoryId, QStringLiteral("20"));
        QCOMPARE(other.privacyStatus, QStringLiteral("Private"));
    }

    // A failed go-live forgets the created broadcast and ends a scheduled one in use; the end of
    // a live completes the broadcast.
    void liveEndsCompleteTheBroadcast()
    {
        api()->liveStatus = TVCPlatformApi::PrepareLive;
        QVERIFY(save(newBroadcast(), true).result);
        const QString created = m_platform->getSelectData().id;
        QVERIFY(!created.isEmpty());
        // False reports that the go-live failed. The id and the stream name must both go, from the
        // selection and from the template, or the next attempt would start from the abandoned
        // broadcast.
        m_platform->onAllPrepareLive(false);
        QVERIFY(m_platform->getSelectData().id.isEmpty());
        QVERIFY(m_platform->getSelectData().streamName.isEmpty());
        QVERIFY(m_platform->getNewLiveTemplate().id.isEmpty());

        const QString id = m_youtube.addScheduled({QStringLiteral("Ends"), QDateTime::currentDateTime().addSecs(900)});
        QVERIFY(save(listed(id), false).result);
        // Set by the save of a scheduled broadcast; it is what makes the failed go-live below send
        // a transition.
        QVERIFY(m_platform->needEndBroadcast);
        // Leaves the log empty, so the wait for one request is met by the transition and not by an
        // earlier one.
        m_youtube.server().clear();
        m_platform->onAllPrepareLive(false);
        QVERIFY(m_youtube.server().waitForRequests(1));
        QCOMPARE(m_youtube.requestLines(), QStringList{"POST /liveBroadcasts/transition"});
        // Cleared by the time the transition is sent, so another end of the live doesn't ask for
        // it a second time.
        QVERIFY(!m_platform->needEndBroadcast);
        QVERIFY(waitFor([this, &id]() {
            return m_youtube.broadcast(id)["status"].toObject()["lifeCycleStatus"].toString() == QLatin1String("complete");
        }));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it,
// as done below, or the program wouldn't link.
TVC_TEST_MAIN_STUDIO(tst_youtube_platform)

#include "tst_youtube_platform.moc"
