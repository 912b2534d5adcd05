// The custom RTMP synchronisation against the local services program: a channel added, changed
// and listed back after the local records are gone (as after a restart), then deleted; every
// request signed and with the user's session.
#include "ChannelRtmpSync.h"
#include "ChannelTestSession.h"
#include "ServicesStandIn.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"

using namespace ChannelData;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Runs the call on the thread that owns the store and returns only once it has finished, so
// lambdas may capture locals of the test. It must be used from another thread: a blocking queued
// call to the caller's own thread deadlocks.
void onStore(const std::function<void()> &call)
{
    QMetaObject::invokeMethod(store(), call, Qt::BlockingQueuedConnection);
}

QJsonArray serverChannels(const tvc::test::ServicesStandIn &services)
{
    // The document's "channels" value is an object whose values are arrays, and only the first of
    // these is read. The test has one session, so it does not need to know the key. An empty
    // object has no first entry to read, hence the check before begin().
    const QJsonObject channels = services.stateDocument(QStringLiteral("rtmp")).value("channels").toObject();
    return channels.isEmpty() ? QJsonArray() : channels.begin().value().toArray();
}

} // namespace

class tst_rtmp_services : public QObject {
    Q_OBJECT
    tvc::test::ServicesStandIn m_services;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.start(), qPrintable(m_services.error()));
        tvc::test::startChannelSession(m_services.baseUrl(), QString::fromUtf8(m_services.sessionToken()),
                                       m_services.key(), QStringLiteral("/talvo_pc/api/rtmp"));
    }

    void roundTrip()
    {
        // The record starts without rtmpSeq, so its later appearance can only come from the
        // server's answer.
        const QVariantMap record{{"channel_uuid", "local-1"}, {"channel_name", "Custom RTMP"}, {"data_type", 3},
                                 {"display_name", "Home ingest"}, {"rtmp_url", "rtmp://127.0.0.1/live"},
                                 {"stream_key", "secret-key"}, {"channel_status", 7}, {"is_updated", false}};
        store()->addChannelInfo(record, false);
        onStore([] { QVERIFY(addRTMP("local-1")); });
        QVERIFY(tvc::test::waitFor([] { return !store()->getChannelInfo("local-1").value("rtmpSeq").isNull(); }));
        const int seq = store()->getChannelInfo("local-1").value("rtmpSeq").toInt();
        QVERIFY(seq > 0);

        // The backup must be taken before the edit, because it is the state a failed update goes
        // back to.
        store()->backupChannelInfo("local-1");
        QVariantMap edited = store()->getChannelInfo("local-1");
        edited["display_name"] = QStringLiteral("Renamed");
        store()->setChannelInfos(edited, false, false);
        onStore([] { QVERIFY(updateRTMP("local-1")); });
        // updateRTMP returns before the reply arrives, so the server's state is polled. On an
        // empty list first() gives an undefined value, which simply compares unequal and keeps the
        // wait going.
        QVERIFY(tvc::test::waitFor([this] {
            return serverChannels(m_services).first().toObject().value("streamName").toString() == "Renamed";
        }));
        // Waits out the update's reply, so that it cannot arrive after the record has been removed
        // below.
        QVERIFY(tvc::test::waitFor([] { return store()->isIdle(); }));

        // The local records are gone: the server's list brings the channel and its key back.
        store()->removeChannelInfo("local-1", false, false);
        QVERIFY(store()->isEmpty());
        onStore([] { updateAllRTMPs(); });
        QVERIFY(tvc::test::waitFor([] { return store()->channelCount() == 1 && store()->isIdle(); }));
        const QVariantMap back = store()->getAllChannelInfo().first();
        QCOMPARE(back.value("display_name").toString(), QStringLiteral("Renamed"));
        QCOMPARE(back.value("stream_key").toString(), QStringLiteral("secret-key"));
        // The same number as after the add shows that the update changed the existing server entry
        // instead of creating a second one.
        QCOMPARE(back.value("rtmpSeq").toInt(), seq);
        QCOMPARE(back.value("channel_status").toInt(), 7);

        // The channel_uuid is read from the restored record, since the local one may differ from
        // "local-1" after the list has rebuilt it.
        const QString uuid = back.value("channel_uuid").toString();
        onStore([uuid] { QVERIFY(removeRTMP(uuid)); });
        QVERIFY(tvc::test::waitFor([] { return store()->isEmpty(); }));
        QVERIFY(serverChannels(m_services).isEmpty());

        const QList<QJsonObject> log = m_services.requestLog();
        // Add, update, list and delete make at least four requests. The log may hold requests to
        // other paths too, which the loop skips.
        QVERIFY(log.size() >= 4);
        for (const QJsonObject &line : log) {
            if (!line.value("path").toString().contains("/rtmp"))
                continue;
            QVERIFY(line.value("signatureOk").toBool());
            QCOMPARE(line.value("status").toInt(), 200);
            QVERIFY(!line.value("session").toString().isEmpty());
            QVERIFY(line.value("session").toString() != "unknown");
        }
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_rtmp_services)
#include "tst_rtmp_services.moc"
