/*
 * Carries fixed-size records between a camera process and the studio over a per-user Unix socket,
 * and decides whether a program's path is allowed. A caller finds the socket path, opens a client,
 * sends a record built by makePacket with a question number, and looks for a reply carrying that
 * number plus one. QueryWhitelist and QueryQueueToken run that exchange on a client of their own,
 * while SendQueueTokenQuery and ReadQueueTokenReply split it for a caller that keeps its client
 * open. When no client can be opened, QueryWhitelist consults the user's JSON file instead.
 */
#include "vcam-pipe.h"

#include "Text.h"
#include "shared-memory-queue.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The record crosses a process boundary as raw bytes, so the offsets are part of the protocol: 260
// path units take 520 bytes, then 4 for seq_nb (524), 64 for guid (588), 4 for process_id (592)
// and 4 for request (596).
static_assert(sizeof(vcam_pipe_packet) == 596, "record layout");
static_assert(offsetof(vcam_pipe_packet, seq_nb) == 520 && offsetof(vcam_pipe_packet, guid) == 524
                      && offsetof(vcam_pipe_packet, process_id) == 588 && offsetof(vcam_pipe_packet, request) == 592,
              "record offsets");

struct vcam_pipe_client {
    int fd = -1;
};

const char *vcam_pipe_name(void)
{
    static thread_local char name[64];
    std::snprintf(name, sizeof name, "TALVOVirtualCamPipe-%u", unsigned(geteuid()));
    return name;
}

namespace {

// The leading slash test turns away empty and relative paths. stat follows symbolic links, so the
// owner compared is that of the folder the path leads to.
bool ownFolder(const char *path)
{
    struct stat info {};
    return path && path[0] == '/' && stat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

} // namespace

bool vcam_pipe_default_path(char *path, size_t size)
{
    if (!path || !size)
        return false;
    path[0] = 0;
    // Both ends find the user's runtime folder the same way: one that the environment names and
    // the user owns, else the user's /run/user folder (a program started with another user's
    // environment still meets its own studio).
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // Declared outside the block below because runtime may point into it until the path is built.
    char fallback[64];
    if (!ownFolder(runtime)) {
        std::snprintf(fallback, sizeof fallback, "/run/user/%u", unsigned(geteuid()));
        runtime = ownFolder(fallback) ? fallback : nullptr;
    }
    if (!runtime)
        return false;
    const int written = std::snprintf(path, size, "%s/%s", runtime, vcam_pipe_name());
    // snprintf returns the length it needed, so a value of size or more means the text was cut.
    // For user 1000 the fallback gives "/run/user/1000/TALVOVirtualCamPipe-1000". The cut text is
    // cleared so that no caller connects to a shortened name.
    if (written < 0 || size_t(written) >= size) {
        path[0] = 0;
        return false;
    }
    return true;
}

vcam_pipe_client_t *pipe_client_create(const char *path)
{
    sockaddr_un address{};
    // A path as long as sun_path is refused too: the address starts zeroed, and the one byte left
    // over is the terminator.
    if (!path || !path[0] || std::strlen(path) >= sizeof address.sun_path)
        return nullptr;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, std::strlen(path));
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return nullptr;
    }
    auto *client = new (std::nothrow) vcam_pipe_client;
    if (!client) {
        close(fd);
        return nullptr;
    }
    client->fd = fd;
    return client;
}

void pipe_client_destroy(vcam_pipe_client_t *client)
{
    if (!client)
        return;
    if (client->fd >= 0)
        close(client->fd);
    delete client;
}

void pipe_client_cancel(vcam_pipe_client_t *client)
{
    // shutdown wakes a thread blocked on the socket but keeps the descriptor number taken. Closing
    // here could let that number be reused while the other thread still uses it, so
    // pipe_client_destroy has to wait until that thread is done.
    if (client && client->fd >= 0)
        shutdown(client->fd, SHUT_RDWR);
}

bool pipe_send_pkg(vcam_pipe_client_t *client, const vcam_pipe_packet *packet)
{
    if (!client || client->fd < 0 || !packet)
        return false;
    ssize_t sent;
    // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the host
    // program. A signal that interrupts the call only repeats it.
    do
        sent = send(client->fd, packet, sizeof *packet, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == ssize_t(sizeof *packet);
}

vcam_pipe_packet *pipe_recv_pkg(vcam_pipe_client_t *client)
{
    if (!client || client->fd < 0)
        return nullptr;
    auto *packet = static_cast<vcam_pipe_packet *>(std::calloc(1, sizeof(vcam_pipe_packet)));
    if (!packet)
        return nullptr;
    ssize_t got;
    do
        got = recv(client->fd, packet, sizeof *packet, 0);
    while (got < 0 && errno == EINTR);
    // 0 means the other end closed the connection, which callers see as no record, just like an
    // error.
    if (got <= 0) {
        std::free(packet);
        return nullptr;
    }
    return packet;
}

bool vcam_make_guid_text(char *text, size_t size)
{
    unsigned char b[16];
    // 35 bytes are two braces, 32 digits and the terminating NUL.
    if (!text || size < 35 || getrandom(b, sizeof b, 0) != ssize_t(sizeof b))
        return false;
    // The upper four bits become 4 and the lower four stay random, so 0xAB turns into 0x4B. The
    // next line fixes the top two bits to binary 10, the variant: 0xFF becomes 0xBF and 0x00
    // becomes 0x80.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40); // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);
    std::snprintf(text, size, "{%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X}", b[0], b[1], b[2],
                  b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return true;
}

namespace vcam {

std::string base64Decode(const std::string &text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            break;
        bits = (bits << 6) | uint32_t(v);
        // Four characters of 6 bits make three bytes: "TWFu" gives 19, 22, 5 and 46, together
        // 0x4D616E, which is "Man".
        if (++count == 4) {
            out.push_back(char((bits >> 16) & 0xFF));
            out.push_back(char((bits >> 8) & 0xFF));
            out.push_back(char(bits & 0xFF));
            bits = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, one byte and 4 spare bits; three hold 18 bits, two
    // bytes and 2 spare bits. "TQ==" therefore gives "M" and "TWE=" gives "Ma". A single leftover
    // character is too little for a byte and is dropped.
    if (count == 2) {
        out.push_back(char((bits >> 4) & 0xFF));
    } else if (count == 3) {
        out.push_back(char((bits >> 10) & 0xFF));
        out.push_back(char((bits >> 2) & 0xFF));
    }
    return out;
}

bool whitelistAllows(const std::string &json, const std::u16string &processPath)
{
    cJSON *root = cJSON_ParseWithLength(json.data(), json.size());
    if (!root)
        return false;
    bool allowed = false;
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(root, "d2hpdGVsaXN0");
    if (cJSON_IsArray(list)) {
        const cJSON *entry = nullptr;
        cJSON_ArrayForEach(entry, list)
        {
            if (!cJSON_IsString(entry) || !entry->valuestring)
                continue;
            const std::u16string name = DShow::FromUtf8(base64Decode(entry->valuestring));
            // An entry matches anywhere in the path, case-sensitively, so it can be a file name or
            // a part of a folder.
            if (processPath.find(name) != std::u16string::npos) {
                allowed = true;
                break;
            }
        }
    }
    // The entries belong to root, so it is freed only after the loop, on the path shared by match
    // and no match.
    cJSON_Delete(root);
    return allowed;
}

bool whitelistFileAllows(const std::string &file, const std::u16string &processPath)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !in.bad() && whitelistAllows(json, processPath);
}

std::string userFile(const char *name)
{
    std::string base;
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && config[0])
        base = config;
    else if (const char *home = std::getenv("HOME"); home && home[0])
        base = std::string(home) + "/.config";
    else
        return {};
    return base + "/TalvoCast/user/" + name;
}

vcam_pipe_packet makePacket(const std::u16string &processPath, const std::string &guid, int32_t request)
{
    vcam_pipe_packet packet;
    // Clearing everything first keeps both texts terminated, since each copy stops one element
    // short: a path of 300 units is cut to 259. seq_nb stays 0 until the caller sets it.
    std::memset(&packet, 0, sizeof packet);
    const size_t units = std::min<size_t>(processPath.size(), VCAM_PIPE_PATH_UNITS - 1);
    for (size_t i = 0; i < units; ++i)
        packet.process_path[i] = processPath[i];
    std::strncpy(packet.guid, guid.c_str(), VCAM_PIPE_GUID_BYTES - 1);
    packet.process_id = uint32_t(getpid());
    packet.request = request;
    return packet;
}

bool QueryWhitelist(const char *pipePath, const uint16_t *processPath, size_t bytes)
{
    std::u16string path;
    // bytes counts bytes, not units: 7 bytes give at most 3 units, and nothing past 520 bytes is
    // read. A zero unit ends the path earlier.
    if (processPath)
        for (size_t i = 0; i < std::min<size_t>(bytes, VCAM_PIPE_PATH_UNITS * 2) / 2 && processPath[i]; ++i)
            path.push_back(char16_t(processPath[i]));
    vcam_pipe_client_t *client = pipe_client_create(pipePath);
    // The file answers only when no connection could be made. Once connected, a failed send or a
    // missing reply leaves the answer at false.
    if (!client)
        return whitelistFileAllows(userFile("vcam.json"), path);
    vcam_pipe_packet query = makePacket(path, std::string(), VCAM_REQUEST_QUERY);
    const int32_t seq = QuestionNumber();
    query.seq_nb = seq;
    bool allowed = false;
    if (pipe_send_pkg(client, &query)) {
        if (vcam_pipe_packet *reply = pipe_recv_pkg(client)) {
            allowed = reply->seq_nb == seq + 1;
            std::free(reply);
        }
    }
    pipe_client_destroy(client);
    return allowed;
}

int32_t QuestionNumber()
{
    int32_t seq = 0;
    if (getrandom(&seq, sizeof seq, 0) != ssize_t(sizeof seq))
        seq = int32_t(getpid());
    // The mask limits the number to 1073741823, so adding 1 for the expected reply cannot
    // overflow.
    seq &= 0x3FFFFFFF;
    return seq ? seq : 1;
}

bool SendQueueTokenQuery(vcam_pipe_client_t *client, const std::u16string &processPath, int32_t seq)
{
    vcam_pipe_packet query = makePacket(processPath, std::string(), VCAM_REQUEST_QUEUE_TOKEN);
    query.seq_nb = seq;
    return pipe_send_pkg(client, &query);
}

int ReadQueueTokenReply(vcam_pipe_client_t *client, int32_t seq, int timeoutMs, std::string &token)
{
    if (!client || client->fd < 0)
        return -1;
    // The token names the segment this process will map: only the user's own studio may give it.
    ucred server{};
    socklen_t length = sizeof server;
    if (getsockopt(client->fd, SOL_SOCKET, SO_PEERCRED, &server, &length) != 0 || server.uid != geteuid())
        return -1;
    for (;;) {
        // The descriptor is polled before each receive, so a timeout of 0 just takes what has
        // already arrived.
        pollfd wait{client->fd, POLLIN, 0};
        const int ready = poll(&wait, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (ready == 0)
            return 0;
        vcam_pipe_packet reply;
        std::memset(&reply, 0, sizeof reply);
        // MSG_TRUNC makes recv return the message's real length, so an oversized record fails the
        // size check below instead of passing as a full one. MSG_DONTWAIT keeps the wait in poll,
        // where the timeout applies.
        const ssize_t got = recv(client->fd, &reply, sizeof reply, MSG_DONTWAIT | MSG_TRUNC);
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (got <= 0)
            return -1;
        reply.guid[sizeof reply.guid - 1] = 0;
        // For question 7 only a token reply numbered 8 is taken; others are read and dropped. The
        // sum is done unsigned because signed overflow is undefined.
        if (got != ssize_t(sizeof reply) || reply.request != VCAM_REQUEST_QUEUE_TOKEN
            || reply.seq_nb != int32_t(uint32_t(seq) + 1))
            continue;
        // A text that fails the token check is reported like an empty one, still as an answer.
        token = frame_queue_token_valid(reply.guid) ? reply.guid : "";
        return 1;
    }
}

bool QueryQueueToken(const char *pipePath, int timeoutMs, std::string &token)
{
    vcam_pipe_client_t *client = pipe_client_create(pipePath);
    if (!client)
        return false;
    const int32_t seq = QuestionNumber();
    // An answer with an empty token also counts as true. On failure token keeps what the caller
    // had in it.
    const bool answered = SendQueueTokenQuery(client, std::u16string(), seq)
                          && ReadQueueTokenReply(client, seq, timeoutMs, token) > 0;
    pipe_client_destroy(client);
    return answered;
}

} // namespace vcam
