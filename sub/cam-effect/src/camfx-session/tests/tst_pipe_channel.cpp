// The pipe channel: its wire bytes, the reader's refusals of bad frames, the send queue's order
// and limit, and a round trip through a child process on the child's way in.
#include "PipeIO.h"
#include "PipeRecorder.h"
#include "SessionSpawn.h"
#include "TestPaths.h"
#include "TestEnvironment.h"

#include <QTest>

#include <csignal>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds a frame header by hand, byte by byte with the lowest byte first, so the expected bytes do
// not depend on the struct or on the host's byte order. A length of 3 becomes 03 00 00 00.
QByteArray header(std::uint32_t magic, std::uint32_t type, std::uint32_t length)
{
    QByteArray bytes(12, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = char(magic >> (8 * i));
        bytes[4 + i] = char(type >> (8 * i));
        bytes[8 + i] = char(length >> (8 * i));
    }
    return bytes;
}

void writeAll(int fd, const QByteArray &bytes)
{
    // One write has to take the whole frame. A failed QCOMPARE returns from this helper alone, so
    // the calling test function runs on after it.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

// Reads what arrives within the time the test machine needs; the caller knows how much to expect.
QByteArray readBytes(int fd, int count)
{
    QByteArray out;
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        // The 20 seconds apply to each wait, not to the whole read. A timeout, an error or the
        // pipe's end returns the bytes so far, and the caller's comparison then shows what is
        // missing.
        if (::poll(&p, 1, 20000) <= 0)
            break;
        char buffer[256];
        // Asks for no more than is still wanted, so bytes beyond count stay in the pipe.
        const ssize_t got = ::read(fd, buffer, std::min<size_t>(sizeof buffer, size_t(count - out.size())));
        if (got <= 0)
            break;
        out.append(buffer, int(got));
    }
    return out;
}

// Reads the process's peak resident memory. The kernel's high-water mark stays up after memory is
// freed, so the difference of two readings shows even a buffer that is already gone. The result is
// -1 when the line is not found.
long peakKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// The length counts the closing NUL: "{}" gives 3, an empty string gives 1 and a null body gives
// 0.
PipeMessageHeader message(std::uint32_t type, const char *body)
{
    return {kPipeMessageMagic, type, body ? std::uint32_t(std::strlen(body) + 1) : 0u};
}

} // namespace

class TestPipeChannel : public QObject {
    Q_OBJECT

private slots:
    // A write to a pipe whose reader is gone would otherwise end the whole test process by signal;
    // ignored, it fails with EPIPE.
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }

    void wireBytes()
    {
        PipeServer pipes;
        QVERIFY(pipes.Create());
        int childWrite = -1, childRead = -1;
        pipes.GetChildHandles(childWrite, childRead);
        PipeRecorder recorder;
        PipeIO io;
        QVERIFY(io.OpenServer(pipes, &recorder));
        QVERIFY(io.Send(message(16, "{}"), "{}", false));
        QVERIFY(io.Send(message(1, nullptr), nullptr, false));
        // Both lengths are spelled out because the body holds a NUL. The message without a body is
        // a bare header of 12 bytes, so 27 bytes are expected in all.
        const QByteArray expected = header(0x0F0F0F0F, 16, 3) + QByteArray("\x7B\x7D\x00", 3) + header(0x0F0F0F0F, 1, 0);
        QCOMPARE(readBytes(childRead, expected.size()).toHex(), expected.toHex());
        // The bytes can be readable before the callback has counted them, so the count is waited
        // for.
        QTRY_COMPARE(recorder.sent.load(), 2);
    }

    void readerFrames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closeAfter");
        QTest::addColumn<QList<std::uint32_t>>("receivedTypes");
        // 0 marks a row whose frames are accepted. The other rows expect exactly one error and no
        // message at all.
        QTest::addColumn<int>("errorType");
        QTest::addColumn<int>("errorCode"); // -1: any

        const QByteArray next = header(0x0F0F0F0F, 5, 3) + QByteArray("{}\0", 3);
        QTest::newRow("empty body, next follows") << header(0x0F0F0F0F, 12, 0) + next << false
                                                  << QList<std::uint32_t>{12, 5} << 0 << 0;
        // The error code carries the type from the bad header, here 7. The good frame behind it
        // must not be delivered, which shows that the reader stops instead of looking for the next
        // header.
        QTest::newRow("wrong magic stops") << header(0x0F0F0F0E, 7, 0) + next << false << QList<std::uint32_t>{}
                                           << int(PIPE_ERROR_INVALID_HEADER) << 7;
        // 60 of the 100 announced bytes never come; without the close the reader would go on
        // waiting for them.
        QTest::newRow("short body then close") << header(0x0F0F0F0F, 16, 100) + QByteArray(40, 'x') << true
                                               << QList<std::uint32_t>{} << int(PIPE_ERROR_READ) << -1;
        // As a signed 32-bit number this length would be negative, so a signed comparison with the
        // limit would let it through.
        QTest::newRow("2 GiB length refused") << header(0x0F0F0F0F, 16, 0x80000000u) + next << false
                                              << QList<std::uint32_t>{} << int(PIPE_ERROR_INVALID_HEADER) << 16;
        // No body follows, so the refusal has to come from the header alone.
        QTest::newRow("just over 1 MiB refused") << header(0x0F0F0F0F, 21, kPipeMaxBodyLength + 1) << false
                                                 << QList<std::uint32_t>{} << int(PIPE_ERROR_INVALID_HEADER) << 21;
    }
    void readerFrames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closeAfter);
        QFETCH(QList<std::uint32_t>, receivedTypes);
        QFETCH(int, errorType);
        QFETCH(int, errorCode);

        PipeServer pipes;
        QVERIFY(pipes.Create());
        int childWrite = -1, childRead = -1;
        pipes.GetChildHandles(childWrite, childRead);
        PipeRecorder recorder;
        PipeIO io;
        const long peakBefore = peakKiB();
        QVERIFY(io.OpenServer(pipes, &recorder));
        writeAll(childWrite, bytes);
        // This process holds the child's ends itself, so the reader sees the pipe's end once they
        // are closed here. In the other rows they stay open, and a reader that stops did so
        // because of the header.
        if (closeAfter)
            pipes.CloseChildHandles();

        if (errorType == 0) {
            QTRY_COMPARE(recorder.receivedCount(), receivedTypes.size());
            const auto got = recorder.receivedList();
            for (int i = 0; i < got.size(); ++i)
                QCOMPARE(got[i].type, receivedTypes[i]);
            QVERIFY(got[0].body.isNull());
            QCOMPARE(got[1].body, QByteArray("{}\0", 3));
            QVERIFY(recorder.errorList().isEmpty());
            return;
        }
        // The reader's exit is waited for first, so the error list is read after the reader is
        // done with it.
        QTRY_VERIFY(recorder.readerExited.load());
        const auto errors = recorder.errorList();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(int(errors[0].first), errorType);
        if (errorCode >= 0)
            QCOMPARE(int(errors[0].second), errorCode);
        QCOMPARE(recorder.receivedCount(), 0);
        // Refused before allocation: no 2 GiB buffer was ever touched.
        QVERIFY(peakKiB() - peakBefore < 64 * 1024);
    }

    void closeWakesBlockedThreads()
    {
        // Neither side sends anything and the child's ends stay open, so no data and no end of
        // pipe can wake the threads; Close() has to. The exit flags are checked without waiting,
        // because both threads must have ended by the time it returns.
        PipeServer pipes;
        QVERIFY(pipes.Create());
        PipeRecorder recorder;
        PipeIO io;
        QVERIFY(io.OpenServer(pipes, &recorder));
        io.Close();
        QVERIFY(recorder.readerExited.load());
        QVERIFY(recorder.writerExited.load());
        const auto errors = recorder.errorList();
        QCOMPARE(errors.size(), 1);
        QCOMPARE(int(errors[0].first), int(PIPE_ERROR_READ));
    }

    void sendRefusals()
    {
        PipeRecorder recorder;
        PipeServer pipes;
        QVERIFY(pipes.Create());
        PipeIO io;
        QVERIFY(io.OpenServer(pipes, &recorder));
        io.Close(); // no writer: everything stays queued

        const std::string huge(kPipeMaxBodyLength, 'a'); // + NUL is one byte over
        QVERIFY(!io.Send(message(7, huge.c_str()), huge.c_str(), false));
        // "{}" takes 3 bytes with its NUL, not 10. This refusal is told by the return value alone
        // and adds nothing to the error list.
        QVERIFY(!io.Send({kPipeMessageMagic, 16, 10}, "{}", false)); // length disagrees with the body
        // The two refused messages took no place in the queue, so all 200 still fit.
        for (int i = 0; i < 200; ++i)
            QVERIFY(io.Send(message(21, "{}"), "{}", false));
        QVERIFY(!io.Send(message(21, "{}"), "{}", false));
        // A message meant for the front of the queue is held to the same limit.
        QVERIFY(!io.Send(message(1, nullptr), nullptr, true));
        using Error = QPair<std::uint32_t, std::uint32_t>;
        // The first entry comes from Close() cancelling the blocked read; the others follow the
        // order of the refused sends.
        const QList<Error> expected{{PIPE_ERROR_READ, ECANCELED},
                                    {PIPE_ERROR_ALLOC, kPipeMaxBodyLength + 1},
                                    {PIPE_ERROR_MESSAGE_COUNT, 200},
                                    {PIPE_ERROR_MESSAGE_COUNT, 200}};
        QCOMPARE(recorder.errorList(), expected);
    }

    // Queued before the endpoint opens, so the order is the queue's alone; the echo child
    // takes its ends the child's way and sends every message back.
    void echoChildOrder()
    {
        PipeServer pipes;
        QVERIFY(pipes.Create());
        int childWrite = -1, childRead = -1;
        pipes.GetChildHandles(childWrite, childRead);
        const pid_t child = SpawnSessionProcess(tvc::test::treePathUtf8(PIPE_ECHO_PATH),
                                                {std::to_string(::getpid()), std::to_string(childRead),
                                                 std::to_string(childWrite)},
                                                {childRead, childWrite});
        QVERIFY(child > 0);
        pipes.CloseChildHandles();

        PipeRecorder recorder;
        PipeIO io;
        const char *bodies[] = {"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"};
        for (const char *body : bodies)
            QVERIFY(io.Send(message(16, body), body, false));
        // The last argument puts a message at the front, so the later of two such messages goes
        // first: the queue becomes 2, 1, then the three bodies in the order they were sent.
        QVERIFY(io.Send(message(1, nullptr), nullptr, true));
        QVERIFY(io.Send(message(2, nullptr), nullptr, true));
        QVERIFY(io.OpenServer(pipes, &recorder));
        // The open endpoint works on without this object. A write end left open here would keep
        // the child's reader from seeing the end after io.Close().
        pipes.Close();

        QTRY_COMPARE_WITH_TIMEOUT(recorder.receivedCount(), 5, 20000);
        const auto got = recorder.receivedList();
        QCOMPARE(got[0].type, 2u);
        QCOMPARE(got[1].type, 1u);
        QVERIFY(got[0].body.isNull());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(got[2 + i].body, QByteArray(bodies[i], int(std::strlen(bodies[i]) + 1)));

        io.Close(); // the child's reader sees the end and the child exits
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The descriptors are good and just the parent pid is wrong, so the refusal can come from
    // nothing else. The child's ends stay open here, which rules out an end of pipe as the cause
    // of its exit.
    void childRefusesAStranger()
    {
        PipeServer pipes;
        QVERIFY(pipes.Create());
        int childWrite = -1, childRead = -1;
        pipes.GetChildHandles(childWrite, childRead);
        // pid 1 is alive but not the child's parent.
        const pid_t child = SpawnSessionProcess(tvc::test::treePathUtf8(PIPE_ECHO_PATH),
                                                {"1", std::to_string(childRead), std::to_string(childWrite)},
                                                {childRead, childWrite});
        QVERIFY(child > 0);
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The echo program returns 3 when OpenClient fails, and 2 for a wrong number of arguments.
        QCOMPARE(WEXITSTATUS(status), 3);
    }
};

TVC_TEST_GUILESS_MAIN(TestPipeChannel)
#include "tst_pipe_channel.moc"
