// The schedule-time texts of the platforms in several zones, across daylight-saving changes and
// after 2038: each conversion uses the offset at its own date, whatever the offset today.
#include "TestEnvironment.h"

#include "TVCDateTime.h"

#include <QLocale>
#include <QtTest>

#include <ctime>

namespace {

// TZ belongs to the whole process, so a zone set here stays in force for later tests until it is
// set again.
void setZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    // The C library keeps the zone it has already read; without tzset the changed variable might
    // not reach its local-time conversions.
    tzset();
}

// Between them: no offset, a whole-hour one, a half-hour one, one with daylight saving, and a
// negative half-hour one with daylight saving.
const QList<QByteArray> kZones = {"UTC", "Asia/Seoul", "Asia/Kolkata", "Europe/Berlin", "America/St_Johns"};

} // namespace

class tst_date_time : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row too, even a failed one, so no row inherits the zone of
    // the one before.
    void cleanup() { setZone("UTC"); }

    // The parsers give the same instant in every zone: the text names its own zone.
    void parsersIgnoreTheLocalZone_data()
    {
        // Selects the function under test: 0 is tvc_parse_iso_time, 1 is tvc_parse_iso_time_utc
        // and 2 is tvc_parse_time_minutes. Texts for 0 and 2 are read as UTC+9, so 14:30 there and
        // 05:30Z are both 1615786200.
        QTest::addColumn<int>("parser");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("seconds");
        const struct {
            const char *name;
            int parser;
            const char *text;
            // 64 bits wide because the rows for 2040 hold 2208988800, beyond the 2147483647 a
            // signed 32-bit count can reach.
            qint64 seconds;
        } rows[] = {
            {"UTC with fractions", 1, "2021-03-15T05:30:00.000Z", 1615786200},
            {"UTC", 1, "2021-03-15T05:30:00Z", 1615786200},
            {"UTC in Berlin's summer", 1, "2021-07-01T12:00:00Z", 1625140800},
            {"UTC after 2038", 1, "2040-01-01T00:00:00Z", 2208988800LL},
            {"UTC+9", 0, "2021-03-15T14:30:00", 1615786200},
            {"UTC+9 with fractions", 0, "2021-03-15T14:30:00.5", 1615786200},
            {"UTC+9 in Berlin's summer", 0, "2021-07-01T21:00:00", 1625140800},
            {"UTC+9 minutes", 2, "2021-03-15 14:30", 1615786200},
            {"UTC+9 minutes after 2038", 2, "2040-01-01 09:00", 2208988800LL},
            {"empty UTC", 1, "", 0},
            {"empty UTC+9", 0, "", 0},
        };
        // Each text is paired with each zone, and the zone goes last in the row's tag, where the
        // test reads it back.
        for (const QByteArray &zone : kZones)
            for (const auto &row : rows)
                QTest::addRow("%s, %s", row.name, zone.constData()) << row.parser << QString::fromLatin1(row.text)
                                                                      << row.seconds;
    }
    void parsersIgnoreTheLocalZone()
    {
        QFETCH(int, parser);
        QFETCH(QString, text);
        QFETCH(qint64, seconds);
        // Takes what follows the last ", " of the tag: "UTC+9, Asia/Seoul" gives "Asia/Seoul". A
        // change to the tag's format in the data function must be matched here.
        const QString zone = QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1);
        setZone(zone.toLatin1());
        // Fractions of a second are dropped, so "14:30:00.5" gives the same second as "14:30:00",
        // and an empty text gives 0.
        const int64_t parsed = parser == 0   ? tvc_parse_iso_time(text)
                               : parser == 1 ? tvc_parse_iso_time_utc(text)
                                             : tvc_parse_time_minutes(text);
        // The cast is there because int64_t and qint64 can be distinct types of the same width,
        // which QCOMPARE may not accept together.
        QCOMPARE(qint64(parsed), seconds);
    }

    // Local texts with the offset at the instant shown: Berlin shows +2 in July and +1 in
    // March whatever today's offset; half-hour zones show their whole hours.
    void formattersUseTheOffsetAtTheDate_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("shortText");
        QTest::addColumn<QString>("minutes");
        // The instant is 05:30 UTC. The first two texts use the 12-hour clock with AM or PM, the
        // last the 24-hour one: 02:30 PM against 14:30.
        QTest::newRow("Seoul") << QByteArray("Asia/Seoul") << qint64(1615786200) << "03/15/2021 02:30 PM UTC+9"
                               << "03/15 02:30 PM" << "2021-03-15 14:30";
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << qint64(1615786200) << "03/15/2021 11:00 AM UTC+5"
                                 << "03/15 11:00 AM" << "2021-03-15 11:00";
        // 05:30 less 2:30 is 03:00. The time keeps the half hour but the label drops it towards
        // zero: UTC-2, not UTC-3.
        QTest::newRow("St John's in March, UTC-2:30")
            << QByteArray("America/St_Johns") << qint64(1615786200) << "03/15/2021 03:00 AM UTC-2"
            << "03/15 03:00 AM" << "2021-03-15 03:00";
        // Also 05:30 UTC, but in winter time: less 3:30 it is 02:00, labelled UTC-3. With the
        // March row this shows the offset follows the date.
        QTest::newRow("St John's in January, UTC-3:30")
            << QByteArray("America/St_Johns") << qint64(1610688600) << "01/15/2021 02:00 AM UTC-3"
            << "01/15 02:00 AM" << "2021-01-15 02:00";
        QTest::newRow("Berlin in summer") << QByteArray("Europe/Berlin") << qint64(1625140800)
                                          << "07/01/2021 02:00 PM UTC+2" << "07/01 02:00 PM" << "2021-07-01 14:00";
        QTest::newRow("Berlin in March") << QByteArray("Europe/Berlin") << qint64(1615786200)
                                         << "03/15/2021 06:30 AM UTC+1" << "03/15 06:30 AM" << "2021-03-15 06:30";
        // Midnight is 12:00 AM on the 12-hour clock but 00:00 on the other, and a zero offset is
        // still written with its plus sign.
        QTest::newRow("UTC after 2038") << QByteArray("UTC") << qint64(2208988800LL) << "01/01/2040 12:00 AM UTC+0"
                                        << "01/01 12:00 AM" << "2040-01-01 00:00";
    }
    void formattersUseTheOffsetAtTheDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, seconds);
        setZone(zone);
        QTEST(tvc_format_time_utc(seconds), "utc");
        QTEST(tvc_format_time_short(seconds), "shortText");
        QTEST(tvc_format_time_minutes(seconds), "minutes");
    }

    void isoTextIsUtcInEveryZone()
    {
        for (const QByteArray &zone : kZones) {
            setZone(zone);
            QCOMPARE(tvc_format_iso_time_utc(1625140800), QStringLiteral("2021-07-01T12:00:00Z"));
            QCOMPARE(tvc_format_iso_time_utc(2208988800LL), QStringLiteral("2040-01-01T00:00:00Z"));
            // Formatting and parsing must undo each other in each zone; a local offset slipping
            // into just one of them would show up here.
            QCOMPARE(tvc_parse_iso_time_utc(tvc_format_iso_time_utc(1615786200)), int64_t(1615786200));
        }
    }

    void koreanTextShowsLocalDigitsLabelledUtc()
    {
        setZone("Asia/Seoul");
        // The PM word comes from Qt's own locale data, so the expected text doesn't depend on how
        // the installed Qt spells it.
        const QString pm = QLocale(QLocale::Korean).pmText();
        // The input is in milliseconds: the trailing 999 is cut off, not rounded up. 14:30 is
        // Seoul's local time, although the text ends in UTC.
        QCOMPARE(tvc_format_msecs_korean(1615786200999LL), QStringLiteral("2021-03-15 14:30 %1 UTC").arg(pm));
    }

    void zeroOrLessGivesEmptyText()
    {
        // Zero is also what the parsers return for an empty text, so an unset time stays empty in
        // both directions. For the Korean formatter the same values count as milliseconds.
        for (const int64_t seconds : {int64_t(0), int64_t(-5)}) {
            QVERIFY(tvc_format_time_short(seconds).isEmpty());
            QVERIFY(tvc_format_time_utc(seconds).isEmpty());
            QVERIFY(tvc_format_time_minutes(seconds).isEmpty());
            QVERIFY(tvc_format_iso_time_utc(seconds).isEmpty());
            QVERIFY(tvc_format_msecs_korean(seconds).isEmpty());
        }
    }
};

TVC_TEST_GUILESS_MAIN(tst_date_time)

#include "tst_date_time.moc"
