// The virtual camera output under libobs: it writes the program's picture into the frame queue,
// whose token it tells the cameras over its pipe, writes the size file, and turns the camera
// pipe's requests into its signals.
#include "ObsPluginModule.h"
#include "ObsStockModule.h"
#include "ObsTestStartup.h"
#include "ObsTestVideo.h"
#include "shared-memory-queue.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestPaths.h"
#include "vcam-pipe.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <obs.hpp>

#include <atomic>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Written by signal handlers that may run on other threads while the test polls: the counters are
// atomic, and the list of clients needs the lock.
struct Signals {
    std::atomic<int> started{0}, stopped{0}, autoStart{0}, autoStop{0};
    QMutex lock;
    QStringList clients;
};

// Lines of a consumer process until one starts with the prefix.
bool waitLine(QProcess &process, const QByteArray &prefix, QByteArray *line = nullptr, int timeoutMs = 60000)
{
    // Lines that do not match are read and dropped, so calls on one process must ask for prefixes
    // in the order it prints them. Trimming removes the line end, which lets callers compare the
    // whole line.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const QByteArray got = process.readLine().trimmed();
            if (got.startsWith(prefix)) {
                if (line)
                    *line = got;
                return true;
            }
        }
        // Looked at after the buffered lines are used up, so the last words of a process that has
        // already ended are still found.
        if (process.state() == QProcess::NotRunning)
            return false;
        // Waits in short slices so that the deadline and the state of the process are looked at
        // again.
        process.waitForReadyRead(100);
    }
    return false;
}

} // namespace

class TestVirtualcamOutput : public QObject {
    Q_OBJECT
    tvc::test::ObsTestStartup m_obs;
    // Released by hand in cleanupTestCase; left to the destructor, it would go after libobs has
    // shut down.
    OBSSourceAutoRelease m_colour;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // Set before the plug-in is loaded and before any child process starts, which inherits it.
        // The process id keeps two runs at once from sharing a segment.
        qputenv("TVC_VCAM_QUEUE_NAME", QByteArray("/tvc-output-test-") + QByteArray::number(getpid()));
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(320, 180), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        OBSDataAutoRelease priv = obs_get_private_data();
        QVERIFY(obs_data_get_bool(priv, "vcamEnabled"));
        OBSDataAutoRelease settings = obs_data_create();
        // Opaque white: Y 235 in limited range.
        obs_data_set_int(settings, "color", 0xffffffff);
        // As large as the video set above, so white covers every pixel that is sampled later.
        obs_data_set_int(settings, "width", 320);
        obs_data_set_int(settings, "height", 180);
        m_colour = obs_source_create("color_source_v3", "colour", settings, nullptr);
        QVERIFY(m_colour);
        obs_set_output_source(0, m_colour);
    }
    void cleanupTestCase()
    {
        // The channel and the member each hold a reference, and both go before libobs is shut
        // down.
        obs_set_output_source(0, nullptr);
        m_colour = nullptr;
        tvc::test::shutdownObs();
        m_obs.stop();
        // The test writer's segment, under the well-known name.
        shm_unlink(frame_queue_name());
    }

    void programPictureReachesTheCamera()
    {
        // Declared before the output, so it is destroyed after it: a check that fails and returns
        // early leaves no live output with handlers pointing at a dead object.
        Signals seen;
        OBSOutputAutoRelease output = obs_output_create("virtualcam_output", "virtualcam_output", nullptr, nullptr);
        QVERIFY(output);
        signal_handler_t *handler = obs_output_get_signal_handler(output);
        // One handler serves four signals, as the data pointer picks the counter to raise.
        auto count = [](void *data, calldata_t *) { ++*static_cast<std::atomic<int> *>(data); };
        signal_handler_connect(handler, "start", count, &seen.started);
        signal_handler_connect(handler, "stop", count, &seen.stopped);
        signal_handler_connect(handler, "vcam_auto_start", count, &seen.autoStart);
        signal_handler_connect(handler, "vcam_auto_stop", count, &seen.autoStop);
        auto client = [](void *data, calldata_t *params) {
            auto *s = static_cast<Signals *>(data);
            QMutexLocker guard(&s->lock);
            s->clients << QString::fromUtf8(calldata_string(params, "process"));
        };
        signal_handler_connect(handler, "vcam_client_new", client, &seen);

        obs_output_set_media(output, obs_get_video(), obs_get_audio());
        QVERIFY(obs_output_start(output));
        QVERIFY(tvc::test::waitFor([&] { return seen.started.load() == 1; }));
        QFile size(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/user/talvo-virtualcam.txt"));
        QVERIFY(size.open(QIODevice::ReadOnly));
        // Compared whole, so a line end or a space would fail. The camera's "current" line below
        // must report the same size and interval.
        QCOMPARE(size.readAll(), QByteArray("320x180x333333"));
        // The output's queue has a token, which the pipe tells cameras: the well-known name is
        // free, and another writer of the user there does not reach them.
        tvc::test::TestChildProcess writer;
        // Its 64 x 64 differs from the output's 320 x 180, so the size the camera reports tells
        // which queue it reads. Waiting for "written" makes sure the rival frames exist first.
        writer.start(tvc::test::treePath(TVC_VCAM_WRITER), {"64", "64", "30", "1"});
        QVERIFY(waitLine(writer, "written"));
        // A camera opened once frames flow takes the queue's size.
        QVERIFY(tvc::test::waitFor([&] { return obs_output_get_total_frames(output) > 0; }));

        tvc::test::TestChildProcess consumer;
        const QString file = m_dir.filePath(QStringLiteral("program.nut"));
        consumer.start(tvc::test::treePath(TVC_VCAM_CONSUMER), {tvc::test::treePathUtf8(TVC_VCAM_MODULE), "read", "-", "0", "0", "40", file});
        QByteArray current;
        QVERIFY(waitLine(consumer, "current", &current));
        QCOMPARE(current, QByteArray("current 201 320x180 333333"));
        QVERIFY(waitLine(consumer, "done"));
        QVERIFY(consumer.waitForFinished(30000));
        QFile last(file + QStringLiteral(".last"));
        QVERIFY(last.open(QIODevice::ReadOnly));
        const QByteArray picture = last.readAll();
        // 4:2:0 video takes one and a half bytes a pixel: 57600 of brightness, then 28800 of
        // colour, 86400 in all.
        QCOMPARE(picture.size(), 320 * 180 * 3 / 2);
        // QByteArray holds plain char, which may be signed; without the cast 235 could read as
        // -21.
        QCOMPARE(int(uint8_t(picture[0])), 235);
        QCOMPARE(int(uint8_t(picture[320 * 90 + 160])), 235);
        // 100 bytes past the brightness plane, so a colour value; 128 is neutral, as white
        // requires.
        QCOMPARE(int(uint8_t(picture[320 * 180 + 100])), 128);
        // The writer is kept going until the camera has finished reading, and ends once its input
        // closes.
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(20000));
        {
            QMutexLocker guard(&seen.lock);
            QCOMPARE(seen.clients, QStringList{QStringLiteral("vcam-test-consumer")});
        }
        // Running already: no auto start for it.
        QCOMPARE(seen.autoStart.load(), 0);

        // Stopping may finish later than this call, so both the signal and the inactive state are
        // waited for; the next part needs the output off.
        obs_output_stop(output);
        QVERIFY(tvc::test::waitFor([&] { return seen.stopped.load() == 1 && !obs_output_active(output); }));

        // Off: a program opening the camera asks for the start, and its leaving for the stop.
        tvc::test::TestChildProcess later;
        later.start(tvc::test::treePath(TVC_VCAM_CONSUMER),
                    {tvc::test::treePathUtf8(TVC_VCAM_MODULE), "read", "-", "0", "0", "100000", m_dir.filePath(QStringLiteral("later.nut"))});
        QVERIFY(tvc::test::waitFor([&] { return seen.autoStart.load() == 1; }, 30000));
        // The consumer is told to leave by this line, so its orderly end is what raises the stop
        // signal.
        later.write("stop\n");
        QVERIFY(later.waitForFinished(30000));
        QVERIFY(tvc::test::waitFor([&] { return seen.autoStop.load() == 1; }, 30000));

        // A program that ends without its stop (a crash, a kill) stops the camera it started too.
        char path[256] = {};
        // The test now speaks to the pipe directly, at the default path, in place of a camera.
        QVERIFY(vcam_pipe_default_path(path, sizeof path));
        vcam_pipe_client_t *crashing = pipe_client_create(path);
        QVERIFY(crashing);
        const vcam_pipe_packet start = vcam::makePacket(u"/usr/bin/camapp", "{GUID-CRASH}", VCAM_REQUEST_START);
        QVERIFY(pipe_send_pkg(crashing, &start));
        // The counters run on from the consumer above, so the second request makes 2.
        QVERIFY(tvc::test::waitFor([&] { return seen.autoStart.load() == 2; }, 30000));
        // No stop request is sent before this: the closing of the connection alone has to bring
        // the second vcam_auto_stop.
        pipe_client_destroy(crashing);
        QVERIFY(tvc::test::waitFor([&] { return seen.autoStop.load() == 2; }, 30000));
        // Done while the output, and with it the handler, still exists; name, callback and data
        // match those given on connecting.
        signal_handler_disconnect(handler, "vcam_client_new", client, &seen);
        signal_handler_disconnect(handler, "vcam_auto_stop", count, &seen.autoStop);
        signal_handler_disconnect(handler, "vcam_auto_start", count, &seen.autoStart);
        signal_handler_disconnect(handler, "stop", count, &seen.stopped);
        signal_handler_disconnect(handler, "start", count, &seen.started);
    }
};

TVC_TEST_GUILESS_MAIN(TestVirtualcamOutput)
#include "tst_virtualcam_output.moc"
