// The frame queue: layout, the writer's create and close, tokened names and names another user
// took, what readers adopt and refuse, the repeat limit, and frames crossing from a writer in
// another process.
#include "OtherUser.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "shared-memory-queue.h"
#include "vcam-test-pattern.h"
#include "vcam-test-queues.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Most cases play writer and reader in one process, through separate queue handles. Where a writer
// has to die or be a stranger, a writer program is started or the test forks.
class TestFrameQueue : public QObject {
    Q_OBJECT

    int m_serial = 0;

    // Source and destination have the same size and format, so a read gives the slot's bytes
    // unchanged and can be compared with the written picture as a whole.
    static frame_converter copier(uint32_t cx, uint32_t cy)
    {
        frame_converter converter;
        frame_converter_set(&converter, FRAME_CONVERTER_NV12, int32_t(cx), int32_t(cy), int32_t(cx), int32_t(cy));
        return converter;
    }

    // A segment with the given header under the queue's name, as a foreign writer could leave it.
    static bool forge(const frame_queue_header &header, size_t size)
    {
        // O_EXCL makes this fail when the name is still taken, so a forged header never lands in
        // another segment.
        const int fd = shm_open(frame_queue_name(), O_CREAT | O_EXCL | O_RDWR, 0600);
        if (fd < 0)
            return false;
        // The new segment is filled with zeros by the system, so everything behind the header
        // reads as zero. If sizing fails, the mapping is skipped and the result is false.
        bool ok = ftruncate(fd, off_t(size)) == 0;
        void *map = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (map != MAP_FAILED) {
            std::memcpy(map, &header, sizeof header);
            munmap(map, size);
        }
        // The segment outlives both mapping and descriptor; it stays until its name is unlinked.
        close(fd);
        return ok && map != MAP_FAILED;
    }

    // Whether the reader's newest frame is the 8 x 8 picture with the stamp.
    static bool readsFrame(frame_queue_t *reader, const std::vector<uint8_t> &picture, uint64_t stamp)
    {
        // An 8 x 8 NV12 frame has 64 luma and 32 chroma bytes, 96 in all. The state is asked
        // first, so a queue that is not ready gives false without a read.
        const frame_converter converter = copier(8, 8);
        std::vector<uint8_t> out(96);
        uint64_t got = 0;
        return frame_queue_state(reader) == SHARED_QUEUE_STATE_READY
               && frame_queue_read(reader, &converter, out.data(), &got) && got == stamp && out == picture;
    }

    // The file of a tokened segment of the case's name.
    static QString tokenedFile(const std::string &token)
    {
        // The queue's name already begins with a slash, so it follows the directory directly.
        // Linux shows POSIX shared memory as files there, which lets the cases check for a segment
        // without opening a queue.
        return QStringLiteral("/dev/shm") + QString::fromUtf8(frame_queue_name()) + QLatin1Char('-')
               + QString::fromStdString(token);
    }

    // "ready <token>" of a tokened writer process.
    static std::string readyToken(tvc::test::TestChildProcess &writer)
    {
        // A timeout or any other line gives an empty string, which the callers catch because it is
        // not a valid token.
        if (!writer.waitForReadyRead(20000))
            return {};
        const QByteArray line = writer.readLine().trimmed();
        return line.startsWith("ready ") ? line.mid(6).toStdString() : std::string();
    }

private slots:
    // Qt Test calls this before every case and every data row, so the serial number gives each row
    // a name of its own. The process id keeps two runs at the same time apart.
    void init()
    {
        // Each case its own segment name, apart from other test runs on this machine.
        qputenv("TVC_VCAM_QUEUE_NAME", QByteArray("/tvc-queue-test-") + QByteArray::number(getpid()) + '-'
                                               + QByteArray::number(++m_serial));
    }
    // Also runs after a failed case, where the early return has skipped the closes.
    void cleanup() { vcamtest::removeQueues(); }

    void layout_data()
    {
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::addColumn<uint>("slot1");
        QTest::addColumn<uint>("slot2");
        QTest::addColumn<uint>("total");
        // The slots lie 128 bytes apart: a frame of 96 plus 32. For 12x8 it is 144 + 32 = 176,
        // rounded up to 192. The total is the 96-byte header and three such steps, here 96 + 3 *
        // 128 = 480.
        QTest::newRow("8x8") << 8u << 8u << 224u << 352u << 480u;
        QTest::newRow("12x8") << 12u << 8u << 288u << 480u << 672u;
        // 1280x720: d = 1382400.
        QTest::newRow("1280x720") << 1280u << 720u << 1382528u << 2764960u << 4147392u;
    }
    void layout()
    {
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        QFETCH(uint, slot1);
        QFETCH(uint, slot2);
        QFETCH(uint, total);
        uint32_t offsets[3], size = 0;
        frame_queue_layout(cx, cy, offsets, &size);
        // The first slot starts directly behind the header, whatever the frame size.
        QCOMPARE(offsets[0], 96u);
        QCOMPARE(offsets[1], slot1);
        QCOMPARE(offsets[2], slot2);
        QCOMPARE(size, total);

        // The segment the writer makes has that size and header.
        frame_queue_t *writer = frame_queue_create(cx, cy, 333333);
        QVERIFY(writer);
        // Opened past the queue's own reader, so the raw size, access rights and header fields are
        // checked as the system holds them.
        const int fd = shm_open(frame_queue_name(), O_RDONLY, 0);
        QVERIFY(fd >= 0);
        struct stat info {};
        QCOMPARE(fstat(fd, &info), 0);
        QCOMPARE(uint(info.st_size), total);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        auto *header = static_cast<const frame_queue_header *>(mmap(nullptr, total, PROT_READ, MAP_SHARED, fd, 0));
        // The mapping stays valid without the descriptor.
        close(fd);
        // Still starting: creating the queue publishes no frame, only the first write makes it
        // ready.
        QCOMPARE(header->state, 1u);
        QCOMPARE(header->offsets[1], slot1);
        QCOMPARE(header->offsets[2], slot2);
        QCOMPARE(header->cx, cx);
        QCOMPARE(header->interval, quint64(333333));
        munmap(const_cast<frame_queue_header *>(header), total);
        frame_queue_close(writer);
    }

    void secondWriterFailsAndLeavesTheFirst()
    {
        frame_queue_t *first = frame_queue_create(8, 8, 333333);
        QVERIFY(first);
        const std::vector<uint8_t> picture = vcamtest::pattern(8, 8, 5);
        // The picture is one block, so its chroma begins behind 8 * 8 = 64 luma bytes. The stamp
        // 77 identifies this frame further down.
        frame_queue_write(first, picture.data(), picture.data() + 64, 77);
        frame_queue_error error = FRAME_QUEUE_ERROR_NONE;
        // Asks for another size on purpose: had the second writer replaced or rewritten the
        // segment, the width read below would be 16 instead of 8.
        QVERIFY(!frame_queue_create_ex(16, 16, 333333, false, &error));
        QCOMPARE(int(error), int(FRAME_QUEUE_ERROR_BUSY));

        frame_queue_t *reader = frame_queue_open();
        QVERIFY(reader);
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        uint32_t cx = 0, cy = 0;
        QVERIFY(frame_queue_get_info(reader, &cx, &cy, nullptr));
        QCOMPARE(cx, 8u);
        const frame_converter converter = copier(8, 8);
        std::vector<uint8_t> out(96);
        uint64_t stamp = 0;
        QVERIFY(frame_queue_read(reader, &converter, out.data(), &stamp));
        QCOMPARE(stamp, quint64(77));
        QVERIFY(out == picture);

        // The writer's close: state 3 for the old reader, and the name is free for a new writer.
        frame_queue_close(first);
        // The reader's mapping outlives the unlinked name, which is how it still learns that the
        // writer has stopped.
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_STOPPING);
        QVERIFY(!frame_queue_read(reader, &converter, out.data(), nullptr));
        QVERIFY(!frame_queue_open());
        frame_queue_t *second = frame_queue_create(16, 16, 333333);
        QVERIFY(second);
        frame_queue_close(second);
        frame_queue_close(reader);
    }

    // Under a token: a fresh one at every create, also beside a live writer of the same user, and
    // the queue is found only by its token; the well-known name stays free for another writer.
    void tokenedQueueIsFoundOnlyByItsToken()
    {
        // Starts with a failure value, so the check below shows that a successful create writes
        // the result too.
        frame_queue_error error = FRAME_QUEUE_ERROR_SYSTEM;
        frame_queue_t *first = frame_queue_create_ex(8, 8, 333333, true, &error);
        QVERIFY(first);
        QCOMPARE(int(error), int(FRAME_QUEUE_ERROR_NONE));
        // Copied into a string, because the token is still needed after the queue that owns the
        // text is closed.
        const std::string token = frame_queue_token(first);
        QVERIFY2(frame_queue_token_valid(token.c_str()), token.c_str());
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(tokenedFile(token)).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        frame_queue_t *second = frame_queue_create_ex(8, 8, 333333, true, nullptr);
        QVERIFY(second);
        QVERIFY(token != frame_queue_token(second));
        const std::vector<uint8_t> picture = vcamtest::pattern(8, 8, 5);
        frame_queue_write(first, picture.data(), picture.data() + 64, 77);

        // Two queues are live here, yet neither is found under the well-known name.
        QVERIFY(!frame_queue_open());
        frame_queue_t *reader = frame_queue_open_token(token.c_str());
        QVERIFY(reader);
        QVERIFY(readsFrame(reader, picture, 77));
        frame_queue_close(reader);

        frame_queue_t *wellKnown = frame_queue_create(8, 8, 333333);
        QVERIFY(wellKnown);
        QCOMPARE(QByteArray(frame_queue_token(wellKnown)), QByteArray());
        // Texts that are no token open nothing, not even the well-known name's queue.
        std::string upper = token;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // In turn: a path, one digit too many, one too few, capital letters, and the right length
        // with a slash in it. The well-known queue is live at this point, so falling back to it
        // would open a reader and fail the case.
        for (const std::string &text : {std::string("../../dev/shm/x"), token + "0", token.substr(1), upper,
                                        std::string("/") + token.substr(1)}) {
            QVERIFY2(!frame_queue_token_valid(text.c_str()), text.c_str());
            QVERIFY2(!frame_queue_open_token(text.c_str()), text.c_str());
        }
        frame_queue_close(wellKnown);
        frame_queue_close(second);
        frame_queue_close(first);
        // Closing the writer has to remove the tokened name as well, not only the well-known one.
        QVERIFY(!QFile::exists(tokenedFile(token)));
    }

    // Another user of the machine made a segment under the well-known name first: a writer there
    // is told so and leaves it, no reader adopts it, and a writer under a token starts regardless.
    void nameTakenByAnotherUser()
    {
        if (geteuid() != 0)
            TVC_SKIP_NEEDS_OTHER_USER("playing another user needs root");
        // Taken before the fork and copied: the name contains the effective user id, so the child
        // would get a different one after changing its identity.
        const QByteArray name = frame_queue_name();
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The exit code tells the parent what went wrong: 9 for the change of user, 1 for the
            // segment. _exit leaves without running the exit handlers the child inherited from the
            // test program.
            if (!tvc::test::becomeOtherUser())
                _exit(9);
            const int fd = shm_open(name.constData(), O_CREAT | O_EXCL | O_RDWR, 0644);
            _exit(fd >= 0 && ftruncate(fd, 4096) == 0 ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        frame_queue_error error = FRAME_QUEUE_ERROR_NONE;
        QVERIFY(!frame_queue_create_ex(8, 8, 333333, false, &error));
        QCOMPARE(int(error), int(FRAME_QUEUE_ERROR_OTHER_USER));
        struct stat info {};
        QCOMPARE(stat((QByteArray("/dev/shm") + name).constData(), &info), 0);
        // Owner and size are as the other user left them, so the failed create neither replaced
        // nor resized the segment.
        QCOMPARE(info.st_uid, tvc::test::kOtherUid);
        QCOMPARE(info.st_size, off_t(4096));
        QVERIFY(!frame_queue_open());

        // The same error variable still holds the refusal from above and must come back as none.
        frame_queue_t *tokened = frame_queue_create_ex(8, 8, 333333, true, &error);
        QVERIFY(tokened);
        QCOMPARE(int(error), int(FRAME_QUEUE_ERROR_NONE));
        frame_queue_close(tokened);
    }

    // Each dead writer leaves a tokened segment that nobody asks for again: the next tokened
    // writer removes those of this user and leaves a live writer's alone.
    void deadWritersTokenedSegmentsAreRemoved()
    {
        tvc::test::TestChildProcess dead, live;
        dead.start(tvc::test::treePath(TVC_VCAM_WRITER), {"8", "8", "30", "1", "tokened"});
        const std::string deadToken = readyToken(dead);
        QVERIFY(frame_queue_token_valid(deadToken.c_str()));
        // The second writer has to start while the first still lives. Creating a tokened queue
        // clears away the segments of dead writers, so started after the kill it would itself
        // remove the one this case needs.
        live.start(tvc::test::treePath(TVC_VCAM_WRITER), {"8", "8", "30", "1", "tokened"});
        const std::string liveToken = readyToken(live);
        QVERIFY(frame_queue_token_valid(liveToken.c_str()));
        // Killed, the process never reaches its close, so the segment stays behind under its name.
        dead.killAndWait();
        QVERIFY(QFile::exists(tokenedFile(deadToken)));

        // This create is the step under test: the dead writer's file was there just before it and
        // is gone just after, while the live writer's remains.
        frame_queue_t *next = frame_queue_create_ex(8, 8, 333333, true, nullptr);
        QVERIFY(next);
        QVERIFY(!QFile::exists(tokenedFile(deadToken)));
        QVERIFY(QFile::exists(tokenedFile(liveToken)));
        frame_queue_t *reader = frame_queue_open_token(liveToken.c_str());
        QVERIFY(reader);
        frame_queue_close(reader);
        // The end of its input tells the writer program to finish. It then closes its queue in the
        // regular way, which removes the file.
        live.closeWriteChannel();
        QVERIFY(live.waitForFinished(20000));
        QVERIFY(!QFile::exists(tokenedFile(liveToken)));
        frame_queue_close(next);
    }

    void readerResolvesSlotsOnceReady()
    {
        frame_queue_t *writer = frame_queue_create(8, 8, 333333);
        QVERIFY(writer);
        frame_queue_t *reader = frame_queue_open();
        QVERIFY(reader);
        // A reader may attach before the first frame; it sees the queue as starting and gets
        // nothing to read yet.
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_STARTING);
        const frame_converter converter = copier(8, 8);
        std::vector<uint8_t> out(96, 0xEE);
        QVERIFY(!frame_queue_read(reader, &converter, out.data(), nullptr));
        // The filler is still there, so the failed read left the start of the destination alone.
        QCOMPARE(out[0], uint8_t(0xEE));

        // The first write fills slot 1: index 1.
        const std::vector<uint8_t> picture = vcamtest::pattern(8, 8, 1);
        frame_queue_write(writer, picture.data(), picture.data() + 64, 1);
        // The same reader, opened before any frame existed, has to pick up the change to ready
        // without being opened again.
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        QVERIFY(frame_queue_read(reader, &converter, out.data(), nullptr));
        QVERIFY(out == picture);
        frame_queue_close(reader);
        frame_queue_close(writer);
    }

    void stalledWriterGivesNineRepeatsThenNoFrame()
    {
        frame_queue_t *writer = frame_queue_create(8, 8, 333333);
        const std::vector<uint8_t> picture = vcamtest::pattern(8, 8, 3);
        frame_queue_write(writer, picture.data(), picture.data() + 64, 3);
        frame_queue_t *reader = frame_queue_open();
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        const frame_converter converter = copier(8, 8);
        std::vector<uint8_t> out(96);
        // The first read takes the frame as new. The loop then repeats it nine times, so the
        // eleventh call in all is the one that gets no frame.
        QVERIFY(frame_queue_read(reader, &converter, out.data(), nullptr));
        for (int repeat = 1; repeat <= 9; ++repeat)
            QVERIFY2(frame_queue_read(reader, &converter, out.data(), nullptr), qPrintable(QString::number(repeat)));
        QVERIFY(!frame_queue_read(reader, &converter, out.data(), nullptr));
        // A new frame is read again.
        frame_queue_write(writer, picture.data(), picture.data() + 64, 4);
        // Picture and size are the same as before, so a frame counts as new even when its content
        // has not changed.
        QVERIFY(frame_queue_read(reader, &converter, out.data(), nullptr));
        // A converter of another source size would read past the frame: refused.
        const frame_converter wrong = copier(16, 16);
        // Large enough for 16 * 16 * 3 / 2 = 384 bytes, so the destination matches the converter
        // and only the queue's frame is too small. The write below supplies a fresh frame, which
        // keeps the repeat limit out of it.
        std::vector<uint8_t> big(384);
        frame_queue_write(writer, picture.data(), picture.data() + 64, 5);
        QVERIFY(!frame_queue_read(reader, &wrong, big.data(), nullptr));
        frame_queue_close(reader);
        frame_queue_close(writer);
    }

    void forgedHeadersAreRefused_data()
    {
        // The number selects the header field that the switch in the test overwrites; each row
        // spoils exactly one field.
        QTest::addColumn<int>("field");
        QTest::addColumn<uint>("value");
        QTest::newRow("type 1") << 0 << 1u;
        // The chroma has half the width, so an odd width cannot be carried.
        QTest::newRow("odd width") << 1 << 7u;
        QTest::newRow("zero height") << 2 << 0u;
        // A 4000 x 8 frame needs 48000 bytes, while the segment made for 8 x 8 has 480.
        QTest::newRow("width beyond the segment") << 1 << 4000u;
        // The offset itself lies within the 480 bytes, but 448 + 96 = 544 does not: the end of the
        // frame has to be checked, not just its start.
        QTest::newRow("slot past the end") << 3 << 448u;
        // A frame at offset 0 would cover the 96-byte header.
        QTest::newRow("slot inside the header") << 4 << 0u;
    }
    void forgedHeadersAreRefused()
    {
        QFETCH(int, field);
        QFETCH(uint, value);
        frame_queue_header header{};
        uint32_t total = 0;
        frame_queue_layout(8, 8, header.offsets, &total);
        header.state = SHARED_QUEUE_STATE_READY;
        // Both indices stand as after a first write, so apart from the spoiled field the header
        // describes a ready queue.
        header.read_idx = header.write_idx = 1;
        header.cx = header.cy = 8;
        header.interval = 333333;
        switch (field) {
        case 0: header.type = value; break;
        case 1: header.cx = value; break;
        case 2: header.cy = value; break;
        case 3: header.offsets[2] = value; break;
        case 4: header.offsets[0] = value; break;
        }
        QVERIFY(forge(header, total));
        QVERIFY(!frame_queue_open());

        // Control: the same segment with the writer's header is adopted.
        shm_unlink(frame_queue_name());
        // Restores every field a row may have spoiled. That this header is accepted shows that the
        // refusal above came from the one changed value.
        frame_queue_layout(8, 8, header.offsets, &total);
        header.type = 0;
        header.cx = header.cy = 8;
        QVERIFY(forge(header, total));
        frame_queue_t *reader = frame_queue_open();
        QVERIFY(reader);
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        frame_queue_close(reader);
    }

    // A reader copying while the writer laps it never gets a mixed frame as a frame.
    void tornCopiesAreNotDelivered()
    {
        constexpr uint32_t cx = 640, cy = 360;
        frame_queue_t *writer = frame_queue_create(cx, cy, 333333);
        std::vector<std::vector<uint8_t>> pictures;
        for (uint8_t value : {uint8_t(40), uint8_t(120), uint8_t(200)})
            pictures.emplace_back(size_t(cx) * cy * 3 / 2, value);
        // One frame is written before the thread starts, so the reader finds the queue ready at
        // once.
        frame_queue_write(writer, pictures[0].data(), pictures[0].data() + cx * cy, 0);
        std::atomic<bool> stop{false};
        std::thread writing([&] {
            for (uint32_t n = 1; !stop.load(); ++n)
                frame_queue_write(writer, pictures[n % 3].data(), pictures[n % 3].data() + cx * cy, n);
        });
        frame_queue_t *reader = frame_queue_open();
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        const frame_converter converter = copier(cx, cy);
        std::vector<uint8_t> out(size_t(cx) * cy * 3 / 2);
        int delivered = 0, mixed = 0;
        for (int i = 0; i < 3000; ++i) {
            // A refused read is expected here and simply passed over; only delivered frames are
            // examined.
            if (!frame_queue_read(reader, &converter, out.data(), nullptr))
                continue;
            ++delivered;
            if (std::count(out.begin(), out.end(), out[0]) != qsizetype(out.size()))
                ++mixed;
        }
        stop = true;
        // The thread writes through the queue handle, so it must have ended before the writer is
        // closed.
        writing.join();
        QCOMPARE(mixed, 0);
        // Without a single delivered frame, the count of mixed ones would be zero and prove
        // nothing.
        QVERIFY(delivered > 0);
        frame_queue_close(reader);
        frame_queue_close(writer);
    }

    void framesFromAWriterInAnotherProcess()
    {
        tvc::test::TestChildProcess writer;
        // The fourth argument is the number of the last frame: the checks below expect it both as
        // the stamp and in the picture.
        writer.start(tvc::test::treePath(TVC_VCAM_WRITER), {"64", "48", "30", "20"});
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        // A second writer process is refused while the first holds the name.
        tvc::test::TestChildProcess second;
        second.start(tvc::test::treePath(TVC_VCAM_WRITER), {"64", "48", "30", "1"});
        QVERIFY(second.waitForFinished(20000));
        // The writer program reports a refused queue with exit code 2.
        QCOMPARE(second.exitCode(), 2);

        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));
        // Opened only after the writer has reported its frames as written, so the newest one is
        // known to be number 20.
        frame_queue_t *reader = frame_queue_open();
        QVERIFY(reader);
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_READY);
        const frame_converter converter = copier(64, 48);
        std::vector<uint8_t> out(64 * 48 * 3 / 2);
        uint64_t stamp = 0;
        QVERIFY(frame_queue_read(reader, &converter, out.data(), &stamp));
        QCOMPARE(stamp, quint64(20));
        QVERIFY(out == vcamtest::pattern(64, 48, 20));
        // Ends the writer through its input rather than by a kill, so that it closes the queue and
        // the reader sees it stop.
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(20000));
        QCOMPARE(frame_queue_state(reader), SHARED_QUEUE_STATE_STOPPING);
        QVERIFY(!frame_queue_read(reader, &converter, out.data(), nullptr));
        frame_queue_close(reader);
    }

    // A writer that dies leaves its segment: the next writer takes the name over, and a reader
    // of the old segment keeps its view.
    void deadWritersSegmentIsReplaced()
    {
        tvc::test::TestChildProcess writer;
        writer.start(tvc::test::treePath(TVC_VCAM_WRITER), {"64", "48", "30", "5"});
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(writer.waitForReadyRead(20000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));
        // Attached while the writer lives, because this reader has to keep its view when the name
        // passes to another segment.
        frame_queue_t *old = frame_queue_open();
        QVERIFY(old);
        writer.killAndWait();
        // A killed writer sets no stopping state, so to its reader the queue still looks ready.
        QCOMPARE(frame_queue_state(old), SHARED_QUEUE_STATE_READY);
        // Another size than the dead writer's, so the width read below tells which of the two
        // segments the name now leads to.
        frame_queue_t *next = frame_queue_create(32, 32, 333333);
        QVERIFY(next);
        // The live one is not taken over.
        QVERIFY(!frame_queue_create(32, 32, 333333));
        frame_queue_t *reader = frame_queue_open();
        uint32_t cx = 0;
        QVERIFY(frame_queue_get_info(reader, &cx, nullptr, nullptr));
        QCOMPARE(cx, 32u);
        frame_queue_close(reader);
        const frame_converter converter = copier(64, 48);
        std::vector<uint8_t> out(64 * 48 * 3 / 2);
        // The name belongs to the new segment by now, but this mapping still holds the old one
        // with its last frame, number 5.
        QVERIFY(frame_queue_read(old, &converter, out.data(), nullptr));
        QVERIFY(out == vcamtest::pattern(64, 48, 5));
        frame_queue_close(old);
        frame_queue_close(next);
    }

    // A second user of the machine has a queue of its own beside the first user's: its studio
    // makes it, its cameras read it, and neither meets the other's frames.
    void anotherUserHasAQueueOfItsOwn()
    {
        if (geteuid() != 0)
            TVC_SKIP_NEEDS_OTHER_USER("taking a second user's identity needs root");
        frame_queue_t *mine = frame_queue_create(8, 8, 333333);
        QVERIFY(mine);
        const std::vector<uint8_t> picture = vcamtest::pattern(8, 8, 5);
        frame_queue_write(mine, picture.data(), picture.data() + 64, 77);
        // Copied into a string, because the text from frame_queue_name is valid only until this
        // thread's next call, and the child makes one.
        const std::string myName = frame_queue_name();

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // As "nobody": 4 the first user's name, 1 no queue of its own, 2 its camera finds
            // none, 3 no frame, 5 or 6 another frame than its own.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(9);
            // Same process image and same environment, so only the user id in the name can make it
            // differ.
            if (myName == frame_queue_name())
                _exit(4);
            frame_queue_t *theirs = frame_queue_create(8, 8, 333333);
            if (!theirs)
                _exit(1);
            // Picture and stamp both differ from the first user's (9 and 99 against 5 and 77), so
            // a frame from the wrong queue is noticed either way.
            const std::vector<uint8_t> other = vcamtest::pattern(8, 8, 9);
            frame_queue_write(theirs, other.data(), other.data() + 64, 99);
            frame_queue_t *reader = frame_queue_open();
            if (!reader || frame_queue_state(reader) != SHARED_QUEUE_STATE_READY)
                _exit(2);
            const frame_converter converter = copier(8, 8);
            std::vector<uint8_t> out(96);
            uint64_t stamp = 0;
            const bool read = frame_queue_read(reader, &converter, out.data(), &stamp);
            // Closed by hand because _exit runs no cleanup; closing the writer also removes the
            // second user's name from the machine.
            frame_queue_close(reader);
            frame_queue_close(theirs);
            _exit(!read ? 3 : stamp != 99 ? 5 : out != other ? 6 : 0);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);

        // The first user's camera still reads its own frame.
        frame_queue_t *reader = frame_queue_open();
        QVERIFY(reader);
        QVERIFY(readsFrame(reader, picture, 77));
        frame_queue_close(reader);
        frame_queue_close(mine);
    }
};

TVC_TEST_GUILESS_MAIN(TestFrameQueue)
#include "tst_frame_queue.moc"
