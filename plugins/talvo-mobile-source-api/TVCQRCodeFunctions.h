#pragma once
// The phone control protocol: frames of a 20-byte little-endian header and a JSON body, the
// command names, the PC's message bodies, and the receive buffer that cuts frames out of a stream.

#include "MobileSourceTypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace connection_space {
Q_NAMESPACE
enum CommandTypeIndex {
    NotDefine = -1,
    Connect = 0,
    GetDeviceInfo,
    DeviceInfo,
    CreateStream,
    GetCurrentStreamInfo,
    StreamInfo,
    Endstream,
    Success,
    Failure,
    Disconnect,
    AnotherDeviceConnected,
    Notification,
};
Q_ENUM_NS(CommandTypeIndex)
} // namespace connection_space

struct MobilePacketHeader {
    static constexpr int kSize = 20;
    qint32 length = 0;
    qint32 headerWord2 = 1;
    qint32 headerWord3 = 1;
    qint32 identify = 0;
    qint32 tag = 1;
};

struct MobilePacket {
    AddressIdType address;
    MobilePacketHeader header;
    int headerSize = MobilePacketHeader::kSize;
    QByteArray rawHeader;
    int incomplete = 0;
    QString commandType;
    QVariantMap command;
    int commandIndex = connection_space::NotDefine;
    QByteArray body;
    int bodyStatus = 0;
    QByteArray errorText;
};

namespace mobile_protocol {

// Frames outside these lengths cannot come from a phone: the connection is closed.
constexpr int kMinFrameLength = MobilePacketHeader::kSize;
constexpr int kMaxFrameLength = 64 * 1024;

QByteArray buildFrame(const MobilePacketHeader &header, const QByteArray &body);
QByteArray buildBody(int commandIndex, const QVariantMap &command);
QString commandName(int commandIndex);
int commandIndex(const QString &name);
// The five fields from the start of bytes; incomplete is set when the frame is not all there.
MobilePacket readHeader(const QByteArray &bytes);
MobilePacket parsePacket(const QByteArray &bytes);

QByteArray successBody();
QByteArray anotherDeviceConnectedBody();
QByteArray getDeviceInfoBody();
QByteArray disconnectBody();
QByteArray connectBody();
QByteArray deviceInfoBody(const QString &id, const QString &name, const QString &os, const QString &osVersion);
QByteArray streamInfoBody(const QString &streamUrl);
QByteArray failureBody(const QStringList &domain, const QByteArray &message = QByteArray());
// Output modes as the phone numbers them: 0 audio and video, 1 audio only, 2 video only.
QByteArray notificationBody(int outputMode);
QString notificationInfo(int outputMode);

// A connection's receive buffer.
class FrameReader {
public:
    enum class Result { NeedMore, Frame, Invalid };
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // The next whole frame, parsed; Invalid when its length is out of bounds (the buffer is
    // dropped and the connection must close).
    Result next(MobilePacket &packet);
    int buffered() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
};

} // namespace mobile_protocol
