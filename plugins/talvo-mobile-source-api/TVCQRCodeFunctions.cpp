/*
 * Builds and reads the frames exchanged with a phone: a header of five little-endian 32-bit
 * integers followed by a JSON body with a commandType and a command object. The body builders go
 * through buildBody, and buildFrame puts the header in front. On the way in, FrameReader cuts
 * whole frames out of its buffer and parsePacket decodes them. Command names on the wire are the
 * enum's keys with a lower-case first letter, so renaming a key changes the protocol.
 */
#include "TVCQRCodeFunctions.h"

#include "MobileApiLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QtEndian>

namespace mobile_protocol {

using namespace connection_space;

static QMetaEnum commandEnum() { return QMetaEnum::fromType<CommandTypeIndex>(); }

QByteArray buildFrame(const MobilePacketHeader &header, const QByteArray &body)
{
    QByteArray frame(MobilePacketHeader::kSize, '\0');
    // The length counts header and body together and is worked out here, so header.length is
    // ignored. With a 20-byte header, a 30-byte body gives 50.
    const qint32 fields[5] = {qint32(MobilePacketHeader::kSize + body.size()), header.headerWord2,
                              header.headerWord3, header.identify, header.tag};
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(fields[i], frame.data() + 4 * i);
    return frame + body;
}

QString commandName(int index)
{
    // AnotherDeviceConnected becomes "anotherDeviceConnected"; a value outside the enum gives a
    // null string.
    const char *key = commandEnum().valueToKey(index);
    if (!key)
        return QString();
    QString name = QString::fromLatin1(key);
    name[0] = name[0].toLower();
    return name;
}

int commandIndex(const QString &name)
{
    // Returns early because key[0] below needs at least one character.
    if (name.isEmpty())
        return NotDefine;
    QString key = name;
    key[0] = key[0].toUpper();
    // keyToValue returns -1 for an unknown key, so only the flag tells that apart from a real
    // value.
    bool ok = false;
    const int value = commandEnum().keyToValue(key.toLatin1().constData(), &ok);
    return ok ? value : NotDefine;
}

QByteArray buildBody(int index, const QVariantMap &command)
{
    QJsonObject body;
    body.insert(QStringLiteral("command"), QJsonObject::fromVariantMap(command));
    body.insert(QStringLiteral("commandType"), commandName(index));
    return QJsonDocument(body).toJson(QJsonDocument::Indented);
}

MobilePacket readHeader(const QByteArray &bytes)
{
    MobilePacket packet;
    // Too few bytes for a header: only the incomplete flag is set and the header fields keep their
    // defaults.
    if (bytes.size() < MobilePacketHeader::kSize) {
        packet.incomplete = 1;
        return packet;
    }
    packet.rawHeader = bytes.left(MobilePacketHeader::kSize);
    const char *p = bytes.constData();
    packet.header.length = qFromLittleEndian<qint32>(p);
    packet.header.headerWord2 = qFromLittleEndian<qint32>(p + 4);
    packet.header.headerWord3 = qFromLittleEndian<qint32>(p + 8);
    packet.header.identify = qFromLittleEndian<qint32>(p + 12);
    packet.header.tag = qFromLittleEndian<qint32>(p + 16);
    // Bytes beyond the stated length still count as complete; parsePacket cuts the body to size.
    packet.incomplete = bytes.size() < packet.header.length ? 1 : 0;
    return packet;
}

MobilePacket parsePacket(const QByteArray &bytes)
{
    MobilePacket packet = readHeader(bytes);
    // A length smaller than the header, even a negative one, passes the completeness test but
    // would make the body length below negative.
    if (packet.incomplete || packet.header.length < MobilePacketHeader::kSize)
        return packet;
    packet.body = bytes.mid(MobilePacketHeader::kSize, packet.header.length - MobilePacketHeader::kSize);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(packet.body, &error);
    // The raw body stays in the packet for the caller, with status 3 and no command type. An empty
    // body ends up here too, as it is not valid JSON.
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        tvc_log_counted(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, " json is not right ");
        packet.bodyStatus = 3;
        return packet;
    }
    // Valid JSON that is not an object, such as an array, gives an empty map and so the index
    // NotDefine.
    const QVariantMap map = document.toVariant().toMap();
    packet.commandType = map.value(QStringLiteral("commandType")).toString();
    const QVariant command = map.value(QStringLiteral("command"));
    if (command.type() == QVariant::Map)
        packet.command = command.toMap();
    packet.commandIndex = commandIndex(packet.commandType);
    return packet;
}

QByteArray successBody() { return buildBody(Success, {}); }
QByteArray anotherDeviceConnectedBody() { return buildBody(AnotherDeviceConnected, {}); }
QByteArray getDeviceInfoBody() { return buildBody(GetDeviceInfo, {}); }
QByteArray disconnectBody() { return buildBody(Disconnect, {}); }
QByteArray connectBody() { return buildBody(Connect, {{QStringLiteral("connectType"), QStringLiteral("wifi")}}); }

QByteArray deviceInfoBody(const QString &id, const QString &name, const QString &os, const QString &osVersion)
{
    return buildBody(DeviceInfo, {{QStringLiteral("id"), id},
                                  {QStringLiteral("name"), name},
                                  {QStringLiteral("os"), os},
                                  {QStringLiteral("osVersion"), osVersion}});
}

QByteArray streamInfoBody(const QString &streamUrl)
{
    return buildBody(StreamInfo, {{QStringLiteral("streamType"), QStringLiteral("rtmp")},
                                  {QStringLiteral("streamURL"), streamUrl}});
}

QByteArray failureBody(const QStringList &domain, const QByteArray &message)
{
    return buildBody(Failure, {{QStringLiteral("code"), -1},
                               {QStringLiteral("domain"), domain},
                               {QStringLiteral("message"), QString::fromUtf8(message)}});
}

QString notificationInfo(int outputMode)
{
    static const char *const infos[] = {"changedOutputModeToAll", "changedOutputModeToAudio",
                                        "changedOutputModeToVideo"};
    // A mode outside 0 to 2 is announced as audio and video.
    return QString::fromLatin1(outputMode >= 0 && outputMode <= 2 ? infos[outputMode] : infos[0]);
}

QByteArray notificationBody(int outputMode)
{
    return buildBody(Notification, {{QStringLiteral("info"), notificationInfo(outputMode)}});
}

FrameReader::Result FrameReader::next(MobilePacket &packet)
{
    // Takes at most one frame per call, so the caller repeats it until the result is no longer
    // Frame.
    if (m_buffer.size() < MobilePacketHeader::kSize) {
        // Counted, as every line about the network's framing: any host may send such bytes.
        if (!m_buffer.isEmpty())
            tvc_log_counted(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, "package splited");
        return Result::NeedMore;
    }
    const qint32 length = qFromLittleEndian<qint32>(m_buffer.constData());
    // Checked before waiting for the rest, or a huge length would keep the buffer growing. The
    // whole buffer is dropped because, with a wrong length, the start of the next frame cannot be
    // found.
    if (length < kMinFrameLength || length > kMaxFrameLength) {
        MOBILE_API_LOG(QStringLiteral("frame length %1 out of bounds").arg(length));
        m_buffer.clear();
        return Result::Invalid;
    }
    if (m_buffer.size() < length) {
        tvc_log_counted(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, "package splited");
        return Result::NeedMore;
    }
    if (m_buffer.size() > length)
        tvc_log_counted(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, "package splicing");
    // With 70 bytes buffered and an accepted length of 50, the first 50 are parsed and 20 stay for
    // the next call. A frame whose JSON is bad is removed as well and still returned as Frame, so
    // the caller has to look at bodyStatus.
    packet = parsePacket(m_buffer.left(length));
    m_buffer.remove(0, length);
    return Result::Frame;
}

} // namespace mobile_protocol
