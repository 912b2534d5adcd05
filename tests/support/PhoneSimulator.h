#pragma once
// A phone of the mobile source on loopback: a control connection bound to its own 127.0.0.x that
// runs the pairing dialogue, records every frame it receives, and pushes a test picture and tone
// with ffmpeg to the RTMP URL it was given. Its users link the phone control protocol
// (talvo-mobile-protocol). The blocking waits do not run the caller's event loop.

#include "TestChildProcess.h"

#include <TVCQRCodeFunctions.h>

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

#include <optional>

namespace tvc::test {

class PhoneSimulator {
public:
    // The headers a phone sends: words 2 and 3 differ from the PC's own, so copied headers show.
    static QByteArray frame(const QString &command, const QVariantMap &body = {}, qint32 identify = 0, qint32 tag = 1)
    {
        MobilePacketHeader header;
        header.headerWord2 = 4;
        header.headerWord3 = 5;
        header.identify = identify;
        header.tag = tag;
        return mobile_protocol::buildFrame(header,
                                           mobile_protocol::buildBody(mobile_protocol::commandIndex(command), body));
    }

    ~PhoneSimulator() { stopPush(); }

    bool connectTo(const QString &bindAddress, quint16 port)
    {
        if (!socket.bind(QHostAddress(bindAddress)))
            return false;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(10000);
    }
    QString address() const { return socket.localAddress().toString(); }
    void send(const QString &command, const QVariantMap &body = {}, qint32 identify = 0, qint32 tag = 1)
    {
        socket.write(frame(command, body, identify, tag));
        socket.flush();
    }
    // The next frame from the PC, recorded in frames.
    std::optional<MobilePacket> next(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            MobilePacket packet;
            if (reader.next(packet) == mobile_protocol::FrameReader::Result::Frame) {
                frames << packet;
                return packet;
            }
            // Bytes that the caller's event loop already read in: waitForReadyRead waits for more.
            if (socket.bytesAvailable()) {
                reader.append(socket.readAll());
                continue;
            }
            if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return std::nullopt;
            reader.append(socket.readAll());
        }
    }
    // The next frame of the given command, passing over (but recording) the others.
    std::optional<MobilePacket> nextOf(int commandIndex, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            auto packet = next(int(qMax<qint64>(1, deadline.remainingTime())));
            if (!packet || packet->commandIndex == commandIndex)
                return packet;
        }
        return std::nullopt;
    }
    bool waitClosed(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            socket.waitForReadyRead(50);
            reader.append(socket.readAll());
        }
        return socket.state() != QAbstractSocket::ConnectedState;
    }

    // The answer to "connect" (its command; -1 when none came in time), telling the PC the phone's
    // name when it asks for it meanwhile, as it does before it asks the user.
    int pairingAnswer(const QString &name = QStringLiteral("Pixel"), int timeoutMs = 10000)
    {
        using namespace connection_space;
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const auto packet = next(int(qMax<qint64>(1, deadline.remainingTime())));
            if (!packet)
                return -1;
            if (packet->commandIndex == GetDeviceInfo)
                sendDeviceInfo(name);
            else if (packet->commandIndex == Success || packet->commandIndex == AnotherDeviceConnected ||
                     packet->commandIndex == Failure)
                return packet->commandIndex;
        }
        return -1;
    }
    void askToPair() { send(QStringLiteral("connect"), {{QStringLiteral("connectType"), QStringLiteral("wifi")}}); }

    // connect, the device information both ways; true when the PC answered each step. The
    // user's answer must come from another thread (the PC asks before it answers).
    bool pair(const QString &name = QStringLiteral("Pixel"), int answerTimeoutMs = 10000)
    {
        using namespace connection_space;
        askToPair();
        if (pairingAnswer(name, answerTimeoutMs) != Success)
            return false;
        send(QStringLiteral("getDeviceInfo"));
        if (!nextOf(DeviceInfo))
            return false;
        sendDeviceInfo(name);
        return true;
    }
    void sendDeviceInfo(const QString &name)
    {
        send(QStringLiteral("deviceInfo"), {{QStringLiteral("id"), QStringLiteral("A1")}, {QStringLiteral("name"), name},
                                            {QStringLiteral("os"), QStringLiteral("android")},
                                            {QStringLiteral("osVersion"), QStringLiteral("14")}});
    }
    // createStream; the URL of the PC's answer, empty when none came.
    QString requestStream()
    {
        send(QStringLiteral("createStream"));
        const auto info = nextOf(connection_space::StreamInfo);
        return info ? info->command.value(QStringLiteral("streamURL")).toString() : QString();
    }

    // ffmpeg pushing testsrc2 of the given size and a sine tone (x264, AAC, FLV) to url for the
    // given seconds.
    bool startPush(const QString &url, int seconds = 3, const QString &size = QStringLiteral("320x240"))
    {
        pusher.setProcessChannelMode(QProcess::MergedChannels);
        pusher.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1:rate=25").arg(size), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000"),
                      QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                      QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                      QStringLiteral("-f"), QStringLiteral("flv"), url});
        return pusher.waitForStarted(10000);
    }
    void stopPush() { pusher.killAndWait(); }

    QTcpSocket socket;
    mobile_protocol::FrameReader reader;
    QList<MobilePacket> frames;
    TestChildProcess pusher;
};

} // namespace tvc::test
