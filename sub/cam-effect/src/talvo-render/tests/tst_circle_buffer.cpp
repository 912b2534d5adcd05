// The shared-memory ring: its byte layout seen by another process, the late-reader rule, refused
// writes, foreign write counts and lock holders that hang or die.

#include "CircleBufferIPC.h"
#include "NamedHandles.h"

#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program plays two roles: started plainly it runs the tests, and started with the environment
// variable below set it becomes a child that does one job on a ring and reports through standard
// output and its exit code. The tests launch their own executable this way to see the shared
// memory from outside the process. Ring objects that share a name share one mapping, so the tests
// use different names, and each can count its writes from zero.
const char *const kChildMode = "TVC_RING_CHILD";
constexpr int kPatienceMs = 30000;

// The width, height and timestamp make a record traceable to its write: id 2 gives width 1282 and
// timestamp 2000000000. Fields not set here stay zero, which the byte comparison in the layout
// test relies on.
VideoItemInfo videoInfo(std::int32_t id)
{
    VideoItemInfo info {};
    info.has_audio = 1;
    info.width = 1280 + id;
    info.height = 720;
    info.timestamp = 1000000000LL * id;
    info.write_ms = 77;
    info.luid_low = 0xA1B2C3D4u;
    info.luid_high = -2;
    return info;
}

// The mapping's file, found by the tail of its name, as any process of this user may map it.
QString mappingFile(const QString &ring)
{
    // The wildcard covers the part of the file name the caller does not know. Unless exactly one
    // file matches, the result is a null string, so an ambiguous match counts as a failure instead
    // of picking a ring at random.
    const QStringList found = QDir("/dev/shm").entryList({QString("tvc-%1-*-buffer-name-%2-0").arg(::geteuid()).arg(ring)},
                                                         QDir::Files | QDir::System);
    return found.size() == 1 ? "/dev/shm/" + found.first() : QString();
}

// "dump": the mapping's bytes in hex through a mmap of its own. "read": a reader of the video
// ring of prefix argv[1], reading twice. "hold": holds the ring's item mutex 0 until killed.
int runChild(const QString &mode, const QString &arg)
{
    if (mode == QLatin1String("dump")) {
        const QString path = mappingFile(arg);
        // An empty path from mappingFile makes open fail, so a missing ring ends in exit code 2,
        // which childOutput turns into "child failed".
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            return 2;
        void *bytes = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (bytes == MAP_FAILED)
            return 3;
        std::printf("%s\n", QByteArray(static_cast<const char *>(bytes), static_cast<int>(st.st_size)).toHex().constData());
        return 0;
    }
    if (mode == QLatin1String("read")) {
        SharedHandleBuffer ring(arg.toStdString());
        if (ring.Open() != 0)
            return 2;
        for (int i = 0; i < 2; ++i) {
            VideoItemInfo info {};
            std::uint64_t handle = 0;
            if (ring.Read(&info, sizeof info, &handle, sizeof handle))
                std::printf("%d %llu\n", info.width, static_cast<unsigned long long>(handle));
            else
                std::printf("none\n");
        }
        return 0;
    }
    if (mode == QLatin1String("hold")) {
        SharedHandleBuffer ring(arg.toStdString());
        // The ring is never opened here; it only supplies the name of the mutex, which is the one
        // the parent's writer takes for item 0.
        TVCHandle item = CreateOrOpenMutex(ring.ObjectName("mutex-item", 0).c_str());
        std::printf(WaitHandle(item, 1000) ? "held\n" : "failed\n");
        // Standard output is a pipe here and therefore buffered, and this process does not end
        // soon. Without the flush the parent would wait for the "held" line until its patience ran
        // out.
        std::fflush(stdout);
        // The parent normally kills this process long before; the limit keeps it from holding the
        // mutex forever if the parent is gone.
        QThread::sleep(60);
        return 0;
    }
    return 9;
}

void startChild(QProcess &process, const QString &mode, const QString &arg)
{
    // Starting from the parent's environment passes on the XDG_RUNTIME_DIR that main sets, so the
    // child works in the same runtime folder as the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMode, mode);
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {arg});
}

QByteArray childOutput(const QString &mode, const QString &arg)
{
    QProcess process;
    startChild(process, mode, arg);
    // A timeout and a nonzero exit code both give a text that no test expects, so a broken child
    // shows up as a failed comparison.
    if (!process.waitForFinished(kPatienceMs) || process.exitCode() != 0)
        return "child failed";
    return process.readAllStandardOutput();
}

// A reader that never jumps ahead.
class OldestFirstRing : public CircleBufferIPC {
public:
    explicit OldestFirstRing(const std::string &name) : CircleBufferIPC(name.c_str(), 0, 28, 10, 19200) {}
    bool SkipToNewest() const override { return false; }
};

// What the process prints on its standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture()
    {
        // Text still in the stdio buffer belongs to the real output; it has to leave before
        // descriptor 1 is redirected, or it would land in the captured file.
        std::fflush(stdout);
        saved = ::dup(1);
        file.open();
        ::dup2(file.handle(), 1);
    }
    ~StdoutCapture() { restore(); }
    QByteArray text()
    {
        restore();
        // Descriptor 1 was a duplicate of the file's handle and shared its position, so the
        // position stands after the printed text and must go back to the start before reading.
        file.seek(0);
        return file.readAll();
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        // Marks the output as restored, so the destructor does nothing after text() and the closed
        // descriptor is not used twice.
        saved = -1;
    }
    QTemporaryFile file;
    int saved = -1;
};

} // namespace

class TestCircleBuffer : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void layoutSeenByAnotherProcess();
    void lateReader_data();
    void lateReader();
    void refusedWrites();
    void foreignWriteCount();
    void hungAndDeadLockHolders();
};

void TestCircleBuffer::sizes_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("stride");
    QTest::addColumn<qint64>("mapping");
    // An item is its info plus its data, rounded up to a multiple of 32: 30 + 8 = 38 becomes 64.
    // The header is the 8-byte write count plus the extension, rounded the same way: 8 becomes 32.
    // The mapping is then 32 + 2 * 64 = 160.
    QTest::newRow("video") << 0 << 30 << 2 << 8 << 32 << 64 << qint64(160);
    QTest::newRow("audio") << 0 << 28 << 10 << 19200 << 32 << 19232 << qint64(32 + 10 * 19232);
    QTest::newRow("extension 24") << 24 << 1 << 1 << 31 << 32 << 32 << qint64(64);
    // One byte past the boundary on both sides: the header needs 8 + 25 = 33 and the item 1 + 32 =
    // 33, so both round up to 64. The row above fills exactly 32 in each.
    QTest::newRow("extension 25") << 25 << 1 << 1 << 32 << 64 << 64 << qint64(128);
}

void TestCircleBuffer::sizes()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, n);
    QFETCH(int, c);
    // The ring is not opened: sizes and object names follow from the constructor's arguments
    // alone.
    CircleBufferIPC ring(QTest::currentDataTag(), a, b, n, c);
    QTEST(ring.HeaderSize(), "header");
    QTEST(ring.ItemStride(), "stride");
    QTEST(qint64(ring.MappingSize()), "mapping");
    QCOMPARE(ring.ObjectName("mutex-item", 1), "mutex-item-" + std::string(QTest::currentDataTag()) + "-1");
}

void TestCircleBuffer::layoutSeenByAnotherProcess()
{
    SharedHandleBuffer writer("layout-");
    QVERIFY(!writer.IsOpen());
    QCOMPARE(writer.Open(), 0);
    // Opening an already open ring succeeds again.
    QCOMPARE(writer.Open(), 0);
    QCOMPARE(writer.Name(), std::string("layout-camera_video_output"));
    for (std::int32_t id = 0; id < 3; ++id) {
        const VideoItemInfo info = videoInfo(id);
        const std::uint64_t handle = 100 + id;
        QVERIFY(writer.Write(&info, sizeof info, &handle, sizeof handle));
    }
    const QByteArray bytes = QByteArray::fromHex(childOutput("dump", "layout-camera_video_output").trimmed());
    QCOMPARE(bytes.size(), 160);
    // The zero fill is part of the check: the rest of the header and the padding after each item's
    // 38 bytes must have stayed zero.
    QByteArray expected(160, '\0');
    const std::int64_t count = 3;
    std::memcpy(expected.data(), &count, 8);
    // The third write went to item 0 again; item 1 keeps the second.
    for (const auto &[offset, id] : {std::pair<int, int> {32, 2}, {96, 1}}) {
        const VideoItemInfo info = videoInfo(id);
        const std::uint64_t handle = 100 + id;
        std::memcpy(expected.data() + offset, &info, 30);
        std::memcpy(expected.data() + offset + 30, &handle, 8);
    }
    QCOMPARE(bytes.toHex(), expected.toHex());
    // Field offsets of the record, as the reader's side reads them.
    QCOMPARE(static_cast<unsigned char>(bytes[33]), 1);
    std::int32_t width = 0;
    // The first item starts at byte 32 and the width sits at byte 2 of the record, unaligned,
    // hence the copy instead of a cast.
    std::memcpy(&width, bytes.constData() + 32 + 2, 4);
    QCOMPARE(width, 1282);

    // Two more writes: a reader in another process that starts now reads write number 4 from
    // item 0, then nothing.
    for (std::int32_t id = 3; id < 5; ++id) {
        const VideoItemInfo info = videoInfo(id);
        const std::uint64_t handle = 100 + id;
        QVERIFY(writer.Write(&info, sizeof info, &handle, sizeof handle));
    }
    // Five writes are numbered 0 to 4, and 4 % 2 puts the newest in item 0. A reader that starts
    // now skips the older ones, gets width 1280 + 4 and handle 100 + 4, and has nothing left for
    // its second read.
    QCOMPARE(childOutput("read", "layout-"), QByteArray("1284 104\nnone\n"));

    // A second ring object on the same name shares the bytes and does not zero them.
    SharedHandleBuffer again("layout-");
    QCOMPARE(again.Open(), 0);
    VideoItemInfo info {};
    std::uint64_t handle = 0;
    QVERIFY(again.Read(&info, sizeof info, &handle, sizeof handle));
    QCOMPARE(handle, std::uint64_t(104));
}

void TestCircleBuffer::lateReader_data()
{
    QTest::addColumn<bool>("skip");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("warned");
    // The first read happens after `before` writes, the next after `after` more.
    QTest::newRow("fresh reader jumps to newest") << true << 5 << 0 << 4 << -1 << false;
    // The reader took write 2 and wants number 3. With 10 writes made, the 10 items hold numbers 0
    // to 9, so it continues in order without jumping.
    QTest::newRow("3 behind 10 is still held") << true << 3 << 7 << 2 << 3 << false;
    // With 3 + 11 = 14 writes, number 13 has replaced number 3 in item 3. The reader has lost
    // data, so it warns and goes to the newest, 13.
    QTest::newRow("overwritten: jump to newest") << true << 3 << 11 << 2 << 13 << true;
    QTest::newRow("oldest first from 0") << false << 3 << 0 << 0 << 1 << false;
    // The reader wants number 1, but after 14 writes the ring holds only 4 to 13. Without the jump
    // it resumes at 14 - 10 = 4.
    QTest::newRow("overwritten: oldest still held") << false << 3 << 11 << 0 << 4 << true;
    QTest::newRow("nothing written") << true << 0 << 0 << -1 << -1 << false;
}

void TestCircleBuffer::lateReader()
{
    QFETCH(bool, skip);
    QFETCH(int, before);
    QFETCH(int, after);
    const std::string name = std::string("late-") + QTest::currentDataTag();
    CircleBufferIPC writer(name.c_str(), 0, 28, 10, 19200);
    std::unique_ptr<CircleBufferIPC> reader(skip ? new CircleBufferIPC(name.c_str(), 0, 28, 10, 19200)
                                                 : new OldestFirstRing(name));
    QCOMPARE(writer.Open(), 0);
    QCOMPARE(reader->Open(), 0);
    std::int32_t id = 0;
    const auto write = [&](int count) {
        for (int i = 0; i < count; ++i) {
            AudioItemInfo info {};
            // The frame count carries the write's number, so what read returns tells which write
            // was found; -1 stands for no read.
            info.frames = id++;
            const char data[4] = {1, 2, 3, 4};
            QVERIFY(writer.Write(&info, sizeof info, data, sizeof data));
        }
    };
    const auto read = [&] {
        AudioItemInfo info {};
        char data[4] = {};
        return reader->Read(&info, sizeof info, data, sizeof data) ? info.frames : -1;
    };
    write(before);
    QTEST(read(), "first");
    write(after);
    // Capturing begins just before the second read, so the text checked below comes from that read
    // alone.
    StdoutCapture out;
    QTEST(read(), "next");
    const QByteArray printed = out.text();
    QFETCH(bool, warned);
    QCOMPARE(printed.startsWith("Warning : Lost data because late to read buffer. writeCount:"), warned);
}

void TestCircleBuffer::refusedWrites()
{
    SharedHandleBuffer ring("refused-");
    const VideoItemInfo info = videoInfo(1);
    const std::uint64_t handle = 1;
    QVERIFY(!ring.Write(&info, 30, &handle, 8)); // not open
    QCOMPARE(ring.Open(), 0);
    // The info size must be exactly 30, while the data may not exceed the item's 8 bytes or be
    // negative.
    QVERIFY(!ring.Write(&info, 29, &handle, 8));
    QVERIFY(!ring.Write(&info, 30, &handle, 9));
    QVERIFY(!ring.Write(&info, 30, &handle, -1));
    VideoItemInfo out {};
    std::uint64_t got = 0;
    QVERIFY(!ring.Read(&out, 30, &got, 8)); // nothing written
    QVERIFY(ring.Write(&info, 30, &handle, 8));
    // A refused read does not use up the item: the next call, with the right size, still gets it.
    QVERIFY(!ring.Read(&out, 29, &got, 8));
    QVERIFY(ring.Read(&out, 30, &got, 8));
    QCOMPARE(out.width, info.width);
    // Valid item numbers are 0 and 1; releasing one outside that range must simply return.
    ring.ReleaseItem(-1);
    ring.ReleaseItem(2);

    // Only one write made it: the count says 1.
    TVCHandle mapping = OpenNamedMapping(ring.ObjectName("buffer-name", 0).c_str());
    QVERIFY(mapping);
    QCOMPARE(*static_cast<std::int64_t *>(MappingAddress(mapping)), std::int64_t(1));
    QVERIFY(CloseNamedHandle(mapping));
    QVERIFY(!CloseNamedHandle(mapping));

    // Every write sets the data-changed event for a reader.
    SharedHandleBuffer reader("refused-");
    QCOMPARE(reader.Open(), 0);
    // The write made before this reader opened does not satisfy its wait; only the one that
    // follows does.
    QVERIFY(!reader.WaitDataChanged(0));
    QVERIFY(ring.Write(&info, 30, &handle, 8));
    QVERIFY(reader.WaitDataChanged(kPatienceMs));
    QVERIFY(!reader.WaitExtChanged(0));
}

void TestCircleBuffer::foreignWriteCount()
{
    SharedHandleBuffer writer("foreign-");
    SharedHandleBuffer reader("foreign-");
    QCOMPARE(writer.Open(), 0);
    QCOMPARE(reader.Open(), 0);
    TVCHandle mapping = OpenNamedMapping(writer.ObjectName("buffer-name", 0).c_str());
    // The write count is the first 8 bytes of the mapping, so this pointer changes it behind the
    // backs of both rings.
    auto *count = static_cast<std::int64_t *>(MappingAddress(mapping));
    *count = -5;
    VideoItemInfo info = videoInfo(7);
    std::uint64_t handle = 7;
    // A reader finds nothing; a writer starts again at item 0.
    QVERIFY(!reader.Read(&info, 30, &handle, 8));
    QVERIFY(writer.Write(&info, 30, &handle, 8));
    QCOMPARE(*count, std::int64_t(1));
    // Cleared so that the 7 checked below can only have come from the ring.
    handle = 0;
    QVERIFY(reader.Read(&info, 30, &handle, 8));
    QCOMPARE(handle, std::uint64_t(7));
    CloseNamedHandle(mapping);
}

void TestCircleBuffer::hungAndDeadLockHolders()
{
    tvc::test::LogCapture log;
    SharedHandleBuffer ring("holder-");
    QCOMPARE(ring.Open(), 0);
    QProcess holder;
    startChild(holder, "hold", "holder-");
    QVERIFY(holder.waitForReadyRead(kPatienceMs));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

    // A holder that hangs: the write gives up after the bound, logged once, the count unchanged.
    const VideoItemInfo info = videoInfo(1);
    const std::uint64_t handle = 9;
    QVERIFY(!ring.Write(&info, 30, &handle, 8));
    // The failed write did not advance the count, so this one aims at item 0 again, meets the same
    // held mutex and must not log a second time.
    QVERIFY(!ring.Write(&info, 30, &handle, 8));
    QCOMPARE(log.count("timed out waiting for its lock", "cam-effect-render"), 1);

    // A holder that dies: the next write takes the mutex over.
    holder.kill();
    QVERIFY(holder.waitForFinished(kPatienceMs));
    // Still write number 0 and so still item 0, whose mutex the killed child never released.
    QVERIFY(ring.Write(&info, 30, &handle, 8));
    QVERIFY(log.contains("recovered from a holder that ended", "cam-effect-render"));
    VideoItemInfo out {};
    std::uint64_t got = 0;
    SharedHandleBuffer reader("holder-");
    QCOMPARE(reader.Open(), 0);
    QVERIFY(reader.Read(&out, 30, &got, 8));
    QCOMPARE(got, handle);
}

int main(int argc, char *argv[])
{
    // Decided before the test environment is set up, so a child keeps the folders inherited from
    // its parent instead of making its own.
    const QString mode = qEnvironmentVariable(kChildMode);
    if (!mode.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(mode, argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    }

    tvc::test::TestEnvironment environment;
    // A private runtime folder keeps the rings of other test programs apart.
    const QString runtime = tvc::test::TestEnvironment::root() + "/run";
    QDir().mkpath(runtime);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    QCoreApplication app(argc, argv);
    TestCircleBuffer tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_circle_buffer.moc"
