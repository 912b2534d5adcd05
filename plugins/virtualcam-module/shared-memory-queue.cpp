/*
 * Passes NV12 frames from one writer process to readers through a shared memory segment with three
 * slots. The writer creates, locks and fills the segment, then copies each frame into the next
 * slot and publishes its index. A reader maps the segment read-only and checks the header;
 * frame_queue_state has to see the ready state once before frame_queue_read delivers anything.
 * Reads and writes do not block each other: a reader compares indices after its copy and discards
 * a frame the writer may have overtaken. The file lock only shows whether a writer is alive.
 */
#include "shared-memory-queue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Writer and reader are separate processes mapping the same bytes, so the header's size is part of
// the format they share.
static_assert(sizeof(frame_queue_header) == 80, "header layout");

namespace {

// The first slot starts here, past the 80-byte header and on a multiple of 32.
constexpr uint32_t kHeaderSize = 96;
// The timestamp takes the first 8 bytes of a slot; the picture starts after 32.
constexpr uint32_t kFrameOffsetInSlot = 32;

uint32_t loadAcquire(const uint32_t *field)
{
    // Pairs with storeRelease in the writer: whoever sees the stored value also sees what was
    // written before it.
    return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}

void storeRelease(uint32_t *field, uint32_t value)
{
    __atomic_store_n(field, value, __ATOMIC_RELEASE);
}

} // namespace

// One process's handle on the segment; header, slots and frames point into the mapping. In a
// reader, slots and frames stay null until ready is set.
struct frame_queue {
    int fd = -1;
    void *mapping = nullptr;
    size_t size = 0;
    frame_queue_header *header = nullptr;
    bool ready = false;
    uint8_t *slots[3] = {};
    uint8_t *frames[3] = {};
    uint32_t cx = 0, cy = 0;
    uint64_t interval = 0;
    uint32_t last_idx = 0;
    uint32_t repeats = 0;
    bool writer = false;
    char name[256] = {};
    char token[FRAME_QUEUE_TOKEN_CHARS + 1] = {};
};

const char *frame_queue_name(void)
{
    // One segment per user: the writer and the readers of a user meet at the same name, and
    // another user's studio has a queue of its own.
    static thread_local char name[256];
    // An override must start with "/" and have at most 200 characters, which leaves 55 in the
    // buffer for the user id and a token.
    const char *base = std::getenv("TVC_VCAM_QUEUE_NAME");
    if (!base || base[0] != '/' || std::strlen(base) > 200)
        base = "/TALVOVirtualCamVideo";
    std::snprintf(name, sizeof name, "%s-%u", base, unsigned(geteuid()));
    // The buffer belongs to the calling thread and is overwritten by its next call, so the pointer
    // is not for keeping.
    return name;
}

bool frame_queue_token_valid(const char *token)
{
    if (!token)
        return false;
    size_t length = 0;
    for (; token[length]; ++length) {
        // Only lower-case hex digits pass, so a token cannot bring a "/" into the segment's name.
        // Checking the length in the loop stops at the first surplus character.
        const char c = token[length];
        if (length >= FRAME_QUEUE_TOKEN_CHARS || !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return length == FRAME_QUEUE_TOKEN_CHARS;
}

void frame_queue_layout(uint32_t cx, uint32_t cy, uint32_t offsets[3], uint32_t *total)
{
    // The constants are the bytes to skip plus 31 for rounding up to 32: 159 = 96 + 32 + 31 and 63
    // = 32 + 31. For 1920x1080, d is 3,110,400, the offsets are 96, 3,110,528 and 6,220,960, and
    // the total is 9,331,392.
    const uint32_t d = cx * cy * 3 / 2;
    offsets[0] = kHeaderSize;
    offsets[1] = (d + 159) & ~31u;
    offsets[2] = (d + offsets[1] + 63) & ~31u;
    *total = (d + offsets[2] + 63) & ~31u;
}

namespace {

void release(frame_queue *queue)
{
    // Also takes half-built handles, hence the checks. Closing the writer's descriptor gives up
    // its lock.
    if (queue->mapping)
        munmap(queue->mapping, queue->size);
    if (queue->fd >= 0)
        close(queue->fd);
    delete queue;
}

void resolve(frame_queue *queue, const uint32_t offsets[3])
{
    for (int i = 0; i < 3; ++i) {
        queue->slots[i] = static_cast<uint8_t *>(queue->mapping) + offsets[i];
        queue->frames[i] = queue->slots[i] + kFrameOffsetInSlot;
    }
}

// The header, as a reader must not trust it: type 0, even non-zero sizes, and every slot with
// its frame inside the mapping. The sizes seen are kept for the reads.
bool headerFits(frame_queue *queue, uint32_t offsets[3])
{
    const frame_queue_header *h = queue->header;
    // Each field is copied once and the copy is checked, because the writer can change the segment
    // between two reads.
    const uint32_t type = h->type, cx = h->cx, cy = h->cy;
    if (type != 0 || cx == 0 || cy == 0 || cx % 2 || cy % 2 || cx > 16384 || cy > 16384)
        return false;
    // Computed in 64 bits, so the sums below cannot wrap around and pass the check.
    const uint64_t d = uint64_t(cx) * cy * 3 / 2;
    for (int i = 0; i < 3; ++i) {
        offsets[i] = h->offsets[i];
        if (offsets[i] < kHeaderSize || offsets[i] % 32 || uint64_t(offsets[i]) + kFrameOffsetInSlot + d > queue->size)
            return false;
        // Slots have to be in ascending order and must not overlap.
        if (i && uint64_t(offsets[i]) < uint64_t(offsets[i - 1]) + kFrameOffsetInSlot + d)
            return false;
    }
    queue->cx = cx;
    queue->cy = cy;
    queue->interval = h->interval;
    return true;
}

// A segment of this user whose writer died (no lock held on it) is removed.
bool takeOverStale(const char *name)
{
    const int fd = shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    struct stat info {};
    // The system drops a lock when its holder dies, so getting it without waiting means that no
    // writer is left.
    const bool stale = fstat(fd, &info) == 0 && info.st_uid == geteuid() && flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = stale && shm_unlink(name) == 0;
    close(fd);
    return removed;
}

// Who holds an existing name, seen from its file (shm_open's names live in /dev/shm), without
// opening what may be another user's.
frame_queue_error holderOf(const char *name)
{
    struct stat info {};
    const std::string file = std::string("/dev/shm") + name;
    // lstat looks at the entry itself and does not follow a link placed there.
    if (lstat(file.c_str(), &info) != 0)
        return FRAME_QUEUE_ERROR_SYSTEM;
    return info.st_uid == geteuid() ? FRAME_QUEUE_ERROR_BUSY : FRAME_QUEUE_ERROR_OTHER_USER;
}

// The segment under the name, new, locked and of this user; or why not.
int makeSegment(const char *name, frame_queue_error &error)
{
    int fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        error = holderOf(name);
        // Only one retry: if another writer takes the name in between, O_EXCL fails and the error
        // stays busy.
        if (error == FRAME_QUEUE_ERROR_BUSY && takeOverStale(name))
            fd = shm_open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
    } else if (fd < 0) {
        error = FRAME_QUEUE_ERROR_SYSTEM;
        return -1;
    }
    // The writer holds this lock while it lives, and takes it before the segment has a size: a
    // segment nobody holds was left by a dead one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        shm_unlink(name);
        close(fd);
        error = FRAME_QUEUE_ERROR_SYSTEM;
        return -1;
    }
    error = FRAME_QUEUE_ERROR_NONE;
    return fd;
}

// Tokened segments of this user's dead writers: each crash leaves one under a name nobody asks
// for again. One still without a size may be a live writer's between its create and its lock.
void removeStaleTokened(const char *base)
{
    DIR *dir = opendir("/dev/shm");
    if (!dir)
        return;
    // Directory entries lack the leading "/", so it is cut off. The rest after the prefix must be
    // a valid token, which spares the segment without one.
    const std::string prefix = std::string(base + 1) + "-";
    while (const dirent *entry = readdir(dir)) {
        const char *file = entry->d_name;
        if (std::strncmp(file, prefix.c_str(), prefix.size()) != 0 || !frame_queue_token_valid(file + prefix.size()))
            continue;
        const std::string name = std::string("/") + file;
        const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0)
            continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_size > 0
            && flock(fd, LOCK_EX | LOCK_NB) == 0)
            shm_unlink(name.c_str());
        close(fd);
    }
    closedir(dir);
}

bool makeToken(char token[FRAME_QUEUE_TOKEN_CHARS + 1])
{
    unsigned char bytes[FRAME_QUEUE_TOKEN_CHARS / 2];
    // A short read counts as failure too, so a token is not built from unfilled bytes.
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return false;
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // Two digits per byte, the high half first: 0xa7 becomes "a7".
        token[2 * i] = digits[bytes[i] >> 4];
        token[2 * i + 1] = digits[bytes[i] & 15];
    }
    token[FRAME_QUEUE_TOKEN_CHARS] = 0;
    return true;
}

void nameOf(char name[256], const char *token)
{
    // A null and an empty token both mean the plain per-user name.
    if (token && token[0])
        std::snprintf(name, 256, "%s-%s", frame_queue_name(), token);
    else
        std::snprintf(name, 256, "%s", frame_queue_name());
}

} // namespace

frame_queue_t *frame_queue_create(uint32_t cx, uint32_t cy, uint64_t interval)
{
    return frame_queue_create_ex(cx, cy, interval, false, nullptr);
}

frame_queue_t *frame_queue_create_ex(uint32_t cx, uint32_t cy, uint64_t interval, bool tokened,
                                     frame_queue_error *error)
{
    // Reported from the start, so the early returns and a failed mapping below need not set it
    // again.
    frame_queue_error why = FRAME_QUEUE_ERROR_SYSTEM;
    if (error)
        *error = why;
    if (!cx || !cy || cx % 2 || cy % 2)
        return nullptr;
    auto *queue = new (std::nothrow) frame_queue;
    if (!queue)
        return nullptr;
    uint32_t offsets[3], total = 0;
    frame_queue_layout(cx, cy, offsets, &total);
    if (tokened) {
        removeStaleTokened(frame_queue_name());
        // A taken name is passed over: nobody can take a fresh one first.
        for (int attempt = 0; attempt < 4 && queue->fd < 0; ++attempt) {
            if (!makeToken(queue->token)) {
                why = FRAME_QUEUE_ERROR_SYSTEM;
                break;
            }
            nameOf(queue->name, queue->token);
            queue->fd = makeSegment(queue->name, why);
        }
    } else {
        nameOf(queue->name, nullptr);
        queue->fd = makeSegment(queue->name, why);
    }
    if (queue->fd < 0) {
        if (error)
            *error = why;
        // Closes what exists so far; with no descriptor and no mapping, only the handle is freed.
        release(queue);
        return nullptr;
    }
    queue->size = total;
    // A new segment has no size and reads as zeros once extended. A reader that comes too early
    // fails on the size check or on the zero picture size.
    queue->mapping = ftruncate(queue->fd, off_t(total)) == 0
                             ? mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, queue->fd, 0)
                             : MAP_FAILED;
    if (queue->mapping == MAP_FAILED) {
        queue->mapping = nullptr;
        // Without this the name would remain with no writer behind it.
        shm_unlink(queue->name);
        release(queue);
        return nullptr;
    }
    queue->header = static_cast<frame_queue_header *>(queue->mapping);
    frame_queue_header *h = queue->header;
    h->write_idx = 0;
    h->read_idx = 0;
    for (int i = 0; i < 3; ++i)
        h->offsets[i] = offsets[i];
    h->type = 0;
    h->cx = cx;
    h->cy = cy;
    h->reserved0 = 0;
    h->interval = interval;
    std::memset(h->reserved, 0, sizeof h->reserved);
    // Stored after the other fields and with release, so a reader that sees this state also sees
    // the complete header.
    storeRelease(&h->state, SHARED_QUEUE_STATE_STARTING);
    queue->cx = cx;
    queue->cy = cy;
    queue->interval = interval;
    queue->writer = true;
    queue->ready = true;
    resolve(queue, offsets);
    if (error)
        *error = FRAME_QUEUE_ERROR_NONE;
    return queue;
}

const char *frame_queue_token(const frame_queue_t *queue)
{
    return queue ? queue->token : nullptr;
}

void frame_queue_write(frame_queue_t *queue, const uint8_t *luma, const uint8_t *chroma, uint64_t timestamp)
{
    if (!queue || !queue->writer || !luma || !chroma)
        return;
    frame_queue_header *h = queue->header;
    // Only the writer changes this index, so a plain read is enough. The first frame gets index 1
    // and goes into slot 1.
    const uint32_t idx = h->write_idx + 1;
    // Raised before the slot is touched, while read_idx follows once it is full; frame_queue_read
    // uses the distance between them to notice a slot being refilled.
    storeRelease(&h->write_idx, idx);
    const uint32_t slot = idx % 3;
    std::memcpy(queue->slots[slot], &timestamp, sizeof timestamp);
    // Both planes are copied in one piece, so the caller's rows must be exactly cx bytes wide,
    // without padding.
    const size_t lumaSize = size_t(queue->cx) * queue->cy;
    std::memcpy(queue->frames[slot], luma, lumaSize);
    std::memcpy(queue->frames[slot] + lumaSize, chroma, lumaSize / 2);
    // The release makes the slot's contents visible to a reader that loads this index.
    storeRelease(&h->read_idx, idx);
    // Set after read_idx, so a reader that sees the ready state finds at least one complete frame.
    storeRelease(&h->state, SHARED_QUEUE_STATE_READY);
}

frame_queue_t *frame_queue_open(void)
{
    return frame_queue_open_token(nullptr);
}

frame_queue_t *frame_queue_open_token(const char *token)
{
    // A malformed token fails here instead of leading to the plain name.
    if (token && token[0] && !frame_queue_token_valid(token))
        return nullptr;
    auto *queue = new (std::nothrow) frame_queue;
    if (!queue)
        return nullptr;
    nameOf(queue->name, token);
    queue->fd = shm_open(queue->name, O_RDONLY | O_CLOEXEC, 0);
    struct stat info {};
    // A segment of another user could feed this process anything.
    if (queue->fd < 0 || fstat(queue->fd, &info) != 0 || info.st_uid != geteuid() || info.st_size < kHeaderSize) {
        release(queue);
        return nullptr;
    }
    queue->size = size_t(info.st_size);
    // Mapped read-only, so a reader cannot disturb the writer or other readers.
    queue->mapping = mmap(nullptr, queue->size, PROT_READ, MAP_SHARED, queue->fd, 0);
    if (queue->mapping == MAP_FAILED) {
        queue->mapping = nullptr;
        release(queue);
        return nullptr;
    }
    queue->header = static_cast<frame_queue_header *>(queue->mapping);
    uint32_t offsets[3];
    // A queue being closed is refused. On success the slots are still unresolved: that waits for
    // the first ready state seen by frame_queue_state.
    if (loadAcquire(&queue->header->state) == SHARED_QUEUE_STATE_STOPPING || !headerFits(queue, offsets)) {
        release(queue);
        return nullptr;
    }
    return queue;
}

enum queue_state frame_queue_state(frame_queue_t *queue)
{
    if (!queue)
        return SHARED_QUEUE_STATE_INVALID;
    const uint32_t state = loadAcquire(&queue->header->state);
    // Done once per handle. The header is checked again because the offsets used from now on are
    // read afresh here.
    if (!queue->ready && state == SHARED_QUEUE_STATE_READY) {
        uint32_t offsets[3];
        if (!headerFits(queue, offsets))
            return SHARED_QUEUE_STATE_INVALID;
        resolve(queue, offsets);
        queue->ready = true;
    }
    // The number comes from shared memory, so one beyond the known states is turned into invalid
    // rather than cast.
    return state <= SHARED_QUEUE_STATE_STOPPING ? queue_state(state) : SHARED_QUEUE_STATE_INVALID;
}

bool frame_queue_get_info(frame_queue_t *queue, uint32_t *cx, uint32_t *cy, uint64_t *interval)
{
    if (!queue)
        return false;
    // Callers may pass null for what they don't need. The values are those kept in the handle, not
    // the header's current ones.
    if (cx)
        *cx = queue->cx;
    if (cy)
        *cy = queue->cy;
    if (interval)
        *interval = queue->interval;
    return true;
}

bool frame_queue_read(frame_queue_t *queue, const frame_converter *converter, uint8_t *destination,
                      uint64_t *timestamp)
{
    if (!queue || !queue->ready || !converter || !destination)
        return false;
    frame_queue_header *h = queue->header;
    if (loadAcquire(&h->state) == SHARED_QUEUE_STATE_STOPPING)
        return false;
    const uint32_t idx = loadAcquire(&h->read_idx);
    if (idx == queue->last_idx) {
        // The first nine repeats of an index deliver the same frame again, and the tenth returns
        // false. A new index resets the count.
        if (++queue->repeats == 10)
            return false;
    } else {
        queue->repeats = 0;
        queue->last_idx = idx;
    }
    // The converter reads a picture of its own source size: only the size checked at open fits.
    if (uint32_t(converter->scx) != queue->cx || uint32_t(converter->scy) != queue->cy)
        return false;
    // The same rule as in frame_queue_write: index 7 is in slot 1.
    const uint32_t slot = idx % 3;
    uint64_t stamp = 0;
    std::memcpy(&stamp, queue->slots[slot], sizeof stamp);
    // Converts straight out of the shared slot without a copy in between, so the destination may
    // hold a mixed picture when the check below fails; use it only if true is returned.
    frame_converter_convert(converter, destination, queue->frames[slot]);
    // The write index reaching idx + 3 means the writer began refilling this slot.
    if (loadAcquire(&h->write_idx) - idx >= 3)
        return false;
    if (timestamp)
        *timestamp = stamp;
    return true;
}

void frame_queue_close(frame_queue_t *queue)
{
    if (!queue)
        return;
    if (queue->writer) {
        // Existing mappings survive the unlink, so this state is how connected readers learn of
        // the end. Unlinking then frees the name for the next writer.
        storeRelease(&queue->header->state, SHARED_QUEUE_STATE_STOPPING);
        shm_unlink(queue->name);
    }
    release(queue);
}
