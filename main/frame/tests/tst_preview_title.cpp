// The preview title's timers: the elapsed-time text, the start stamp of a stopped display, and
// which displays show for a broadcast, a recording, both and a rehearsal, from the channel
// store's states.
#include "TVCChannelDataAPI.h"
#include "TVCPreviewTitle.h"
#include "TVCTimerDisplay.h"
#include "TestEnvironment.h"

#include <QDateTime>
#include <QLabel>
#include <QtTest>

// Takes the channel store through broadcast and recording states, passes the matching output
// callbacks to a fresh preview title and checks which timer displays show and run. The timer
// display is also tested alone, for its text and its ticking. The store is a single shared
// instance, so cleanup() returns it to its idle states after each case and data row. A case sets
// the store's states first and only then calls the title's callbacks.
class tst_preview_title : public QObject {
    Q_OBJECT

    TVCChannelDataAPI *store() const { return TVCChannelDataAPI::getInstance(); }

    // Polls until the store reports both states, so the callbacks that follow meet the new values.
    // A failed comparison returns from this helper only; the calling case is marked as failed but
    // runs on.
    void setStates(ChannelData::LiveState live, ChannelData::RecordState record)
    {
        store()->setBroadcastState(live);
        store()->setRecordState(record);
        QTRY_COMPARE(int(store()->currentBroadcastState()), int(live));
        QTRY_COMPARE(int(store()->currentRecordState()), int(record));
    }

private slots:
    // Qt Test calls this after every data row too. Without it the rehearsal row would leave its
    // flag and a started stream to the next case.
    void cleanup()
    {
        store()->isRehearsal = false;
        setStates(ChannelData::ReadyState, ChannelData::RecordReady);
    }

    void elapsedText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("59 s") << qint64(59) << "00:00:59";
        QTest::newRow("3599 s") << qint64(3599) << "00:59:59";
        // 99 * 3600 + 59 * 60 + 59 = 359999 is the last value with two-digit hours. One second
        // more gives 100 hours: the field grows to three digits and does not wrap.
        QTest::newRow("99:59:59") << qint64(359999) << "99:59:59";
        QTest::newRow("360000 s") << qint64(360000) << "100:00:00";
    }
    void elapsedText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(TVCTimerDisplay::elapsedText(seconds), text);
    }

    void displayTicksAndStopsAtZero()
    {
        TVCTimerDisplay display(TVCTimerDisplay::Live);
        QCOMPARE(display.typeLabel()->text(), QStringLiteral("LIVE"));
        display.startOrStop(true);
        QVERIFY(display.isActive());
        QTRY_COMPARE_WITH_TIMEOUT(display.timeText(), QStringLiteral("00:00:01"), 5000);
        // The display has already counted a second, so a stamp kept from its start would normally
        // lie below this one. The check below thus shows that stopping sets a new stamp.
        const uint before = QDateTime::currentDateTimeUtc().toTime_t();
        display.startOrStop(false);
        QCOMPARE(display.timeText(), QStringLiteral("00:00:00"));
        QVERIFY(display.startTimeStamp() >= before);
        QVERIFY(!display.isActive());
    }

    void displaysShownForTheOutputs_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("rehearsal");
        QTest::addColumn<bool>("liveShown");
        QTest::addColumn<bool>("separatorShown");
        QTest::addColumn<bool>("recordShown");
        QTest::addColumn<QString>("liveType");
        QTest::newRow("live") << true << false << false << true << false << false << "TimerLive";
        QTest::newRow("record") << false << true << false << false << false << true << "TimerLive";
        QTest::newRow("both") << true << true << false << true << true << true << "TimerLive";
        // A rehearsal uses the live display like a broadcast; only the label's timerType differs.
        QTest::newRow("rehearsal") << true << false << true << true << false << false << "TimerRehearsal";
    }
    void displaysShownForTheOutputs()
    {
        QFETCH(bool, live);
        QFETCH(bool, record);
        QFETCH(bool, rehearsal);
        QFETCH(bool, liveShown);
        QFETCH(bool, separatorShown);
        QFETCH(bool, recordShown);
        QFETCH(QString, liveType);

        TVCPreviewTitle title;
        // isVisible() is false for children of a hidden window, so the title must be shown before
        // its displays can be judged.
        title.show();
        store()->isRehearsal = rehearsal;
        // The store's states change before the output callbacks tell the title.
        setStates(live ? ChannelData::StreamStarted : ChannelData::ReadyState,
                  record ? ChannelData::RecordStarted : ChannelData::RecordReady);
        if (live)
            title.OnLiveStatus(true);
        if (record)
            title.OnRecordStatus(true);
        QCOMPARE(title.liveDisplay()->isVisible(), liveShown);
        QCOMPARE(title.separator()->isVisible(), separatorShown);
        QCOMPARE(title.recordDisplay()->isVisible(), recordShown);
        QCOMPARE(title.liveDisplay()->typeLabel()->property("timerType").toString(), liveType);
        // Running is checked apart from visibility: a display is active only when its own output
        // is on.
        QCOMPARE(title.liveDisplay()->isActive(), live);
        QCOMPARE(title.recordDisplay()->isActive(), record);

        // A recording that ends brings the broadcast display back, stopped or running.
        if (record) {
            setStates(live ? ChannelData::StreamStarted : ChannelData::ReadyState, ChannelData::RecordReady);
            title.OnRecordStatus(false);
            // In the "record" row the live display was hidden while recording and must come back
            // now, although no broadcast ever ran.
            QVERIFY(title.liveDisplay()->isVisible());
            QVERIFY(!title.recordDisplay()->isVisible());
            QVERIFY(!title.separator()->isVisible());
        }
    }

    void broadcastEndWhileRecordingHidesTheLiveDisplay()
    {
        TVCPreviewTitle title;
        title.show();
        setStates(ChannelData::StreamStarted, ChannelData::RecordStarted);
        title.OnLiveStatus(true);
        title.OnRecordStatus(true);
        // The opposite order to the case above: here the broadcast ends first. The recording still
        // runs, so its display stays alone and the live one does not return to show zero.
        setStates(ChannelData::ReadyState, ChannelData::RecordStarted);
        title.OnLiveStatus(false);
        QVERIFY(!title.liveDisplay()->isVisible());
        QVERIFY(!title.separator()->isVisible());
        QVERIFY(title.recordDisplay()->isVisible());
        // The title must report the same stamp as its live display, also after the broadcast has
        // stopped.
        QCOMPARE(title.liveStartTimeStamp(), title.liveDisplay()->startTimeStamp());
    }
};

TVC_TEST_MAIN(tst_preview_title)
#include "tst_preview_title.moc"
