// The media information reader on ffmpeg-made songs: tags, the decoded cover, the raw ID3v2 tag
// and the open test per mode, local and over loopback HTTP, and the give-up on a stalled input.
#include "obs-ext-mediainfo.h"

#include "HttpTestServer.h"
#include "MediaProbe.h"
#include "TestFiles.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

// The songs are made once in initTestCase and then only read, both directly from the folder and
// through the HTTP server.
class TestObsExtMediaInfo : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A red 1000x500 cover, and a short song that carries it with its tags.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=1000x500", "-frames:v", "1", path("cover.png")}));
        // The sound is taken from the first input and the picture from the second, stored as an
        // attached picture and not as a video track. Title, artist and the two seconds are the
        // values the rows in modes_data expect.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-i", path("cover.png"),
                                      "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png",
                                      "-disposition:v", "attached_pic", "-id3v2_version", "3", "-metadata",
                                      "title=Morning Tune", "-metadata", "artist=The Testers", path("a.mp3")}));
        // A plain song with neither tags nor cover, for the rows where opening succeeds but there
        // is nothing to find.
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", path("b.wav")}));
        QVERIFY(tvc::test::writeFile(path("broken.mp3"), QByteArray(4096, 'x')));
    }

    void modes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist");
        QTest::addColumn<bool>("hasCover");
        QTest::addColumn<bool>("coverObj");
        QTest::addColumn<bool>("id3v2Obj");
        QTest::addColumn<qint64>("duration"); // the header modes leave it to the probe
        // The tags mode gives the texts, the length and the decoded cover, but not the raw tag.
        QTest::newRow("mp3 tags") << "a.mp3" << MI_OPEN_TAGS << true << "Morning Tune" << "The Testers" << true << true
                                  << false << 2000ll;
        // This mode gives the raw tag and notes that a cover exists without decoding it; title,
        // artist and length stay empty.
        QTest::newRow("mp3 id3v2") << "a.mp3" << MI_OPEN_ID3V2 << true << "" << "" << true << false << true << 0ll;
        QTest::newRow("mp3 test") << "a.mp3" << MI_OPEN_TEST << true << "" << "" << false << false << false << 0ll;
        QTest::newRow("wav tags") << "b.wav" << MI_OPEN_TAGS << true << "" << "" << false << false << false << 1000ll;
        // Opening succeeds although the file has no such tag: a missing tag shows as a null
        // object, not as a failure.
        QTest::newRow("wav id3v2") << "b.wav" << MI_OPEN_ID3V2 << true << "" << "" << false << false << false << 0ll;
        QTest::newRow("broken") << "broken.mp3" << MI_OPEN_TEST << false << "" << "" << false << false << false << 0ll;
        QTest::newRow("missing") << "none.mp3" << MI_OPEN_TAGS << false << "" << "" << false << false << false << 0ll;
    }

    // The same checks run whether the file opened or not, so a failed mi_open must leave a
    // structure that can be asked and freed.
    void modes()
    {
        QFETCH(QString, file);
        QFETCH(int, mode);
        QFETCH(bool, opens);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        QFETCH(bool, hasCover);
        QFETCH(bool, coverObj);
        QFETCH(bool, id3v2Obj);
        QFETCH(qint64, duration);
        media_info_t info;
        QCOMPARE(mi_open(&info, path(file).toUtf8().constData(), mode), opens);
        // QString::fromUtf8 makes an empty string of a null pointer, so a title that is absent
        // equals the empty text in the row.
        QCOMPARE(QString::fromUtf8(mi_get_string(&info, "title")), title);
        QCOMPARE(QString::fromUtf8(mi_get_string(&info, "artist")), artist);
        QCOMPARE(mi_get_bool(&info, "has_cover"), hasCover);
        // MP3 sound comes in whole frames with some padding, so the length may be 100 ms off: 1900
        // to 2100 pass for 2000.
        QVERIFY2(std::abs(mi_get_int(&info, "duration") - duration) <= 100,
                 qPrintable(QString::number(mi_get_int(&info, "duration"))));
        auto *cover = static_cast<mi_cover_obj_t *>(mi_get_obj(&info, "cover_obj"));
        QCOMPARE(cover != nullptr, coverObj);
        if (cover) {
            QCOMPARE(cover->width, 1000u);
            QCOMPARE(cover->height, 500u);
            // Four bytes for each pixel and no padding at the row ends: 1000 x 500 x 4 = 2000000,
            // so the last pixel begins at 1999996.
            QCOMPARE(cover->size, 1000u * 500u * 4u);
            // Red, opaque, in RGBA byte order, at both ends of the rows.
            for (uint32_t at : {0u, cover->size - 4}) {
                // The colour passes through conversions on its way, so red, green and blue get a
                // little slack, while alpha must be exactly 255.
                QVERIFY2(cover->data[at] > 240 && cover->data[at + 1] < 16 && cover->data[at + 2] < 16 &&
                             cover->data[at + 3] == 255,
                         qPrintable(QString::number(at)));
            }
        }
        auto *tag = static_cast<mi_id3v2_obj_t *>(mi_get_obj(&info, "id3v2_obj"));
        QCOMPARE(tag != nullptr, id3v2Obj);
        if (tag) {
            // An ID3v2 header alone takes 10 bytes, so a larger size means that frames follow it.
            QVERIFY(tag->size > 10);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(tag->data), 3), QByteArray("ID3"));
            // The tag holds the title frame.
            QVERIFY(QByteArray(reinterpret_cast<const char *>(tag->data), int(tag->size)).contains("Morning Tune"));
        }
        QVERIFY(!mi_get_obj(&info, "no such object"));
        mi_free(&info);
        // Once freed, the structure hands out null and no longer the old pointers; cover and tag
        // above must not be used past mi_free.
        QVERIFY(!mi_get_string(&info, "title"));
        QVERIFY(!mi_get_obj(&info, "cover_obj"));
        QVERIFY(!mi_get_obj(&info, "id3v2_obj"));
        // Both calls accept null, and returning from them is the whole check.
        mi_free(nullptr);
        mi_send_id3v2(nullptr);
    }

    void networkSongAndStall()
    {
        HttpTestServer server;
        QVERIFY(server.start() != 0);
        const QByteArray song = tvc::test::readFile(path("a.mp3"));
        QVERIFY(!song.isEmpty());
        server.route("GET", "/a.mp3", HttpTestResponse(200, song).addHeader("Content-Type", "audio/mpeg"));
        // The same song is served on both routes, so only the halt after 512 bytes can make the
        // difference between opening and giving up.
        server.route("GET", "/stall.mp3", HttpTestResponse(200, song).stallAfter(512));

        media_info_t info;
        QVERIFY(mi_open(&info, server.urlString("/a.mp3").toUtf8().constData(), MI_OPEN_TAGS));
        QCOMPARE(QString::fromUtf8(mi_get_string(&info, "title")), QStringLiteral("Morning Tune"));
        QVERIFY(mi_get_obj(&info, "cover_obj"));
        mi_free(&info);
        // The structure is used again after mi_free, and each open fills it afresh for its own
        // mode.
        QVERIFY(mi_open(&info, server.urlString("/a.mp3").toUtf8().constData(), MI_OPEN_ID3V2));
        QVERIFY(mi_get_obj(&info, "id3v2_obj"));
        mi_free(&info);

        // A song that stops arriving is given up after the time-out, not waited for.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!mi_open(&info, server.urlString("/stall.mp3").toUtf8().constData(), MI_OPEN_TAGS));
        const qint64 took = clock.elapsed();
        // The lower bound shows that the reader really waited for the time-out and did not fail at
        // once; the upper one allows 1500 ms for winding up.
        QVERIFY2(took >= MI_OPEN_TIMEOUT_MS - 100 && took < MI_OPEN_TIMEOUT_MS + 1500, qPrintable(QString::number(took)));
        QVERIFY(!mi_get_obj(&info, "cover_obj"));
        server.stop();
    }
};

TVC_TEST_GUILESS_MAIN(TestObsExtMediaInfo)
#include "tst_obs_ext_mediainfo.moc"
