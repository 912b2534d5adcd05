#pragma once
// The local pipe between a camera and the studio: a Unix SOCK_SEQPACKET socket
// "TALVOVirtualCamPipe-<uid>" in the user's runtime folder, carrying 596-byte records, one per message, and the
// whitelist file vcam.json whose entries are Base64 texts.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

enum vcam_request {
    VCAM_REQUEST_QUERY = 0,
    VCAM_REQUEST_START = 1,
    VCAM_REQUEST_STOP = 2,
    VCAM_REQUEST_HEARTBEAT = 3,
    // Which frame queue runs: answered like a query, seq_nb + 1, with the queue's token in the
    // GUID field (empty: none runs under a token). A server that does not know it ignores it, as
    // every unknown request; the asker then keeps to the well-known name.
    VCAM_REQUEST_QUEUE_TOKEN = 4,
};

#define VCAM_PIPE_PATH_UNITS 260
#define VCAM_PIPE_GUID_BYTES 64

// Little-endian, 596 bytes; the path is UTF-16.
struct vcam_pipe_packet {
    uint16_t process_path[VCAM_PIPE_PATH_UNITS];
    int32_t seq_nb;
    char guid[VCAM_PIPE_GUID_BYTES];
    uint32_t process_id;
    int32_t request;
};

typedef struct vcam_pipe_client vcam_pipe_client_t;

// The socket's file name: "TALVOVirtualCamPipe-" and the effective user id. Valid until the
// calling thread's next call.
const char *vcam_pipe_name(void);
// The name in the user's runtime folder ($XDG_RUNTIME_DIR when the user owns it, else
// /run/user/<uid> when the user owns that), or an empty text without one. Writes at most size
// bytes with the NUL; false when it does not fit.
bool vcam_pipe_default_path(char *path, size_t size);

vcam_pipe_client_t *pipe_client_create(const char *path);
void pipe_client_destroy(vcam_pipe_client_t *client);
bool pipe_send_pkg(vcam_pipe_client_t *client, const struct vcam_pipe_packet *packet);
// A new zero-filled record holding one message, or none; free it with free().
struct vcam_pipe_packet *pipe_recv_pkg(vcam_pipe_client_t *client);
// Ends a blocked send or receive on another thread.
void pipe_client_cancel(vcam_pipe_client_t *client);

// "{" 32 upper-case hexadecimal digits "}" from getrandom; text holds at least 35 bytes.
bool vcam_make_guid_text(char *text, size_t size);

#ifdef __cplusplus
}

namespace vcam {

// Standard Base64 up to the first "=" or foreign character.
std::string base64Decode(const std::string &text);
// Whether one entry of the whitelist JSON (its member "d2hpdGVsaXN0") occurs in the path.
bool whitelistAllows(const std::string &json, const std::u16string &processPath);
// The same for a file; a missing, unreadable or unparsable file refuses.
bool whitelistFileAllows(const std::string &file, const std::u16string &processPath);
// $XDG_CONFIG_HOME (default ~/.config) + "/TalvoCast/user/" + name.
std::string userFile(const char *name);

// A record of the process's own path, id, the instance GUID and the request.
vcam_pipe_packet makePacket(const std::u16string &processPath, const std::string &guid, int32_t request);
// Sends a query over a new client and answers whether the reply is seq + 1; without a server,
// the whitelist file of the user folder answers.
bool QueryWhitelist(const char *pipePath, const uint16_t *processPath, size_t bytes);

// Asks for the queue's token with the number seq (non-zero); false when the send failed.
bool SendQueueTokenQuery(vcam_pipe_client_t *client, const std::u16string &processPath, int32_t seq);
// The answer to the question seq, waiting at most timeoutMs (0: only what has come): 1 with the
// token (empty: no tokened queue runs), 0 none yet, -1 the connection broke or the server is not
// of this user (the socket's SO_PEERCRED). Answers to earlier questions are passed over.
int ReadQueueTokenReply(vcam_pipe_client_t *client, int32_t seq, int timeoutMs, std::string &token);
// Both over a client of its own: true with the token when a server of this user answered in time.
bool QueryQueueToken(const char *pipePath, int timeoutMs, std::string &token);
// A number for a question: random, positive, never 0.
int32_t QuestionNumber();

} // namespace vcam
#endif
