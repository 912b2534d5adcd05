// The music dock's workers on threads of their own, over ffmpeg-made songs: covers taken out,
// shrunk and kept in the cover folder, the validity check, the ID3v2 hand-over; and the cover
// object rules (short buffers, names of one millisecond).
#include "CheckValidThread.h"
#include "GetCoverThread.h"
#include "SendThread.h"

#include "TVCBackgroundMusicView.h"

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "MediaProbe.h"
#include "TestEnvironment.h"

#include "obs-ext-mediainfo.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <util/base.h>

#include <mutex>

namespace {

// The path is not checked here, so a name with no file behind it also makes a song; the failure
// cases use this with none.mp3.
TVCBgmItemData localSong(const QString &path, int type = 0)
{
    TVCBgmItemData item;
    item.title = QFileInfo(path).fileName();
    item.duration_type = type;
    item.is_local_file = true;
    item.SetUrl(path, type);
    return item;
}

// Guards g_obsLog: the log handler appends from whichever thread logs, while the test thread
// reads.
std::mutex g_logMutex;
QStringList g_obsLog;

// The level is ignored, and vsnprintf cuts a line to the 1023 bytes that fit beside the
// terminating null.
void captureObsLog(int, const char *format, va_list args, void *)
{
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_obsLog << QString::fromUtf8(text);
}

} // namespace

// Qt Test runs initTestCase() first, then the test slots in the order declared, then
// cleanupTestCase(). makeSong() stands outside the slots section, so it is not run as a test.
class TestBgmWorkers : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Shared by covers(), validity() and id3v2HandOver(), whose workers are moved onto it. It runs
    // from the end of initTestCase() until cleanupTestCase(), so deleteLater() on a worker is
    // handled by its event loop.
    QThread thread;
    QString path(const QString &name) const { return dir.filePath(name); }

    // Works in two ffmpeg runs: one blue frame saved as a PNG, then a one-second tone with that
    // PNG mapped in as the attached picture. The second run needs the first one's file, so &&
    // skips it on failure. The PNG stays in the folder as name.png, which coverFolder() uses as a
    // path outside the cover folder.
    bool makeSong(const QString &name, const QString &coverSize)
    {
        const QString cover = path(name + ".png");
        return tvc::test::runFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=" + coverSize, "-frames:v", "1", cover}) &&
               tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", cover, "-map",
                                     "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v",
                                     "attached_pic", "-metadata", "title=" + name, path(name)});
    }

private slots:
    void initTestCase()
    {
        // Queued calls carry a song as a metatype, so registration comes before any test posts
        // one.
        TVCBgmItemData::RegisterMetaTypes();
        QVERIFY(dir.isValid());
        QVERIFY(makeSong("wide.mp3", "1000x500"));
        QVERIFY(makeSong("tall.mp3", "300x780"));
        QVERIFY(makeSong("square.mp3", "390x390"));
        QVERIFY(tvc::test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", path("b.wav")}));
        thread.start();
    }

    void cleanupTestCase()
    {
        thread.quit();
        // quit() only asks the event loop to end. Without the wait, the QThread member could be
        // destroyed while still running, which Qt treats as fatal.
        thread.wait();
    }

    void coverFolder()
    {
        const QString folder = GetCoverThread::CoverFolder();
        QCOMPARE(folder, tvc::test::TestEnvironment::root() + QStringLiteral("/cache/TalvoCast/musicImages"));
        // Masking leaves just the three tested flags, and comparing with an empty set demands that
        // none of them is granted.
        QCOMPARE(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        // Names of one millisecond still differ.
        const QString first = GetCoverThread::NewCoverPath();
        const QString second = GetCoverThread::NewCoverPath();
        QVERIFY(first != second);
        QVERIFY(QFileInfo(first).fileName().startsWith("musicImages-"));
        QVERIFY(first.endsWith(".png"));
        QVERIFY(GetCoverThread::IsInCoverFolder(first));
        QVERIFY(!GetCoverThread::IsInCoverFolder(path("wide.mp3.png")));
        // This path starts with the folder's own text but resolves to its parent, so a plain
        // prefix comparison would wrongly accept it.
        QVERIFY(!GetCoverThread::IsInCoverFolder(folder + "/../musicImages-1.png"));
        QVERIFY(!GetCoverThread::IsInCoverFolder(QString()));
    }

    void coverObjects()
    {
        tvc::test::LogCapture log;
        // Four bytes for each of 8 x 4 pixels make 128, exactly enough. With every byte 0x7f the
        // channel order cannot matter, but alpha does: read as premultiplied, the colours would
        // come out as 255 instead of 0x7f.
        QByteArray pixels(8 * 4 * 4, '\x7f');
        mi_cover_obj_t cover{reinterpret_cast<uint8_t *>(pixels.data()), uint32_t(pixels.size()), 8, 4};
        QImage image = GetCoverThread::CoverImageFromData(&cover);
        QCOMPARE(image.size(), QSize(8, 4));
        QCOMPARE(image.pixelColor(7, 3), QColor(0x7f, 0x7f, 0x7f, 0x7f));
        // Fewer bytes than the size tells: no over-read, the default cover instead.
        cover.size = uint32_t(pixels.size() - 1);
        QVERIFY(GetCoverThread::CoverImageFromData(&cover).isNull());
        QVERIFY(log.messages("main/bgm").contains(
            QStringLiteral("cover image size was not correct, width=[8], height=[4], size=[127].")));
        // The size is still 127 bytes, while 8 x 65535 pixels of four bytes would need 2097120.
        cover.height = 0xffffu;
        QVERIFY(GetCoverThread::CoverImageFromData(&cover).isNull());
        cover.data = nullptr;
        QVERIFY(GetCoverThread::CoverImageFromData(&cover).isNull());
        QVERIFY(GetCoverThread::CoverImageFromData(nullptr).isNull());
    }

    void covers()
    {
        // Created without a parent, because moveToThread() refuses an object that has one.
        auto *worker = new GetCoverThread;
        worker->moveToThread(&thread);
        // Answers come to this thread queued, as they reach the dock.
        QList<QPair<QImage, TVCBgmItemData>> previews;
        // Both lists are filled and read on the test thread only, so they need no lock.
        QList<TVCBgmItemData> finished;
        connect(worker, &GetCoverThread::GetPreviewImage, this,
                [&](const QImage &image, const TVCBgmItemData &song) { previews.append({image, song}); });
        connect(worker, &GetCoverThread::Finished, this, [&](const TVCBgmItemData &song) { finished.append(song); });
        TVCBgmItemData noUrl;
        noUrl.duration_type = 0;
        const QList<TVCBgmItemData> songs{localSong(path("wide.mp3")), localSong(path("tall.mp3")),
                                          localSong(path("square.mp3")), localSong(path("b.wav")), noUrl,
                                          localSong(path("none.mp3"))};
        for (const TVCBgmItemData &song : songs)
            QMetaObject::invokeMethod(worker, "GetCoverImage", Qt::QueuedConnection, Q_ARG(TVCBgmItemData, song));
        QTRY_COMPARE_WITH_TIMEOUT(previews.size(), songs.size(), 60000);
        // Every song gets a preview, but the one without a URL and the missing file never reach
        // Finished. That leaves the three covers and the WAV.
        QTRY_COMPARE(finished.size(), 4);

        // The longer side comes down to 390 with the ratio kept: 1000x500 becomes 390x195 and
        // 300x780 becomes 150x390, while 390x390 stays. The last three songs yield no image.
        const QList<QSize> sizes{{390, 195}, {150, 390}, {390, 390}, {}, {}, {}};
        for (int i = 0; i < songs.size(); ++i) {
            const QImage image = previews.at(i).first;
            QCOMPARE(previews.at(i).second.GetUrl(), songs[i].GetUrl());
            // A null QImage reports 0x0, whereas a default QSize is -1x-1, so the null case is
            // mapped by hand to match the empty entries in sizes.
            QCOMPARE(image.isNull() ? QSize() : image.size(), sizes[i]);
        }
        // The three covers are kept, each under its own name; the song without one gets a name
        // but no file.
        QStringList paths;
        for (int i = 0; i < 4; ++i) {
            const TVCBgmItemData song = finished.at(i);
            QVERIFY(GetCoverThread::IsInCoverFolder(song.cover_path));
            paths << song.cover_path;
            QCOMPARE(QFileInfo::exists(song.cover_path), i < 3);
        }
        QCOMPARE(QImage(paths[0]).size(), QSize(390, 195));
        // The bound leaves room for small shifts from colour conversion and scaling.
        QVERIFY(QImage(paths[0]).pixelColor(10, 10).blue() > 240);
        QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 4);
        // The worker lives on the other thread, so its deletion is left to that thread's event
        // loop.
        worker->deleteLater();
    }

    // The dock going while a cover is taken from a network song that never answers: the stop
    // does not wait for that open, and the songs queued behind it are dropped, not opened.
    void stopDropsQueuedCovers()
    {
        tvc::test::HttpTestServer server;
        QVERIFY(server.start());
        server.setDefaultResponse(tvc::test::HttpTestResponse::noAnswer());
        QThread coverThread;
        coverThread.start();
        // Also runs when a check fails and returns early. Connections are dropped first, since a
        // worker stuck in its open would keep wait() from returning. Being declared after the
        // server and the thread, the guard acts before either is destroyed.
        const auto ended = qScopeGuard([&]() {
            server.dropConnections();
            coverThread.quit();
            coverThread.wait();
        });
        auto *worker = new GetCoverThread;
        worker->moveToThread(&coverThread);
        for (int i = 1; i <= 3; ++i) {
            TVCBgmItemData song;
            song.duration_type = 0;
            song.is_local_file = false;
            song.SetUrl(server.urlString(QStringLiteral("/%1.mp3").arg(i)), 0);
            QMetaObject::invokeMethod(worker, "GetCoverImage", Qt::QueuedConnection, Q_ARG(TVCBgmItemData, song));
        }
        // Once a request has arrived, the worker is inside the first open and the other two songs
        // are still queued. Stopping earlier could pass without testing that state.
        QVERIFY(server.waitForRequests(1, 30000));

        const QList<QThread *> running = TVCBackgroundMusicView::StopWorkers({worker}, {&coverThread}, 100);
        // The stalled thread must be handed back as still running, with its connection still open.
        QCOMPARE(running, QList<QThread *>{&coverThread});
        QCOMPARE(server.openConnectionCount(), 1);

        // The stalled open ends; the worker goes without opening the two songs behind it.
        server.dropConnections();
        // The test has not called quit() itself at this point, so the thread can end only if
        // StopWorkers() asked it to.
        QVERIFY(coverThread.wait(30000));
        QCOMPARE(server.connectionCount(), 1);
        QCOMPARE(server.requestCount(), 1);
    }

    void validity()
    {
        auto *worker = new CheckValidThread;
        worker->moveToThread(&thread);
        QList<QPair<TVCBgmItemData, bool>> checked;
        connect(worker, &CheckValidThread::checkFinished, this,
                [&](const TVCBgmItemData &song, bool result) { checked.append({song, result}); });
        for (const char *name : {"b.wav", "none.mp3"})
            QMetaObject::invokeMethod(worker, "CheckUrlAvailable", Qt::QueuedConnection,
                                      Q_ARG(TVCBgmItemData, localSong(path(QString::fromUtf8(name)))));
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 2, 30000);
        QCOMPARE(checked.at(0).second, true);
        QCOMPARE(checked.at(1).second, false);
        // The song comes back with its URL unchanged even when the check fails, so the receiver
        // can tell which one it was.
        QCOMPARE(checked.at(1).first.GetUrl(), path("none.mp3"));
        worker->deleteLater();
    }

    void id3v2HandOver()
    {
        base_set_log_handler(captureObsLog, nullptr);
        auto *worker = new SendThread;
        worker->moveToThread(&thread);
        for (const char *name : {"b.wav", "wide.mp3"})
            QMetaObject::invokeMethod(worker, "DoWork", Qt::QueuedConnection,
                                      Q_ARG(TVCBgmItemData, localSong(path(QString::fromUtf8(name)))));
        // The condition is evaluated again at each poll. The lambda takes the lock only for the
        // lookup, so the handler can append between polls.
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                std::lock_guard<std::mutex> lock(g_logMutex);
                return !g_obsLog.filter("ID3v2 tag").isEmpty();
            }(),
            30000);
        worker->deleteLater();
        // The WAV was queued first and has no tag: one hand-over in all.
        std::lock_guard<std::mutex> lock(g_logMutex);
        QCOMPARE(g_obsLog.filter("ID3v2 tag").size(), 1);
        // A null handler puts the default libobs one back.
        base_set_log_handler(nullptr, nullptr);
    }
};

TVC_TEST_GUILESS_MAIN(TestBgmWorkers)
#include "tst_bgm_workers.moc"
