// The phone control protocol: frame layout, command names, bodies, and cutting frames from a
// stream (split, spliced, out-of-bound lengths).
#include "TestEnvironment.h"
#include "TVCQRCodeFunctions.h"

#include <QJsonDocument>
#include <QtEndian>
#include <QtTest>

using namespace mobile_protocol;
using connection_space::CommandTypeIndex;

// Writes a bare header by hand, since the length must be free to disagree with the bytes that
// follow. A frame from buildFrame carries its true length, so it cannot stand for an out-of-bounds
// one.
static QByteArray header(qint32 length, qint32 w2 = 1, qint32 w3 = 1, qint32 identify = 0, qint32 tag = 1)
{
    QByteArray h(20, '\0');
    const qint32 f[5] = {length, w2, w3, identify, tag};
    // Field i starts at byte 4 * i, so the length fills bytes 0 to 3 and the tag bytes 16 to 19,
    // little-endian whatever the host's byte order.
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(f[i], h.data() + 4 * i);
    return h;
}

// The cases call the protocol functions directly, without sockets or a manager. Each one makes its
// own FrameReader, so no buffered bytes pass from one case to the next.
class TestControlProtocol : public QObject {
    Q_OBJECT
private slots:
    void headerExample()
    {
        // The first four bytes, 64 00 00 00, read little-endian as 100: 20 for the header plus 80
        // spaces of body. The length therefore counts the header too.
        const QByteArray bytes = QByteArray::fromHex("6400000001000000010000000000000001000000") + QByteArray(80, ' ');
        const MobilePacket p = readHeader(bytes);
        QCOMPARE(p.header.length, 100);
        QCOMPARE(p.header.headerWord2, 1);
        QCOMPARE(p.header.headerWord3, 1);
        QCOMPARE(p.header.identify, 0);
        QCOMPARE(p.header.tag, 1);
        QCOMPARE(p.incomplete, 0);
        // One byte short of the announced 100 is enough to mark the frame incomplete.
        QCOMPARE(readHeader(bytes.left(99)).incomplete, 1);
        // The frame the PC builds with the default fields has this very header.
        QCOMPARE(buildFrame(MobilePacketHeader(), QByteArray(80, ' ')).left(20), bytes.left(20));
    }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("deviceInfo") << "deviceInfo" << int(connection_space::DeviceInfo);
        QTest::newRow("DeviceInfo") << "DeviceInfo" << int(connection_space::DeviceInfo);
        // Only the case of the first letter is forgiven: the row above is accepted, this one is
        // not.
        QTest::newRow("DEVICEINFO") << "DEVICEINFO" << -1;
        // The literal numbers here and in the next row pin the enum's values, so an enumerator
        // inserted before them fails the test.
        QTest::newRow("anotherDeviceConnected") << "anotherDeviceConnected" << 10;
        QTest::newRow("endstream") << "endstream" << 6;
        QTest::newRow("notDefine") << "notDefine" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("unknown") << "reboot" << -1;
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(commandIndex(name), index);
        // Both spellings of deviceInfo share one index, so the round trip compares indexes, not
        // text. Refused names have no command to come back to.
        if (index >= 0)
            QCOMPARE(commandIndex(commandName(index)), index);
    }

    void bodies()
    {
        QCOMPARE(commandName(connection_space::GetCurrentStreamInfo), QString("getCurrentStreamInfo"));
        QCOMPARE(commandName(42), QString());
        const auto doc = [](const QByteArray &b) { return QJsonDocument::fromJson(b).toVariant().toMap(); };
        QCOMPARE(doc(notificationBody(1)).value("command").toMap().value("info").toString(),
                 QString("changedOutputModeToAudio"));
        const QVariantMap failure = doc(failureBody({"192.168.1.20", "10.0.0.2"})).value("command").toMap();
        QCOMPARE(failure.value("code").toInt(), -1);
        QCOMPARE(failure.value("domain").toStringList(), (QStringList {"192.168.1.20", "10.0.0.2"}));
        QCOMPARE(failure.value("message").toString(), QString());
        const QByteArray info = streamInfoBody("rtmp://192.168.1.20:5000/live/k");
        // Compared byte for byte, unlike the other bodies: indentation, key order and the final
        // newline all count.
        QCOMPARE(info,
                 QByteArray("{\n    \"command\": {\n        \"streamType\": \"rtmp\",\n        \"streamURL\": "
                            "\"rtmp://192.168.1.20:5000/live/k\"\n    },\n    \"commandType\": \"streamInfo\"\n}\n"));
        const QVariantMap device = doc(deviceInfoBody("id1", "pc", "windows", "12")).value("command").toMap();
        // QVariantMap returns its keys sorted, so the list is in alphabetical order; an additional
        // key would fail it too.
        QCOMPARE(device.keys(), (QStringList {"id", "name", "os", "osVersion"}));
        QCOMPARE(doc(successBody()).value("command").toMap(), QVariantMap());
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("status");
        QTest::newRow("command") << QByteArray("{\"commandType\":\"deviceInfo\",\"command\":{\"id\":\"a\"}}")
                                 << int(connection_space::DeviceInfo) << 0;
        QTest::newRow("not JSON") << QByteArray("{\"commandType\":") << -1 << 3;
        // Valid JSON without a command keeps status 0 and is told only by its index of -1; status
        // 3 is for a body that does not parse.
        QTest::newRow("no commandType") << QByteArray("{\"command\":{}}") << -1 << 0;
        QTest::newRow("empty body") << QByteArray() << -1 << 3;
    }
    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, index);
        QFETCH(int, status);
        FrameReader reader;
        // The length passed is 0, which next would reject as below 20, so buildFrame has to put in
        // the real one. Identify and tag differ so that a swap would show.
        reader.append(buildFrame(MobilePacketHeader {0, 2, 3, 7, 9}, body));
        MobilePacket p;
        QCOMPARE(reader.next(p), FrameReader::Result::Frame);
        QCOMPARE(p.commandIndex, index);
        QCOMPARE(p.bodyStatus, status);
        QCOMPARE(p.header.identify, 7);
        QCOMPARE(p.header.tag, 9);
        QCOMPARE(p.body, body);
        if (index == connection_space::DeviceInfo)
            QCOMPARE(p.command.value("id").toString(), QString("a"));
        // A frame leaves the buffer even when its body is bad, so it cannot block the one behind
        // it.
        QCOMPARE(reader.buffered(), 0);
    }

    void splitAndSpliced()
    {
        const QByteArray a = buildFrame({}, connectBody());
        const QByteArray b = buildFrame({}, getDeviceInfoBody());
        FrameReader reader;
        MobilePacket p;
        // Two frames and the start of a third in one read.
        reader.append(a + b + a.left(25));
        QCOMPARE(reader.next(p), FrameReader::Result::Frame);
        QCOMPARE(p.commandIndex, int(connection_space::Connect));
        QCOMPARE(reader.next(p), FrameReader::Result::Frame);
        QCOMPARE(p.commandIndex, int(connection_space::GetDeviceInfo));
        // The 25 bytes left are a whole header and 5 bytes of body: the length is known, but the
        // frame must wait for the rest.
        QCOMPARE(reader.next(p), FrameReader::Result::NeedMore);
        reader.append(a.mid(25));
        QCOMPARE(reader.next(p), FrameReader::Result::Frame);
        QCOMPARE(p.commandIndex, int(connection_space::Connect));
        // Byte by byte: one frame, once.
        int frames = 0;
        // The third frame has emptied the buffer, so the count starts from nothing.
        for (char c : b) {
            reader.append(QByteArray(1, c));
            while (reader.next(p) == FrameReader::Result::Frame)
                ++frames;
        }
        QCOMPARE(frames, 1);
    }

    void lengthBounds_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("valid");
        QTest::newRow("19") << 19 << false;
        QTest::newRow("negative") << -5 << false;
        QTest::newRow("20, empty body") << 20 << true;
        // The upper bound is inclusive: 65536 passes, while 66560 in the next row does not.
        QTest::newRow("64 KiB") << 64 * 1024 << true;
        QTest::newRow("65 KiB") << 65 * 1024 << false;
    }
    void lengthBounds()
    {
        QFETCH(int, length);
        QFETCH(bool, valid);
        FrameReader reader;
        // Only the header is given, so a bad length has to be refused at once, without waiting for
        // a body.
        reader.append(header(length));
        MobilePacket p;
        const auto result = reader.next(p);
        if (!valid) {
            QCOMPARE(result, FrameReader::Result::Invalid);
            QCOMPARE(reader.buffered(), 0);
        } else if (length == 20) {
            // An empty body is a whole frame, answered as a bad one rather than held.
            QCOMPARE(result, FrameReader::Result::Frame);
            QCOMPARE(p.bodyStatus, 3);
        } else {
            // 65536 bytes are announced and 20 are there, so the reader waits for the other 65516.
            QCOMPARE(result, FrameReader::Result::NeedMore);
        }
    }
};

TVC_TEST_GUILESS_MAIN(TestControlProtocol)
#include "tst_control_protocol.moc"
