// What a loaded channel's status leads to: the store's signals, the queued error records and the
// record's changes by status and by whether the record was updated before; the empty-channel
// notice once per record.
#include "ChannelCommonFunctions.h"
#include "ChannelStatusHandling.h"
#include "ModalAnswerer.h"
#include "TVCChannelDataAPI.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "paths.h"

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>

using namespace ChannelData;

namespace {

TVCChannelDataAPI *store()
{
    return TVCChannelDataAPI::getInstance();
}

// Drains the store's error queue: each call takes one record out, and an empty map ends the loop.
// Records are prepended, so the list runs in the reverse of the order in which they were taken.
QList<QVariantMap> takeErrors()
{
    QList<QVariantMap> errors;
    for (QVariantMap error = store()->takeLastErrorInfo(); !error.isEmpty(); error = store()->takeLastErrorInfo())
        errors.prepend(error);
    return errors;
}

// Stands in for the browser. QDesktopServices finds the slot by its name at run time, so open must
// remain a slot that takes a QUrl.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class tst_channel_status : public QObject {
    Q_OBJECT
    QStringList m_events;

    void record(const QString &what) { m_events << what; }

private slots:
    void initTestCase()
    {
        TVCChannelDataAPI *s = store();
        // Direct: the signals are emitted on this thread, in order.
        connect(s, &TVCChannelDataAPI::sigTryRemoveChannel, this,
                [this](const QString &uuid, bool notify, bool server) {
                    // The two flags are written as numbers, so notify true and server false for
                    // channel c read "remove c 1 0", the form the table below expects.
                    record(QStringLiteral("remove %1 %2 %3").arg(uuid).arg(notify).arg(server));
                });
        connect(s, &TVCChannelDataAPI::channelCreateError, this,
                [this](const QString &uuid) { record("createError " + uuid); });
        connect(s, &TVCChannelDataAPI::channelExpired, this,
                [this](const QString &uuid, bool ask) { record(QStringLiteral("expired %1 %2").arg(uuid).arg(ask)); });
        connect(s, &TVCChannelDataAPI::channelGoToInitialize, this,
                [this](const QString &uuid) { record("initialize " + uuid); });
        connect(s, &TVCChannelDataAPI::addingHold, this, [this](bool hold) { record(QStringLiteral("addingHold %1").arg(hold)); });
        connect(s, &TVCChannelDataAPI::channelModified, this, [this](const QString &uuid) { record("modified " + uuid); });
    }

    // Runs before each row. Errors left by an earlier row are taken and thrown away, so that a row
    // counts only its own.
    void init()
    {
        m_events.clear();
        takeErrors();
    }

    // The updated column is the record's is_updated on entry. userStatus is what the store must
    // hold afterwards: every record starts with user_status 1, so an expected 0 means that the
    // handler switched the channel off.
    void byStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("updated");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<int>("userStatus");
        QTest::newRow("0 new") << 0 << false << "Nick" << false
                               << QStringList{"remove c 0 0", "createError c"} << QStringList{"login.check.note.network"}
                               << 1;
        // Differs from the row above only in updated: the same network error is queued, but a
        // channel that was loaded before is neither removed nor reported as a failed creation.
        QTest::newRow("0 updated") << 0 << true << "Nick" << false << QStringList{}
                                   << QStringList{"login.check.note.network"} << 1;
        QTest::newRow("1 new") << 1 << false << "Nick" << false << QStringList{"remove c 0 0", "createError c"}
                               << QStringList{"Channels.Check.Login.Error"} << 1;
        // With status 1 the updated channel is removed too, but with notify set and without
        // createError; the new one goes with notify off.
        QTest::newRow("1 updated") << 1 << true << "Nick" << false << QStringList{"remove c 1 0"}
                                   << QStringList{"Channels.Check.Login.Error"} << 1;
        // Status 2 is no error: the channel is sent to initialization first, then reported as
        // modified, and ends switched off.
        QTest::newRow("2 empty") << 2 << true << "Nick" << false << QStringList{"initialize c", "modified c"}
                                 << QStringList{} << 0;
        QTest::newRow("3 not ready") << 3 << false << "Nick" << false << QStringList{"addingHold 0"} << QStringList{}
                                     << 0;
        QTest::newRow("5 expired") << 5 << true << "Nick" << false << QStringList{"expired c 1"} << QStringList{} << 1;
        QTest::newRow("8 expired") << 8 << true << "Nick" << false << QStringList{"expired c 1"} << QStringList{} << 1;
        QTest::newRow("7 valid") << 7 << true << "Nick" << true << QStringList{"modified c"} << QStringList{} << 1;
        // Status 7 alone is not enough. With an empty display_name the channel is refused, an
        // unknown server error is queued and no modified signal comes.
        QTest::newRow("7 no nickname") << 7 << true << "" << false << QStringList{}
                                       << QStringList{"server.unknown.error"} << 1;
        QTest::newRow("6 nothing") << 6 << true << "Nick" << false << QStringList{} << QStringList{} << 1;
    }
    void byStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, updated);
        QFETCH(QString, name);
        QFETCH(bool, result);
        QFETCH(QStringList, events);
        QFETCH(QStringList, errors);
        QFETCH(int, userStatus);
        const QVariantMap record{{"channel_uuid", "c"}, {"channel_name", "Twitch"}, {"data_type", 1},
                                 {"channel_status", status}, {"is_updated", updated}, {"display_name", name},
                                 {"user_status", 1}};
        // Every row uses the uuid c, so the record of the row before has to go first. The events
        // are cleared after the setup, which keeps signals from removing and adding out of the
        // comparison.
        store()->removeChannelInfo("c", false, false);
        store()->addChannelInfo(record, false);
        m_events.clear();
        QCOMPARE(handleChannelStatus(record), result);
        // Only the signals this table is about.
        QStringList got = m_events;
        // Only the start of the hold is dropped. Its end, "addingHold 0", stays in the list
        // because the row for status 3 expects it.
        got.removeAll(QStringLiteral("addingHold 1"));
        QCOMPARE(got, events);
        QStringList texts;
        for (const QVariantMap &error : takeErrors())
            texts << error.value("error_string").toString();
        QCOMPARE(texts, errors);
        QCOMPARE(int(getInfo(store()->getChannelInfo("c"), "user_status", Enabled)), userStatus);
        // The handler must leave these records marked as updated. The row for status 3 shows the
        // change, since it enters with false; the rows for 2 and 7 enter with true and show that
        // the mark is kept.
        if (status == 2 || status == 3 || (status == 7 && result))
            QVERIFY(store()->getChannelInfo("c").value("is_updated").toBool());
    }

    // A record without error_type is treated as type 2. Type 6 brings its own title and text,
    // while the other types get theirs from the handler.
    void errorRecords_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no type is network") << QVariantMap{} << 2 << "Alert.Title" << "login.check.note.network";
        QTest::newRow("7 server gone") << QVariantMap{{"error_type", 7}} << 7 << "Alert.Title" << "Channels.rtmp.notexist";
        QTest::newRow("3 unknown") << QVariantMap{{"error_type", 3}} << 3 << "Alert.Title" << "server.unknown.error";
        QTest::newRow("6 own texts") << QVariantMap{{"error_type", 6}, {"error_title", "T"}, {"error_string", "S"}} << 6
                                     << "T" << "S";
        // Title and text fall back separately: the given title T is kept and only the absent text
        // is replaced.
        QTest::newRow("6 no text") << QVariantMap{{"error_type", 6}, {"error_title", "T"}} << 6 << "T"
                                   << "server.unknown.error";
    }
    void errorRecords()
    {
        QFETCH(QVariantMap, record);
        QFETCH(int, type);
        QFETCH(QString, title);
        QFETCH(QString, text);
        addRecordError(record);
        const QList<QVariantMap> errors = takeErrors();
        // One call queues exactly one record, whatever the input lacks, even for an empty map.
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().value("error_type").toInt(), type);
        QCOMPARE(errors.first().value("error_title").toString(), title);
        QCOMPARE(errors.first().value("error_string").toString(), text);
        QCOMPARE(createDefaultChannelInfo(QStringLiteral("Twitch"), 2).value("channel_name").toString(),
                 QStringLiteral("Twitch"));
    }

    // The YouTube question comes once per record, and again after the channel was valid.
    void emptyNoticeOnce()
    {
        QSettings settings(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        // The host set here is the one that the caught URLs are compared with at the end. sync()
        // writes the value to the file at once.
        settings.setValue("Services/YoutubeLiveDashboardUrl", QStringLiteral("https://studio.youtube.example/live"));
        settings.sync();
        UrlCatcher catcher;
        // While this handler is set, https links go to the catcher and no browser opens.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        const QVariantMap record{{"channel_uuid", "y"}, {"channel_name", "YouTube"}, {"data_type", 1},
                                 {"display_name", "Nick"}, {"is_updated", true}};
        store()->addChannelInfo(record, false);

        // Before the store is initialized the notice returns without marking the record as asked,
        // so the question is still open for later.
        store()->setInitialized(false);
        showEmptyChannelNotice("y");
        QVERIFY(!store()->getChannelInfo("y").value("is_user_asked").toBool());
        store()->setInitialized(true);

        tvc::test::ModalAnswerer answerer;
        // The first call asks and the second finds the record already asked, which leaves one text
        // for two calls.
        showEmptyChannelNotice("y");
        showEmptyChannelNotice("y");
        QCOMPARE(answerer.texts.size(), 1);
        QVERIFY(answerer.said("Channels.GotoYoutubetoSet"));
        bool ok = false;
        // Handling the channel as valid lifts the mark, so the next notice asks again and the
        // count goes from 1 to 2.
        handleValidChannel(record, "y", ok);
        QVERIFY(ok);
        showEmptyChannelNotice("y");
        QCOMPARE(answerer.texts.size(), 2);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // The answerer presses the first button; the dashboard opens only for Yes.
        QVERIFY(catcher.urls.size() <= 2);
        // Two questions were asked, so at most two links can have been opened. The loop passes
        // with none at all, and otherwise ties each link to the configured host.
        for (const QUrl &url : catcher.urls)
            QCOMPARE(url.host(), QStringLiteral("studio.youtube.example"));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, tst_channel_status)
#include "tst_channel_status.moc"
