// The first bytes a device sends the remote chat's WebSocket server: the handshake request head
// as the door reads and judges it. A head is found only within its limit, and a request let in
// with the opening's token is refused with any other token.

#include "FuzzSupport.h"

#include "TVCRemoteChatDoor.h"

namespace {

const QString kToken = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const QString kOtherToken = QStringLiteral("0f1e2d3c4b5a69788796a5b4c3d2e1f1");

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int length = TVCRemoteChatDoor::requestHeadLength(bytes);
    if (length < -2 || length > bytes.size())
        tvc::fuzz::fault("a head length outside the bytes");
    if (length >= 0) {
        if (bytes.left(length).contains("\r\n\r\n") || bytes.mid(length, 4) != "\r\n\r\n"
            || length + 4 > TVCRemoteChatDoor::kMaxHandshakeBytes)
            tvc::fuzz::fault("a head that does not end at its blank line within the limit");
    } else if (length == -1 && bytes.size() >= TVCRemoteChatDoor::kMaxHandshakeBytes) {
        tvc::fuzz::fault("an oversized head still waits for more");
    }
    // Every input is judged as a whole head too: the door's judge must hold for any bytes.
    const QByteArray head = length >= 0 ? bytes.left(length) : bytes;
    const int status = TVCRemoteChatDoor::judgeRequest(head, kToken);
    if (status != 0 && status != 400 && status != 403)
        tvc::fuzz::fault("an unknown status", QString::number(status));
    if (status == 0) {
        if (TVCRemoteChatDoor::judgeRequest(head, kOtherToken) == 0)
            tvc::fuzz::fault("a request let in with two tokens");
        if (TVCRemoteChatDoor::judgeRequest(head, QString()) == 0)
            tvc::fuzz::fault("a request let in while no token is set");
    }
    return 0;
}
