// The camera as another program sees it: a consumer process loads the module by path, picks a
// type and reads samples; a writer process feeds the frame queue; the test serves the pipe.
#include "MediaProbe.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "frame-converter.h"
#include "shared-memory-queue.h"
#include "talvo-vcam.h"
#include "vcam-pipe-server.h"
#include "vcam-pipe.h"
#include "vcam-test-owner.h"
#include "vcam-test-pattern.h"
#include "vcam-test-queues.h"
#include "TestPaths.h"

#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using tvc::test::TestChildProcess;

struct Sample {
    long n = 0, us = 0, due = 0, previousReturn = -1;
    int width = 0, height = 0, format = 0, luma = -1;
};

// The consumer's output, line by line.
class Consumer {
public:
    explicit Consumer(const QString &program = tvc::test::treePath(TVC_VCAM_CONSUMER)) : m_program(program) {}
    ~Consumer() { m_process.killAndWait(); }

    void start(const QStringList &arguments, const QString &module = tvc::test::treePath(TVC_VCAM_MODULE))
    {
        m_process.start(m_program, QStringList{module} + arguments);
    }
    // Reads lines until one starts with the prefix; false when the consumer ends first.
    bool waitLine(const QByteArray &prefix, QByteArray *line = nullptr, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_process.canReadLine()) {
                const QByteArray got = m_process.readLine().trimmed();
                m_lines << got;
                if (got.startsWith("sample "))
                    m_samples << parse(got);
                if (got.startsWith(prefix)) {
                    if (line)
                        *line = got;
                    return true;
                }
            }
            if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }
    bool finish()
    {
        waitLine("done");
        return m_process.waitForFinished(30000) && m_process.exitCode() == 0;
    }
    void stop() { m_process.write("stop\n"); }
    const QList<QByteArray> &lines() const { return m_lines; }
    const QList<Sample> &samples() const { return m_samples; }

private:
    static Sample parse(const QByteArray &line)
    {
        const QList<QByteArray> parts = line.split(' ');
        Sample s;
        if (parts.size() < 6)
            return s;
        s.n = parts[1].toLong();
        s.us = parts[2].toLong();
        const QList<QByteArray> size = parts[3].split('x');
        s.width = size.value(0).toInt();
        s.height = size.value(1).toInt();
        s.format = parts[4].toInt();
        s.luma = parts[5].toInt();
        s.due = parts.value(6).toLong();
        s.previousReturn = parts.value(7, "-1").toLong();
        return s;
    }
    QString m_program;
    TestChildProcess m_process;
    QList<QByteArray> m_lines;
    QList<Sample> m_samples;
};

class Writer {
public:
    ~Writer() { m_process.killAndWait(); }
    // With a token to fill, the writer's queue is tokened.
    bool start(int cx, int cy, int fps, int frames, QByteArray *token = nullptr)
    {
        QStringList arguments{QString::number(cx), QString::number(cy), QString::number(fps), QString::number(frames)};
        if (token)
            arguments << QStringLiteral("tokened");
        m_process.start(tvc::test::treePath(TVC_VCAM_WRITER), arguments);
        if (!m_process.waitForReadyRead(20000))
            return false;
        const QByteArray line = m_process.readLine().trimmed();
        if (!token)
            return line == "ready";
        *token = line.mid(6);
        return line.startsWith("ready ") && frame_queue_token_valid(token->constData());
    }
    bool close()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(20000);
    }

private:
    TestChildProcess m_process;
};

using vcamtest::Owner;

void writeSizeFile(const QByteArray &text)
{
    const QString folder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/user");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/talvo-virtualcam.txt"));
    if (text.isNull()) {
        file.remove();
        return;
    }
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

} // namespace

class TestVcamCamera : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_serial = 0;

private slots:
    void init()
    {
        qputenv("TVC_VCAM_QUEUE_NAME", QByteArray("/tvc-camera-test-") + QByteArray::number(getpid()) + '-'
                                               + QByteArray::number(++m_serial));
        writeSizeFile(QByteArray());
    }
    // A writer the case killed leaves its queue behind.
    void cleanup() { vcamtest::removeQueues(); }

    void offeredTypes_data()
    {
        QTest::addColumn<QByteArray>("sizeFile");
        QTest::addColumn<QList<QByteArray>>("types");
        const QList<QByteArray> defaults{"type 201 1920x1080 333333", "type 200 1920x1080 333333",
                                         "type 301 1920x1080 333333"};
        QTest::newRow("no size file") << QByteArray() << defaults;
        QTest::newRow("size and interval")
                << QByteArray("1280x720x333333")
                << defaults + QList<QByteArray>{"type 201 1280x720 333333", "type 200 1280x720 333333",
                                                "type 301 1280x720 333333"};
        QTest::newRow("without interval") << QByteArray("1280x720") << defaults;
        QTest::newRow("odd width") << QByteArray("1281x720x333333") << defaults;
        QTest::newRow("same as the default") << QByteArray("1920x1080x333333") << defaults;
    }
    void offeredTypes()
    {
        QFETCH(QByteArray, sizeFile);
        QFETCH(QList<QByteArray>, types);
        writeSizeFile(sizeFile);
        Consumer consumer;
        consumer.start({"list"});
        QVERIFY(consumer.finish());
        QList<QByteArray> listed;
        for (const QByteArray &line : consumer.lines())
            if (line.startsWith("type "))
                listed << line;
        QCOMPARE(listed, types);
        // The camera and its library are free once released.
        QVERIFY(consumer.lines().contains("unload 1"));
    }

    void readyQueueWinsAndCurrentFollows()
    {
        writeSizeFile("1280x720x333333");
        Writer writer;
        QVERIFY(writer.start(640, 360, 30, 0));
        Consumer consumer;
        const QString file = m_dir.filePath(QStringLiteral("ready.nut"));
        consumer.start({"read", "-", "0", "0", "5", file});
        QByteArray current;
        QVERIFY(consumer.waitLine("current", &current));
        QCOMPARE(current, QByteArray("current 201 640x360 333333"));
        QVERIFY(consumer.finish());
    }

    void scaledAndConvertedFromTheQueue()
    {
        writeSizeFile("640x480x333333");
        Consumer consumer;
        const QString file = m_dir.filePath(QStringLiteral("yuy2.nut"));
        consumer.start({"read", "301", "640", "480", "200", file});
        QVERIFY(consumer.waitLine("current"));
        // Placeholder first: the dark background at the corner.
        QVERIFY(consumer.waitLine("sample 1 "));
        QCOMPARE(consumer.samples().first().luma, 16 + 11); // Y of (13, 13, 13)
        Writer writer;
        QVERIFY(writer.start(1920, 1080, 30, 0));
        // Frames of the writer: the corner's luma is its frame number.
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            const QList<Sample> &s = consumer.samples();
            int fromWriter = 0;
            for (const Sample &sample : s)
                fromWriter += sample.luma != 27;
            return fromWriter >= 5;
        }, 60000));
        consumer.stop();
        QVERIFY(consumer.finish());
        QFile last(file + QStringLiteral(".last"));
        QVERIFY(last.open(QIODevice::ReadOnly));
        const QByteArray got = last.readAll();
        QCOMPARE(got.size(), 640 * 480 * 2);
        const uint32_t frame = uint8_t(got[0]);
        const std::vector<uint8_t> source = vcamtest::pattern(1920, 1080, frame);
        frame_converter converter;
        frame_converter_set(&converter, FRAME_CONVERTER_YUY2, 640, 480, 1920, 1080);
        std::vector<uint8_t> expected(640 * 480 * 2);
        frame_converter_convert(&converter, expected.data(), source.data());
        QVERIFY(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t *>(got.constData())));

        const QJsonArray streams = tvc::test::probeStreams(file);
        QCOMPARE(streams.size(), 1);
        QCOMPARE(streams[0].toObject().value(QStringLiteral("width")).toInt(), 640);
        QCOMPARE(streams[0].toObject().value(QStringLiteral("height")).toInt(), 480);
        QCOMPARE(streams[0].toObject().value(QStringLiteral("codec_name")).toString(), QStringLiteral("rawvideo"));
    }

    void ownProcessFollowsTheQueue()
    {
        // The studio's own programs ("TalvoCast" in the executable's path) take the queue's size.
        const QString own = m_dir.filePath(QStringLiteral("TalvoCast-consumer"));
        QFile::remove(own);
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_VCAM_CONSUMER), own));
        QFile(own).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        Consumer consumer(own);
        const QString file = m_dir.filePath(QStringLiteral("own.nut"));
        consumer.start({"read", "-", "0", "0", "100000", file});
        QVERIFY(consumer.waitLine("sample 1 "));
        QCOMPARE(consumer.samples().first().width, 1920);
        Writer writer;
        QVERIFY(writer.start(1280, 720, 30, 0));
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            return !consumer.samples().isEmpty() && consumer.samples().last().width == 1280;
        }, 60000));
        const Sample s = consumer.samples().last();
        QCOMPARE(s.height, 720);
        QCOMPARE(s.format, 201);
        consumer.stop();
        QVERIFY(consumer.finish());
    }

    // A studio that names its queue's token over the pipe is read, also when a program of the
    // user writes a queue under the well-known name beside it; one that starts after the camera
    // is found by the camera's ticks.
    void theStudiosTokenedQueueIsRead_data()
    {
        QTest::addColumn<bool>("studioLater");
        QTest::newRow("studio first, another writer beside") << false;
        QTest::newRow("studio after the camera") << true;
    }

    void theStudiosTokenedQueueIsRead()
    {
        QFETCH(bool, studioLater);
        // In the studio's own programs the pin takes the size of the queue it reads.
        const QString own = m_dir.filePath(QStringLiteral("TalvoCast-consumer"));
        QFile::remove(own);
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_VCAM_CONSUMER), own));
        QFile(own).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        Owner owner;
        vcam_pipe_server_params params{nullptr, &owner, Owner::log, Owner::event};
        vcam_pipe_server_t *server = vcam_pipe_server_create(&params);
        // Gone at the case's end, also when a check failed.
        const std::unique_ptr<vcam_pipe_server_t *, void (*)(vcam_pipe_server_t **)> end(&server,
                                                                                          vcam_pipe_server_destroy);
        QVERIFY(vcam_pipe_server_listening(server));
        Writer studio, other;
        QByteArray token;
        auto startStudio = [&] {
            if (!studio.start(640, 360, 30, 0, &token))
                return false;
            QMutexLocker guard(&owner.lock);
            owner.token = token;
            return true;
        };
        Consumer consumer(own);
        bool otherSeen = false;
        auto last = [&] {
            consumer.waitLine("sample", nullptr, 200);
            for (const Sample &sample : consumer.samples())
                otherSeen = otherSeen || sample.width == 320;
            return consumer.samples().isEmpty() ? 0 : consumer.samples().last().width;
        };
        if (!studioLater) {
            QVERIFY(other.start(320, 180, 30, 0));
            QVERIFY(startStudio());
        }
        consumer.start({"read", "-", "0", "0", "100000", m_dir.filePath(QStringLiteral("tokened.nut"))});
        if (studioLater) {
            QVERIFY(consumer.waitLine("sample 1 "));
            QCOMPARE(consumer.samples().first().width, 1920);
            QVERIFY(startStudio());
        } else {
            QByteArray current;
            QVERIFY(consumer.waitLine("current", &current));
            QCOMPARE(current, QByteArray("current 201 640x360 333333"));
        }
        QVERIFY(tvc::test::waitFor([&] { return last() == 640; }, 60000));
        QVERIFY(tvc::test::waitFor([&] { return last() && consumer.samples().size() >= 30; }, 60000));
        QVERIFY(!otherSeen);
        consumer.stop();
        QVERIFY(consumer.finish());
        QVERIFY(studio.close());
        QMutexLocker guard(&owner.lock);
        QVERIFY(owner.tokenQuestions >= 1);
    }

    void frameRate()
    {
        Consumer consumer;
        const QString file = m_dir.filePath(QStringLiteral("rate.nut"));
        consumer.start({"read", "-", "0", "0", "106", file});
        QVERIFY(consumer.finish());
        QCOMPARE(consumer.samples().size(), 106);
        // Each sample is due at a fixed time of a 33.3333 ms clock (its start, on the monotonic clock
        // here) and comes no earlier. A slow or loaded machine makes the samples late, and a late
        // one is sent without a further wait once the consumer handed the previous one back: so in
        // each window of 30 samples at least one comes within half an interval of the later of its
        // due time and that return. A camera that waited an interval after each sample, or whose
        // clock ran slow, sends none so. The first ticks catch up on the time the placeholder
        // took to load: the count starts at the 16th sample.
        const QList<Sample> samples = consumer.samples();
        for (int from = 16; from < 106; from += 30) {
            long least = std::numeric_limits<long>::max();
            for (int k = from; k < from + 30; ++k) {
                const Sample &s = samples[k];
                QVERIFY2(std::abs(s.due - samples[k - 1].due - 33333) <= 1, qPrintable(QString::number(k)));
                QVERIFY2(s.us >= s.due - 1, qPrintable(QString::number(s.due - s.us) + " us early"));
                least = std::min(least, s.us - std::max(s.due, s.previousReturn));
            }
            QVERIFY2(least < 16667, qPrintable(QString::number(least) + " us"));
        }
        QCOMPARE(tvc::test::probeStreams(file).size(), 1);
    }

    void stalledWriterIsReopenedThenStoppingShowsThePlaceholder()
    {
        Writer writer;
        QVERIFY(writer.start(1920, 1080, 30, 10));
        Consumer consumer;
        consumer.start({"read", "-", "0", "0", "100000", m_dir.filePath(QStringLiteral("stall.nut"))});
        // 40 samples after the writer's last frame: each reopen finds the frame again.
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            int tail = 0;
            for (const Sample &s : consumer.samples())
                tail = s.luma == 10 ? tail + 1 : (tail ? -1000 : 0);
            return tail >= 40;
        }, 60000));
        for (const Sample &s : consumer.samples())
            QVERIFY2(s.luma >= 1 && s.luma <= 10, qPrintable(QString::number(s.luma)));
        // The writer stops: the placeholder comes back.
        QVERIFY(writer.close());
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            return consumer.samples().last().luma == 27;
        }, 60000));
        consumer.stop();
        QVERIFY(consumer.finish());
    }

    // A writer that dies leaves its queue ready; the next writer's queue, of another size, is
    // taken up once the old frame has been repeated.
    void aNewWriterAfterADeadOneIsTakenUp()
    {
        auto writerA = std::make_unique<Writer>();
        QVERIFY(writerA->start(640, 360, 30, 5));
        Consumer consumer;
        consumer.start({"read", "-", "0", "0", "100000", m_dir.filePath(QStringLiteral("dead.nut"))});
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            int fives = 0;
            for (const Sample &s : consumer.samples())
                fives += s.luma == 5;
            return fives >= 15;
        }, 60000));
        writerA.reset(); // killed: no stopping state
        const int before = consumer.samples().size();
        Writer writerB;
        QVERIFY(writerB.start(320, 180, 30, 0));
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            int fresh = 0;
            for (int i = before; i < consumer.samples().size(); ++i)
                fresh += consumer.samples()[i].luma != 5 && consumer.samples()[i].luma != 27;
            return fresh >= 10;
        }, 60000));
        consumer.stop();
        QVERIFY(consumer.finish());
    }

    void greyWithoutAPicture()
    {
        const QString folder = m_dir.filePath(QStringLiteral("bare"));
        QDir().mkpath(folder);
        const QString module = folder + QStringLiteral("/talvo-virtualcam-module64.so");
        QFile::remove(module);
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_VCAM_MODULE), module));
        Consumer consumer;
        consumer.start({"read", "-", "0", "0", "3", m_dir.filePath(QStringLiteral("grey.nut"))}, module);
        QVERIFY(consumer.finish());
        QCOMPARE(consumer.samples().size(), 3);
        QCOMPARE(consumer.samples().first().luma, 127);
    }

    void pipeStartStopHeartbeatAndRestart()
    {
        Owner owner;
        vcam_pipe_server_params params{nullptr, &owner, Owner::log, Owner::event};
        vcam_pipe_server_t *server = vcam_pipe_server_create(&params);
        Consumer consumer;
        consumer.start({"read", "-", "0", "0", "100000", m_dir.filePath(QStringLiteral("pipe.nut"))});
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_START) == 1; }, 30000));
        {
            QMutexLocker guard(&owner.lock);
            QVERIFY(owner.events.first().second.endsWith(" vcam-test-consumer"));
        }
        QVERIFY(tvc::test::waitFor([&] { return owner.count(VCAM_EVENT_HEARTBEAT) >= 2; }, 30000));

        // The server goes: the heartbeat ends and the camera goes on streaming.
        vcam_pipe_server_destroy(&server);
        consumer.waitLine("sample", nullptr, 1000);
        const int before = consumer.samples().size();
        QVERIFY(tvc::test::waitFor([&] {
            consumer.waitLine("sample", nullptr, 200);
            return consumer.samples().size() >= before + 45;
        }, 60000));
        // A new server: the camera's heartbeat finds it (no second start: one was written).
        Owner again;
        vcam_pipe_server_params params2{nullptr, &again, Owner::log, Owner::event};
        server = vcam_pipe_server_create(&params2);
        QVERIFY(tvc::test::waitFor([&] { return again.count(VCAM_EVENT_HEARTBEAT) >= 1; }, 30000));
        QCOMPARE(again.count(VCAM_EVENT_START), 0);
        consumer.stop();
        QVERIFY(consumer.finish());
        QVERIFY(tvc::test::waitFor([&] { return again.count(VCAM_EVENT_STOP) == 1; }, 30000));
        vcam_pipe_server_destroy(&server);
    }

    // In-process use: the host's clock gives the samples' times; a type is chosen among the
    // offered ones before the sink is attached.
    void samplesCarryTheClocksTimes()
    {
        void *library = dlopen(tvc::test::treePathUtf8(TVC_VCAM_MODULE), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        auto create = reinterpret_cast<tvc_vcam_t *(*)()>(dlsym(library, "tvc_vcam_create"));
        auto release = reinterpret_cast<unsigned long (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_release"));
        auto setType = reinterpret_cast<bool (*)(tvc_vcam_t *, const tvc_vcam_type *)>(dlsym(library, "tvc_vcam_set_type"));
        auto connect = reinterpret_cast<bool (*)(tvc_vcam_t *, tvc_vcam_sink_cb, void *)>(dlsym(library, "tvc_vcam_connect"));
        auto disconnect = reinterpret_cast<void (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_disconnect"));
        auto setClock = reinterpret_cast<void (*)(tvc_vcam_t *, tvc_vcam_clock_cb, void *)>(dlsym(library, "tvc_vcam_set_clock"));
        auto pause = reinterpret_cast<int (*)(tvc_vcam_t *)>(dlsym(library, "tvc_vcam_pause"));
        QVERIFY(create && release && setType && connect && disconnect && setClock && pause);
        tvc_vcam_t *camera = create();
        QVERIFY(camera);
        const tvc_vcam_type notOffered{TVC_VCAM_YUY2, 640, 480, 333333};
        QVERIFY(!setType(camera, &notOffered));
        const tvc_vcam_type i420{TVC_VCAM_I420, 1920, 1080, 333333};
        QVERIFY(setType(camera, &i420));

        struct Received {
            QMutex lock;
            QList<QPair<qint64, qint64>> times;
            QList<size_t> sizes;
        } received;
        auto sink = [](void *param, const tvc_vcam_sample *sample) {
            auto *r = static_cast<Received *>(param);
            QMutexLocker guard(&r->lock);
            r->times << qMakePair(qint64(sample->start), qint64(sample->stop));
            r->sizes << sample->size;
        };
        auto clock = [](void *, int64_t *now) {
            *now = 5000000000;
            return true;
        };
        setClock(camera, clock, nullptr);
        QVERIFY(connect(camera, sink, &received));
        QVERIFY(!connect(camera, sink, &received));
        QVERIFY(!setType(camera, &i420)); // not while attached
        QCOMPARE(pause(camera), 0);
        QVERIFY(tvc::test::waitFor([&] {
            QMutexLocker guard(&received.lock);
            return received.times.size() >= 3;
        }));
        disconnect(camera);
        {
            QMutexLocker guard(&received.lock);
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(received.times[i].first, 5000000000 + i * 333333);
                QCOMPARE(received.times[i].second, received.times[i].first + 333333);
                QCOMPARE(received.sizes[i], size_t(1920 * 1080 * 3 / 2));
            }
        }
        QCOMPARE(release(camera), 0ul);
        dlclose(library);
    }

    void noUnloadWhileACameraOrALockLives()
    {
        void *library = dlopen(tvc::test::treePathUtf8(TVC_VCAM_MODULE), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        auto create = reinterpret_cast<void *(*)()>(dlsym(library, "tvc_vcam_create"));
        auto release = reinterpret_cast<unsigned long (*)(void *)>(dlsym(library, "tvc_vcam_release"));
        auto addRef = reinterpret_cast<unsigned long (*)(void *)>(dlsym(library, "tvc_vcam_add_ref"));
        auto lock = reinterpret_cast<void (*)(bool)>(dlsym(library, "tvc_vcam_lock_server"));
        auto canUnload = reinterpret_cast<bool (*)()>(dlsym(library, "tvc_vcam_can_unload_now"));
        auto name = reinterpret_cast<const char *(*)()>(dlsym(library, "tvc_vcam_device_name"));
        QVERIFY(create && release && addRef && lock && canUnload && name);
        QCOMPARE(QByteArray(name()), QByteArray("Talvo Cast"));
        QVERIFY(canUnload());
        void *camera = create();
        QVERIFY(camera);
        QVERIFY(!canUnload());
        QCOMPARE(addRef(camera), 2ul);
        QCOMPARE(release(camera), 1ul);
        QVERIFY(!canUnload());
        QCOMPARE(release(camera), 0ul);
        QVERIFY(canUnload());
        lock(true);
        QVERIFY(!canUnload());
        lock(false);
        QVERIFY(canUnload());
        // Only the interface is exported.
        QVERIFY(!dlsym(library, "frame_queue_open"));
        QVERIFY(!dlsym(library, "_ZN5DShow12OutputFilterD2Ev"));
        dlclose(library);
    }
};

TVC_TEST_GUILESS_MAIN(TestVcamCamera)
#include "tst_vcam_camera.moc"
