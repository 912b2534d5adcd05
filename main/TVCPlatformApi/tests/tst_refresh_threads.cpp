// The channel refreshes' threads and counts through the store's own entry: a row of two channels,
// one of which has no platform object, is finished once per channel, and what the store queued
// waits for both; a ZORBI refresh whose picture is held leaves the main window free for input.
#include "HttpTestServer.h"
#include "LogCapture.h"
#include "PlatformTestSetup.h"
#include "TestWait.h"
#include "TwitchStandIn.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "ChannelDataBaseHandler.h"
#include "ChannelOperations.h"
#include "ChannelRefreshAnswer.h"
#include "TVCChannelDataAPI.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformKinds.h"
#include "channel-data.h"
#include "frontkit.h"
#include "paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <memory>

using namespace tvc::test;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

QString servicesIni()
{
    return tvc_get_talvo_subpath(QStringLiteral("services.ini"));
}

// A stored, refreshed channel of the platform with the sign-in's fields; its uuid.
QString addChannel(const QString &platform, const QVariantMap &signIn)
{
    QVariantMap record = ChannelData::createDefaultChannelInfoMap(platform, ChannelData::PlatformChannel);
    const QString uuid = record.value(channel_data::g_channelUUID).toString();
    for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
        record.insert(it.key(), it.value());
    record.insert(channel_data::g_channelUUID, uuid);
    record.insert(channel_data::g_isUpdated, true);
    store()->addChannelInfo(record, false);
    return uuid;
}

} // namespace

class tst_refresh_threads : public QObject {
    Q_OBJECT

    TwitchStandIn m_twitch;
    ZorbiStandIn m_zorbi;
    HttpTestServer m_pictures;

private slots:
    void initTestCase()
    {
        // A broken rule of the store (a closure off its thread, a count below zero) ends the test.
        qputenv("TVC_FAULTS_FATAL", "1");
        const QString rtmp = QStringLiteral("rtmp://127.0.0.1:1935/live");
        QVERIFY(m_twitch.start(rtmp));
        QVERIFY(m_zorbi.start(rtmp));
        QVERIFY(m_pictures.start());
        QVERIFY(preparePlatformStudio());
        ChannelData::registerChannelHandlers();
        QVERIFY(TVCPlatformApi::instance()->initialize());
        QVERIFY(m_twitch.writeServiceSettings(servicesIni()));
        QVERIFY(m_zorbi.writeServiceSettings(servicesIni()));
        // The video service's addresses are built on the maker's gateway.
        const QString gateway = m_zorbi.address();
        tvc_register_varno_connection([gateway]() { return Connection{QString(), gateway, QString(), QString()}; });
        QVERIFY(store()->isIdle());
    }

    // Twitch's refresh hangs until the store's deadline; the afreecaTV channel has no platform
    // object and is answered at once. That answer ends its own request only: the store stays
    // busy, and its queued task runs once Twitch's refresh has ended too.
    void rowWithoutPlatformObject()
    {
        m_twitch.setFailure("GET", "/helix/users", TwitchStandIn::Failure::Stall);
        auto clear = qScopeGuard([this]() { m_twitch.clearFailures(); });
        const int usual = ChannelData::RefreshAnswer::deadlineMs();
        ChannelData::RefreshAnswer::setDeadlineMs(2000);
        auto restore = qScopeGuard([usual]() { ChannelData::RefreshAnswer::setDeadlineMs(usual); });
        const TVCPlatformKind *kind = TVCPlatformKinds::byType(7);
        QVERIFY(kind);
        const TVCPlatformKind saved = *kind;
        TVCPlatformKind without = saved;
        without.build = []() -> TVCPlatformBase * { return nullptr; };
        TVCPlatformKinds::add(without);
        auto back = qScopeGuard([saved]() { TVCPlatformKinds::add(saved); });

        const QString twitch = addChannel(QStringLiteral("Twitch"), TwitchStandIn::signInRecord());
        QVariantMap afreecaSignIn{{channel_data::g_channelStatus, 7}};
        const QString afreeca = addChannel(QStringLiteral("afreecaTV"), afreecaSignIn);
        QVERIFY(storeSettled());
        tvc::test::LogCapture log;
        auto queued = std::make_shared<std::atomic<bool>>(false);
        auto idleAfterBoth = std::make_shared<std::atomic<bool>>(true);
        QMetaObject::invokeMethod(
            store(),
            [twitch, afreeca, queued, idleAfterBoth]() {
                ChannelData::updatePlatformChannel(twitch);
                store()->addTask([queued](const QVariant &) { *queued = true; });
                ChannelData::updatePlatformChannel(afreeca);
                *idleAfterBoth = store()->isIdle();
            },
            Qt::BlockingQueuedConnection);
        QVERIFY2(!idleAfterBoth->load(), "the store turned idle while Twitch's refresh still ran");
        QVERIFY(!queued->load());

        QVERIFY(waitFor([]() { return store()->isIdle(); }, 30000));
        QVERIFY(waitFor([queued]() { return queued->load(); }));
        QVERIFY(storeSettled());
        QVERIFY(!log.contains(QStringLiteral("busy end without a begin")));
        store()->removeChannelInfo(twitch, false, false);
        store()->removeChannelInfo(afreeca, false, false);
        QVERIFY(storeSettled());
    }

    // While the picture of the account's channel is held, a click reaches the main window within
    // 100 ms; the picture reaches the stored record once it comes.
    void clickWhilePictureHeld()
    {
        auto released = std::make_shared<std::atomic<bool>>(false);
        auto release = qScopeGuard([released]() { *released = true; });
        m_pictures.route("GET", "/held.png",
                         HttpTestResponse::ok("held picture", "image/png").heldUntil([released]() { return released->load(); }));
        const QJsonArray channels{QJsonObject{{"channelCode", ZorbiStandIn::kSubChannelId},
                                              {"channelName", "Zorbi Test Channel"},
                                              {"channelProfileImage", m_pictures.urlString("/held.png")}}};
        m_zorbi.script("GET", "/channel/v1.0/broadcastableChannels", 200, QJsonDocument(channels).toJson());
        auto unscript = qScopeGuard([this]() { m_zorbi.clearScripts(); });

        QPushButton button(QStringLiteral("main window"));
        button.resize(200, 60);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QElapsedTimer sinceClick;
        qint64 answeredAfter = -1;
        bool heldWhenAnswered = false;
        connect(&button, &QPushButton::clicked, this, [&]() {
            answeredAfter = sinceClick.elapsed();
            heldWhenAnswered = !released->load();
        });
        // The click goes in as the window system's input once the picture is asked for; the timer
        // fires inside any event loop that is running by then.
        QTimer clicker;
        clicker.setInterval(5);
        connect(&clicker, &QTimer::timeout, this, [&]() {
            if (m_pictures.requestCount() == 0)
                return;
            clicker.stop();
            QWindow *window = button.windowHandle();
            const QPointF centre(100, 30);
            sinceClick.start();
            QWindowSystemInterface::handleMouseEvent(window, centre, window->mapToGlobal(centre.toPoint()),
                                                     Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
            QWindowSystemInterface::handleMouseEvent(window, centre, window->mapToGlobal(centre.toPoint()),
                                                     Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        });
        clicker.start();

        const QString uuid = addChannel(QStringLiteral("ZORBI"), ZorbiStandIn::signInRecord(QString()));
        QVERIFY(storeSettled());
        QMetaObject::invokeMethod(store(), [uuid]() { ChannelData::updatePlatformChannel(uuid); });
        QVERIFY(waitFor([&]() { return answeredAfter >= 0; }, 60000));
        QVERIFY(heldWhenAnswered);
        QVERIFY2(answeredAfter < 100, qPrintable(QStringLiteral("%1 ms").arg(answeredAfter)));

        *released = true;
        const auto picture = []() {
            const QVariantMap stored = store()->getChannelInfoByNameAndSubId(ZorbiStandIn::kSubChannelId,
                                                                             QStringLiteral("ZORBI"));
            const QString path = stored.value(channel_data::g_userIconCachePath).toString();
            QFile file(path);
            return !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(waitFor([&]() { return picture() == "held picture"; }, 30000));
        QVERIFY(waitFor([]() { return store()->isIdle(); }, 30000));
        for (const QVariantMap &record : store()->getChanelInfosByPlatformName(QStringLiteral("ZORBI")))
            store()->removeChannelInfo(record.value(channel_data::g_channelUUID).toString(), false, false);
        QVERIFY(storeSettled());
    }
};

TVC_TEST_MAIN_STUDIO(tst_refresh_threads)

#include "tst_refresh_threads.moc"
