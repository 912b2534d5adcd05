// Phone control frames as the connection reads them: whatever the bytes, fed whole or byte by
// byte they give the same frames, and a frame never lies outside its bounds.

#include "FuzzSupport.h"

#include "TVCQRCodeFunctions.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

namespace {

QList<MobilePacket> readAll(const QByteArray &bytes, bool bytewise, bool &invalid)
{
    mobile_protocol::FrameReader reader;
    QList<MobilePacket> packets;
    invalid = false;
    const int step = bytewise ? 1 : qMax(1, bytes.size());
    for (int pos = 0; pos < bytes.size() && !invalid; pos += step) {
        reader.append(bytes.mid(pos, step));
        MobilePacket packet;
        for (;;) {
            const auto result = reader.next(packet);
            if (result == mobile_protocol::FrameReader::Result::Invalid)
                invalid = true;
            if (result != mobile_protocol::FrameReader::Result::Frame)
                break;
            if (packet.header.length < mobile_protocol::kMinFrameLength ||
                packet.header.length > mobile_protocol::kMaxFrameLength)
                tvc::fuzz::fault("a frame outside the length bounds");
            packets.append(packet);
        }
    }
    return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    bool invalidWhole = false, invalidBytes = false;
    const auto whole = readAll(bytes, false, invalidWhole);
    const auto bytewise = readAll(bytes, true, invalidBytes);
    if (invalidWhole != invalidBytes || whole.size() != bytewise.size())
        tvc::fuzz::fault("whole and byte-wise reads disagree");
    for (int i = 0; i < whole.size(); ++i) {
        if (whole[i].body != bytewise[i].body || whole[i].commandIndex != bytewise[i].commandIndex)
            tvc::fuzz::fault("whole and byte-wise frames differ");
        // What the PC would answer builds a frame that reads back as the same command.
        const int index = whole[i].commandIndex;
        mobile_protocol::FrameReader back;
        back.append(mobile_protocol::buildFrame(whole[i].header, mobile_protocol::buildBody(index, whole[i].command)));
        MobilePacket again;
        if (back.next(again) != mobile_protocol::FrameReader::Result::Frame ||
            (index >= 0 && again.commandIndex != index))
            tvc::fuzz::fault("a rebuilt frame does not read back");
    }
    return 0;
}
