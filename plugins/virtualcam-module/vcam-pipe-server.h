#pragma once
// The studio's end of the camera pipe: a listening thread on the socket and one thread per
// camera (at most 32), answering whitelist queries and queue-token questions, and handing start,
// stop and heartbeat requests to the owner's event callback (a connection that closes after a
// start without its stop hands that stop over too). The peer's process id and executable come from the
// socket's credentials, never from its record; a peer of another user, a record of another size
// and a connection without a record in its first 10 seconds are dropped.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum vcam_event_code {
    VCAM_EVENT_ALLOW_ALL = 0,
    VCAM_EVENT_WHITELIST_PATH = 1,
    VCAM_EVENT_START = 2,
    VCAM_EVENT_STOP = 3,
    VCAM_EVENT_HEARTBEAT = 4,
    // The owner writes the token of its running frame queue into the text (nothing when none
    // runs, or it runs under the well-known name); a camera asked for it.
    VCAM_EVENT_QUEUE_TOKEN = 5,
};

struct vcam_pipe_event {
    char guid[64];
    char text[520];
};

// level 0 information, 1 warning, 2 error.
typedef void (*vcam_pipe_log_cb)(void *data, int level, const char *text);
typedef void (*vcam_pipe_event_cb)(void *data, int code, struct vcam_pipe_event *event);

struct vcam_pipe_server_params {
    // The socket's full path; none: vcam_pipe_default_path.
    const char *pipe_path;
    void *data;
    vcam_pipe_log_cb log;
    vcam_pipe_event_cb event;
};

typedef struct vcam_pipe_server vcam_pipe_server_t;

#define VCAM_PIPE_SERVER_MAX_CLIENTS 32
// Time from connecting to a camera's first record.
#define VCAM_PIPE_FIRST_RECORD_MS 10000

// None only when memory runs out. The socket listens when this returns, or the failure is logged;
// a thread that cannot start is logged, never thrown.
vcam_pipe_server_t *vcam_pipe_server_create(const struct vcam_pipe_server_params *params);
// Whether cameras can reach the server (its socket listens): only then can it tell them a token.
bool vcam_pipe_server_listening(const vcam_pipe_server_t *server);
// Ends every client and the listening thread, removes the socket file and clears *server.
void vcam_pipe_server_destroy(vcam_pipe_server_t **server);

#ifdef __cplusplus
}
#endif
