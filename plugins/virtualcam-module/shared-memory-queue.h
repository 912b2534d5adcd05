#pragma once
// The frame queue: a POSIX shared-memory segment with a 96-byte header and three NV12 frame slots.
// One writer (the studio's virtual camera output) creates and fills it; readers (one per camera in
// other programs) map it read-only and copy the newest frame. No lock: readers rely on the
// writer's publication order (write index, slot, read index, state).
// Its name is the well-known "/TALVOVirtualCamVideo-<uid>", or that name, "-" and a token of 32
// random hexadecimal digits, which another user of the machine cannot guess and so cannot take
// first; the studio hands the token to its cameras over the camera pipe.

#include "frame-converter.h"

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum queue_state {
    SHARED_QUEUE_STATE_INVALID = 0,
    SHARED_QUEUE_STATE_STARTING = 1,
    SHARED_QUEUE_STATE_READY = 2,
    SHARED_QUEUE_STATE_STOPPING = 3,
};

struct frame_queue_header {
    uint32_t write_idx;
    uint32_t read_idx;
    uint32_t state;
    uint32_t offsets[3];
    uint32_t type;
    uint32_t cx;
    uint32_t cy;
    uint32_t reserved0;
    uint64_t interval;
    uint32_t reserved[8];
};

typedef struct frame_queue frame_queue_t;

// Why a writer could not create its queue.
enum frame_queue_error {
    FRAME_QUEUE_ERROR_NONE = 0,
    // A live writer of this user holds the name.
    FRAME_QUEUE_ERROR_BUSY = 1,
    // A segment of another user holds the name: it cannot be removed, only avoided.
    FRAME_QUEUE_ERROR_OTHER_USER = 2,
    // A size the queue cannot carry, no memory, or the system refused the segment.
    FRAME_QUEUE_ERROR_SYSTEM = 3,
};

#define FRAME_QUEUE_TOKEN_CHARS 32

// The segment's name: "/TALVOVirtualCamVideo" (or TVC_VCAM_QUEUE_NAME where that is set, which
// keeps test runs on one machine apart), "-" and the effective user id. Valid until the calling
// thread's next call.
const char *frame_queue_name(void);
// Slot offsets and the segment size for a frame size (32-bit unsigned arithmetic).
void frame_queue_layout(uint32_t cx, uint32_t cy, uint32_t offsets[3], uint32_t *total);

// Whether the text is a token: FRAME_QUEUE_TOKEN_CHARS lower-case hexadecimal digits.
bool frame_queue_token_valid(const char *token);

// Writer side. Create fails while a live writer holds a segment of that name and leaves it alone;
// a segment of this user whose writer died (it holds no lock on it) is replaced.
// frame_queue_create uses the well-known name.
frame_queue_t *frame_queue_create(uint32_t cx, uint32_t cy, uint64_t interval);
// With tokened set, a fresh token each call (a name taken meanwhile is passed over for another),
// and the segments of earlier writers of this user that died are removed; else the well-known
// name. error (may be none) tells why none was made.
frame_queue_t *frame_queue_create_ex(uint32_t cx, uint32_t cy, uint64_t interval, bool tokened,
                                     enum frame_queue_error *error);
// The writer's token, empty under the well-known name; none for none.
const char *frame_queue_token(const frame_queue_t *queue);
// The planes have a row pitch of cx.
void frame_queue_write(frame_queue_t *queue, const uint8_t *luma, const uint8_t *chroma, uint64_t timestamp);

// Reader side. Open fails when there is no segment, it belongs to another user, its header does
// not describe a frame queue that fits the segment, or it is stopping. frame_queue_open opens the
// well-known name; frame_queue_open_token the name of a token (none or empty: the well-known
// name; anything but a token fails).
frame_queue_t *frame_queue_open(void);
frame_queue_t *frame_queue_open_token(const char *token);
enum queue_state frame_queue_state(frame_queue_t *queue);
bool frame_queue_get_info(frame_queue_t *queue, uint32_t *cx, uint32_t *cy, uint64_t *interval);
// Copies the newest frame through the converter (set up for the queue's size) into destination.
// False in state 3, on the tenth read of an unchanged frame, or when the writer began refilling
// the slot during the copy (a torn frame: the destination then holds it but it is not counted).
bool frame_queue_read(frame_queue_t *queue, const struct frame_converter *converter, uint8_t *destination,
                      uint64_t *timestamp);

// Writer mode: state 3, then the name is unlinked (a new writer may start while readers keep
// their view). Reader mode: unmaps only. Accepts none.
void frame_queue_close(frame_queue_t *queue);

#ifdef __cplusplus
}
#endif
