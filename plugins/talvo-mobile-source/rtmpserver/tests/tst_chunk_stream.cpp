// The chunk stream: assembly of every header form, byte by byte as whole, the writer's header
// choice, and the bounds that keep a peer from holding unbounded memory.
#include "TestEnvironment.h"
#include "RtmpChunkStream.h"

#include <QtTest>

#include <cstring>

using rtmp::RtmpChunkReader;
using rtmp::RtmpChunkWriter;
using rtmp::RtmpMessage;

namespace {

// Builds a chunk basic header, whose length depends on the id. Ids below 64 fit the low six bits;
// 64 to 319 leave those bits 0 and add one byte of id - 64, so 264 adds 200; larger ids set them
// to 1 and add two bytes, low byte first, so 1000 (936 over, 0x3A8) adds A8 03.
std::string basic(unsigned fmt, uint32_t csid)
{
    std::string s;
    if (csid < 64) {
        s.push_back(char((fmt << 6) | csid));
    } else if (csid < 320) {
        s.push_back(char(fmt << 6));
        s.push_back(char(csid - 64));
    } else {
        s.push_back(char((fmt << 6) | 1));
        s.push_back(char((csid - 64) & 0xFF));
        s.push_back(char((csid - 64) >> 8));
    }
    return s;
}

// Builds a complete format-0 header by hand, so the reader is tested against bytes the writer had
// no part in. The 24-bit timestamp field saturates at 0xFFFFFF, and that value itself announces
// four more bytes after the stream id: 0x1000000 gives FF FF FF in the field and 01 00 00 00 at
// the end. A timestamp of exactly 0xFFFFFF therefore takes the long form too. The stream id is the
// one little-endian field.
std::string header0(uint32_t csid, uint32_t ts, uint32_t length, uint8_t type, uint32_t streamId)
{
    std::string s = basic(0, csid);
    rtmp::WriteBE24(s, ts >= 0xFFFFFF ? 0xFFFFFF : ts);
    rtmp::WriteBE24(s, length);
    s.push_back(char(type));
    rtmp::WriteLE32(s, streamId);
    if (ts >= 0xFFFFFF)
        rtmp::WriteBE32(s, ts);
    return s;
}

// Bytes step by 7 from 1 and repeat only after 256, so two neighbouring 128-byte chunks differ
// (they start with 1 and 129) and a swapped or doubled chunk shows up in a comparison.
std::string payloadOf(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s.push_back(char(i * 7 + 1));
    return s;
}

struct Collector {
    RtmpChunkReader reader;
    std::vector<RtmpMessage> messages;
    Collector()
    {
        // The handler captures this, so a Collector has to stay where it was built for as long as
        // its reader is fed. Returning true lets the reader go on to the next message.
        reader.setHandler([this](const RtmpMessage &m) {
            messages.push_back(m);
            return true;
        });
    }
};

// What splitAtEveryByte compares for one message. A row lists them in the order in which they
// complete, not the order in which they start.
struct Expected {
    uint8_t type;
    uint32_t timestamp;
    std::string payload;
};

std::string be32(uint32_t v)
{
    std::string s;
    rtmp::WriteBE32(s, v);
    return s;
}

// Collects what a reader hands on, applying chunk sizes, and checks the padding promised after
// every payload while it is handed on.
struct SplitCollector {
    RtmpChunkReader reader;
    std::vector<RtmpMessage> messages;
    bool padded = true;
    SplitCollector()
    {
        reader.setHandler([this](const rtmp::RtmpMessageView &m) {
            // Reads past the end of the payload, which is allowed only because the reader promises
            // kPayloadPadding readable bytes there. The flag is sticky: one nonzero byte after one
            // message leaves it false for the whole wire.
            const char *after = m.payload.data() + m.payload.size();
            for (size_t i = 0; i < rtmp::kPayloadPadding; ++i)
                padded = padded && after[i] == 0;
            // Type 1 is Set Chunk Size. It is applied inside the handler because the chunks after
            // it may already be in the same buffer and must be cut at the new size. The payload is
            // read as four bytes without a length check, so a type 1 message in a test wire needs
            // all four.
            if (m.type_id == 1)
                reader.SetInChunkSize(rtmp::ReadBE32(m.payload.data()));
            messages.push_back(m);
            return true;
        });
    }
};

} // namespace

// Lets a data row carry the vector through QVariant. The macro specialises a Qt template, so it
// has to stand at global scope, after the type and outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<Expected>)

class TestChunkStream : public QObject {
    Q_OBJECT
private slots:
    // Wire forms with the messages they must give; each is fed whole and byte by byte.
    void assembly_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<int>("count");
        QTest::addColumn<uint>("lastTimestamp");
        QTest::addColumn<int>("lastLength");
        QTest::addColumn<uint>("lastCsid");
        auto qb = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        const std::string p300 = payloadOf(300);

        // 300 bytes in one format-0 chunk and two format-3 chunks.
        std::string f3 = header0(4, 1000, 300, 9, 1) + p300.substr(0, 128) + basic(3, 4) + p300.substr(128, 128) +
                         basic(3, 4) + p300.substr(256);
        QTest::newRow("format 0 then 3") << qb(f3) << 1 << 1000u << 300 << 4u;

        // A format-1 and a format-2 delta, each applied once.
        std::string deltas = header0(5, 100, 4, 8, 1) + "abcd";
        // Format 1 brings a new delta, length and type but no stream id: 100 + 20 = 120, with the
        // length now 2.
        deltas += basic(1, 5);
        rtmp::WriteBE24(deltas, 20);
        rtmp::WriteBE24(deltas, 2);
        deltas.push_back(8);
        deltas += "ef";
        // Format 2 brings only a delta, so length 2 and type 8 are inherited from the chunk
        // before: 120 + 23 = 143, the timestamp the row expects last.
        deltas += basic(2, 5);
        rtmp::WriteBE24(deltas, 23);
        deltas += "gh";
        QTest::newRow("format 1 and 2 deltas") << qb(deltas) << 3 << 143u << 2 << 5u;

        // Two- and three-byte basic headers.
        QTest::newRow("csid 264") << qb(header0(264, 5, 3, 20, 0) + "xyz") << 1 << 5u << 3 << 264u;
        QTest::newRow("csid 1000") << qb(header0(1000, 6, 3, 20, 0) + "xyz") << 1 << 6u << 3 << 1000u;

        // Extended timestamps, repeated after each format-3 basic header.
        std::string ext = header0(6, 0x1000000, 300, 9, 1) + p300.substr(0, 128);
        // The remaining 172 bytes go out as 128 and 44. A reader that missed the repeated four
        // bytes would take them for payload and lose its place in the stream.
        for (size_t at : {size_t(128), size_t(256)}) {
            ext += basic(3, 6);
            rtmp::WriteBE32(ext, 0x1000000);
            ext += p300.substr(at, 128);
        }
        QTest::newRow("extended timestamp") << qb(ext) << 1 << 0x1000000u << 300 << 6u;

        // With length 0 the message is complete at the end of its header. No payload byte follows
        // that could trigger the delivery, so the reader has to hand it on at once, also when fed
        // byte by byte.
        QTest::newRow("empty message") << qb(header0(3, 7, 0, 20, 0)) << 1 << 7u << 0 << 3u;
    }
    void assembly()
    {
        QFETCH(QByteArray, wire);
        QFETCH(int, count);
        QFETCH(uint, lastTimestamp);
        QFETCH(int, lastLength);
        QFETCH(uint, lastCsid);
        Q_UNUSED(lastCsid)
        Collector whole;
        QVERIFY(whole.reader.Feed(wire.constData(), size_t(wire.size())));
        // The count comes first: each row expects at least one message, so a reader that delivered
        // none fails here and back() is not reached on an empty vector.
        QCOMPARE(int(whole.messages.size()), count);
        QCOMPARE(whole.messages.back().timestamp, lastTimestamp);
        QCOMPARE(int(whole.messages.back().payload.size()), lastLength);
        QCOMPARE(whole.reader.heldBytes(), size_t(0));

        // One byte per call puts a read boundary inside every header field and every payload. The
        // result is compared with that of the whole feed, so the reader must keep its parsing
        // state between calls.
        Collector bytewise;
        for (char c : wire)
            QVERIFY(bytewise.reader.Feed(&c, 1));
        QCOMPARE(bytewise.messages.size(), whole.messages.size());
        for (size_t i = 0; i < whole.messages.size(); ++i) {
            QCOMPARE(bytewise.messages[i].payload, whole.messages[i].payload);
            QCOMPARE(bytewise.messages[i].timestamp, whole.messages[i].timestamp);
            QCOMPARE(bytewise.messages[i].type_id, whole.messages[i].type_id);
        }
        if (lastLength == 300)
            QCOMPARE(whole.messages.back().payload, payloadOf(300));
    }

    // Both messages go in with a single Feed, so the new size must take effect between two
    // messages of one buffer. The 3000 bytes form one chunk, as 3000 is below 4096; at the default
    // 128 the reader would look for a header in the middle of the payload.
    void chunkSizeChangeAppliesToTheNextChunk()
    {
        Collector c;
        c.reader.setHandler([&c](const rtmp::RtmpMessageView &m) {
            if (m.type_id == 1)
                c.reader.SetInChunkSize(rtmp::ReadBE32(m.payload.data()));
            c.messages.push_back(m);
            return true;
        });
        std::string wire = header0(2, 0, 4, 1, 0);
        rtmp::WriteBE32(wire, 4096);
        wire += header0(4, 40, 3000, 9, 1) + payloadOf(3000);
        QVERIFY(c.reader.Feed(wire.data(), wire.size()));
        QCOMPARE(c.messages.size(), size_t(2));
        QCOMPARE(c.messages[1].payload, payloadOf(3000));
    }

    // Each wire is cut in two at every byte and fed as two reads (the second received in place):
    // the messages are the same whatever the cut, and each is followed by zeros while handed on.
    void splitAtEveryByte_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<std::vector<Expected>>("expected");
        auto qb = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        const std::string v300 = payloadOf(300);
        const std::string v600 = payloadOf(600);
        const std::string a1 = "audio-one!", a2 = "audio-two?";

        std::string single = header0(3, 0, 5, 20, 0) + "hello" + header0(4, 40, 6, 8, 1) + "sound!" +
                             header0(6, 40, 7, 9, 1) + "picture";
        QTest::newRow("messages in one chunk each")
            << qb(single) << std::vector<Expected> {{20, 0, "hello"}, {8, 40, "sound!"}, {9, 40, "picture"}};

        // Audio completes twice between the chunks of one video message.
        std::string interleaved = header0(6, 0, 300, 9, 1) + v300.substr(0, 128) + header0(4, 10, 10, 8, 1) + a1 +
                                  basic(3, 6) + v300.substr(128, 128) + basic(2, 4);
        rtmp::WriteBE24(interleaved, 23);
        interleaved += a2 + basic(3, 6) + v300.substr(256);
        QTest::newRow("interleaved chunk streams")
            << qb(interleaved) << std::vector<Expected> {{8, 10, a1}, {8, 33, a2}, {9, 0, v300}};

        // The size changes between two chunks of a message in progress: its rest comes in 256s.
        std::string resized = header0(6, 5, 600, 9, 1) + v600.substr(0, 128) + header0(2, 0, 4, 1, 0) + be32(256) +
                              basic(3, 6) + v600.substr(128, 256) + basic(3, 6) + v600.substr(384) +
                              header0(4, 7, 300, 8, 1) + v300.substr(0, 256) + basic(3, 4) + v300.substr(256);
        QTest::newRow("chunk size changed mid-stream")
            << qb(resized) << std::vector<Expected> {{1, 0, be32(256)}, {9, 5, v600}, {8, 7, v300}};
    }
    void splitAtEveryByte()
    {
        QFETCH(QByteArray, wire);
        QFETCH(std::vector<Expected>, expected);
        // Both ends are included: cut 0 gives an empty first read, and a cut at the full size an
        // empty second one, with rest 0 for ReceiveSpace and Commit.
        for (int cut = 0; cut <= wire.size(); ++cut) {
            SplitCollector c;
            QVERIFY(c.reader.Feed(wire.constData(), size_t(cut)));
            const size_t rest = size_t(wire.size() - cut);
            // The bytes are written straight into the space the reader hands out, and Commit then
            // says how many arrived. The order matters: space for rest bytes has to be requested
            // before they are copied and committed.
            std::memcpy(c.reader.ReceiveSpace(rest), wire.constData() + cut, rest);
            QVERIFY(c.reader.Commit(rest));
            QVERIFY2(c.padded, qPrintable(QStringLiteral("cut at %1").arg(cut)));
            QCOMPARE(c.messages.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                QCOMPARE(int(c.messages[i].type_id), int(expected[i].type));
                QCOMPARE(c.messages[i].timestamp, expected[i].timestamp);
                QCOMPARE(c.messages[i].payload, expected[i].payload);
            }
            QCOMPARE(c.reader.heldBytes(), size_t(0));
        }
    }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("wire");
        auto qb = [](const std::string &s) { return QByteArray(s.data(), int(s.size())); };
        std::string streams;
        // Ids 2 to 66, each with 128 of 200 bytes sent, so none of the 65 messages can complete
        // and free its place. The last three ids also need the two-byte basic header.
        for (uint32_t id = 2; id < 2 + 65; ++id)
            streams += header0(id, 0, 200, 9, 1) + payloadOf(128); // never completed
        QTest::newRow("65 chunk streams") << qb(streams);
    }
    void bounds()
    {
        QFETCH(QByteArray, wire);
        Collector c;
        QVERIFY(!c.reader.Feed(wire.constData(), size_t(wire.size())));
        QVERIFY(!c.reader.error().empty());
    }

    // Two partial messages of one connection above 16 MiB together.
    void connectionBound()
    {
        // Each message declares 0xFFFFFF bytes, one short of 16 MiB, and gets at most nine chunks
        // of 1 MiB. Neither can complete or pass 16 MiB by itself, so the refusal has to come from
        // the sum of both, which would reach 18 MiB.
        Collector c;
        c.reader.SetInChunkSize(1 << 20);
        const std::string mib = payloadOf(1 << 20);
        bool refused = false;
        for (int i = 0; i < 9 && !refused; ++i) {
            for (uint32_t csid : {4u, 5u}) {
                std::string wire = (i == 0 ? header0(csid, 0, 0xFFFFFF, 9, 1) : basic(3, csid)) + mib;
                if (!c.reader.Feed(wire.data(), wire.size())) {
                    refused = true;
                    break;
                }
            }
        }
        QVERIFY(refused);
        QVERIFY(c.messages.empty());
    }

    // Partial messages on many connections count against one server-wide bound.
    void serverBound()
    {
        // Declared before the readers, which hold its address, so that it is destroyed after them.
        std::atomic<int64_t> shared {0};
        std::vector<std::unique_ptr<RtmpChunkReader>> readers;
        const std::string big = payloadOf(1 << 20);
        bool refused = false;
        for (int r = 0; r < 8 && !refused; ++r) {
            auto reader = std::make_unique<RtmpChunkReader>(&shared);
            reader->SetInChunkSize(1 << 20);
            // Fifteen full 1 MiB chunks of a 16 MiB message: 15 MiB held each.
            for (int i = 0; i < 15 && !refused; ++i) {
                std::string wire = i == 0 ? header0(4, 0, 16u << 20, 9, 1) : basic(3, 4);
                wire += big;
                refused = !reader->Feed(wire.data(), wire.size());
            }
            readers.push_back(std::move(reader));
        }
        QVERIFY(refused);
        QVERIFY(shared.load() <= RtmpChunkReader::kMaxServerAssembly + (2 << 20));
        // Destroying a reader has to give back what it added to the shared counter; otherwise
        // closed connections would use up the bound for good.
        readers.clear();
        QCOMPARE(shared.load(), int64_t(0));
    }

    void writerHeaders_data()
    {
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("second");
        QTest::addColumn<int>("secondFormat");
        QTest::addColumn<uint>("secondField");
        // The last column is the 24-bit field after the basic header: the difference 1040 - 1000 =
        // 40 in format 2, the absolute timestamp in format 0. A step backwards cannot be written
        // as an unsigned delta, and an equal timestamp is expected as a full header too.
        QTest::newRow("1000 then 1040") << 1000u << 1040u << 2 << 40u;
        QTest::newRow("1000 then 1000") << 1000u << 1000u << 0 << 1000u;
        QTest::newRow("1040 then 1000") << 1040u << 1000u << 0 << 1000u;
    }
    void writerHeaders()
    {
        QFETCH(uint, first);
        QFETCH(uint, second);
        QFETCH(int, secondFormat);
        QFETCH(uint, secondField);
        RtmpChunkWriter writer;
        std::string a, b;
        writer.Write(a, 9, "12345", 4, first, 1);
        writer.Write(b, 9, "67890", 4, second, 1);
        // The format is in the top two bits. Without uchar, a byte such as 0x84 could be negative
        // where char is signed, and the shift would not give 2.
        QCOMPARE(int(uchar(a[0]) >> 6), 0);
        QCOMPARE(int(uchar(b[0]) >> 6), secondFormat);
        QCOMPARE(rtmp::ReadBE24(b.data() + 1), secondField);
        // Read back, the timestamps are the absolute ones.
        Collector c;
        // The two outputs are read as one stream because a format-2 header means nothing without
        // the format-0 header before it.
        const std::string both = a + b;
        QVERIFY(c.reader.Feed(both.data(), both.size()));
        QCOMPARE(c.messages.size(), size_t(2));
        QCOMPARE(c.messages[1].timestamp, second);
        QCOMPARE(c.messages[1].payload, std::string("67890"));
    }

    void writerExtendedAndLargeIds()
    {
        RtmpChunkWriter writer;
        std::string out;
        const std::string p = payloadOf(300);
        writer.Write(out, 9, p, 4, 0x1000000, 1);
        // 12-byte header + 4 extended, then two format-3 pieces each with the 4 bytes again.
        QCOMPARE(out.size(), size_t(12 + 4 + 300 + 2 * (1 + 4)));
        QCOMPARE(rtmp::ReadBE24(out.data() + 1), 0xFFFFFFu);
        QCOMPARE(rtmp::ReadBE32(out.data() + 12), 0x1000000u);
        // The payload starts at 16, so the first chunk ends at 144. There stands the format-3
        // header for id 4, (3 << 6) | 4 = 0xC4, and the repeated timestamp follows at 145.
        QCOMPARE(uchar(out[16 + 128]), uchar(0xC4));
        QCOMPARE(rtmp::ReadBE32(out.data() + 16 + 129), 0x1000000u);
        // The edges of the basic header forms: 64 and 319 are the first and last ids with two
        // bytes, 320 and 65599 (64 + 65535) the first and last with three.
        for (uint32_t id : {64u, 319u, 320u, 65599u}) {
            std::string m;
            writer.Write(m, 20, "abc", id, 0, 0);
            Collector c;
            QVERIFY(c.reader.Feed(m.data(), m.size()));
            QCOMPARE(c.messages.size(), size_t(1));
        }
        Collector c;
        QVERIFY(c.reader.Feed(out.data(), out.size()));
        QCOMPARE(c.messages.at(0).payload, p);
        QCOMPARE(c.messages.at(0).timestamp, 0x1000000u);
    }
};

TVC_TEST_GUILESS_MAIN(TestChunkStream)
#include "tst_chunk_stream.moc"
