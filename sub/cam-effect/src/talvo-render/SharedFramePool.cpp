/*
 * Passes BGRA frames between processes through a named block of shared memory, without a lock.
 * Create sizes the block and fills its header; each frame then goes through BeginWrite, the
 * caller's pixel writes and EndWrite, in that order. ReadSharedFrame opens the block by name,
 * checks the header, and copies the latest slot between two looks at its sequence, keeping the
 * copy only if both agree.
 */
#include "SharedFramePool.h"

#include "SharedMemory.h"

#include <cstring>
#include <thread>

using tvc::platform::SharedMemory;

namespace {

constexpr std::size_t kHeaderBytes = sizeof(SharedFramePoolHeader);

SharedFramePoolHeader *headerOf(SharedMemory &memory)
{
    return static_cast<SharedFramePoolHeader *>(memory.data());
}

std::uint32_t loadAcquire(const std::uint32_t &value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}

// The seqlock's two orderings: a writer's pixels come after its odd sequence, a reader's copy
// before its second look at the sequence. ThreadSanitizer does not model fences, so there the
// same order is made of read-modify-writes it sees: the writer's acquiring increment, and the
// reader's releasing add of nothing, which the next write's increment reads from.
#if defined(__SANITIZE_THREAD__)
void beforeWritingPixels()
{
}

std::uint32_t sequenceAfterCopy(const std::uint32_t &sequence)
{
    // The pool's memory is mapped writable in every process that opens it.
    return __atomic_fetch_add(const_cast<std::uint32_t *>(&sequence), 0u, __ATOMIC_ACQ_REL);
}
#else
void beforeWritingPixels()
{
    // The release order of the increment before this call holds back only what precedes it; the
    // fence also keeps the pixel stores that follow from showing ahead of the odd sequence.
    __atomic_thread_fence(__ATOMIC_RELEASE);
}

std::uint32_t sequenceAfterCopy(const std::uint32_t &sequence)
{
    // An acquiring load orders only what comes after it, so the fence is what keeps the copy's
    // reads ahead of the second look.
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    return loadAcquire(sequence);
}
#endif

} // namespace

std::string SharedFramePoolName(const std::string &prefix, std::uint64_t handle)
{
    return prefix + "camera_video_pixels-" + std::to_string(handle);
}

std::unique_ptr<TVCSharedFramePool> TVCSharedFramePool::Create(const std::string &prefix, std::uint64_t handle,
                                                               std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return nullptr;
    const std::uint32_t pitch = width * 4;
    // For 1920x1080 the pitch is 7680 and a slot 8294400 bytes, so the block takes 64 + 2 *
    // 8294400 = 16588864 bytes.
    const std::size_t size = kHeaderBytes + 2 * static_cast<std::size_t>(pitch) * height;
    bool created = false;
    auto memory = SharedMemory::createOrOpen(SharedFramePoolName(prefix, handle), size, &created);
    if (!memory || memory->size() != size)
        return nullptr;
    SharedFramePoolHeader *header = headerOf(*memory);
    header->width = width;
    header->height = height;
    header->pitch = pitch;
    // Reset before the magic is stored: a reader that acquires the magic from this store also sees
    // the sizes above.
    __atomic_store_n(&header->latest, -1, __ATOMIC_RELEASE);
    __atomic_store_n(&header->magic, kSharedFramePoolMagic, __ATOMIC_RELEASE);
    std::unique_ptr<TVCSharedFramePool> pool(new TVCSharedFramePool);
    pool->memory = std::move(memory);
    return pool;
}

TVCSharedFramePool::~TVCSharedFramePool() = default;

std::uint32_t TVCSharedFramePool::Pitch() const
{
    return headerOf(*memory)->pitch;
}

// Expects one writer at a time, with each call closed by EndWrite: two overlapping calls would get
// the same slot and make its sequence even again.
std::uint8_t *TVCSharedFramePool::BeginWrite(std::int32_t *slot)
{
    SharedFramePoolHeader *header = headerOf(*memory);
    const std::int32_t latest = __atomic_load_n(&header->latest, __ATOMIC_ACQUIRE);
    // With latest at -1 or 1 this picks slot 0, with 0 it picks slot 1, so the newest complete
    // frame stays readable during the write.
    const std::int32_t free = latest == 0 ? 1 : 0;
    __atomic_fetch_add(&header->sequence[free], 1u, __ATOMIC_ACQ_REL);
    beforeWritingPixels();
    *slot = free;
    return static_cast<std::uint8_t *>(memory->data()) + kHeaderBytes
           + static_cast<std::size_t>(free) * header->pitch * header->height;
}

void TVCSharedFramePool::EndWrite(std::int32_t slot, bool publish)
{
    SharedFramePoolHeader *header = headerOf(*memory);
    // The sequence turns even before latest moves, so a reader that sees the new slot number also
    // sees its write closed. Without publishing, the next BeginWrite picks this same slot again.
    __atomic_fetch_add(&header->sequence[slot], 1u, __ATOMIC_RELEASE);
    if (publish)
        __atomic_store_n(&header->latest, slot, __ATOMIC_RELEASE);
}

// On false, frame.pixels may already hold a discarded copy; width, height and pitch change only on
// success.
bool ReadSharedFrame(const std::string &prefix, std::uint64_t handle, SharedFrame &frame, int maxTries)
{
    if (handle == 0)
        return false;
    auto memory = SharedMemory::open(SharedFramePoolName(prefix, handle), 0);
    if (!memory || memory->size() < kHeaderBytes)
        return false;
    const SharedFramePoolHeader *header = headerOf(*memory);
    if (loadAcquire(header->magic) != kSharedFramePoolMagic)
        return false;
    const std::uint32_t width = header->width, height = header->height, pitch = header->pitch;
    const std::size_t slotBytes = static_cast<std::size_t>(pitch) * height;
    // The sizes come from shared memory, so both slots must fit the mapped size before anything is
    // copied.
    if (pitch < width * 4 || memory->size() < kHeaderBytes + 2 * slotBytes)
        return false;
    for (int attempt = 0; attempt < maxTries; ++attempt) {
        // Read anew on each try, so a retry moves on to a newer slot if one was published; -1
        // fails at once without waiting for a first frame.
        const std::int32_t latest = __atomic_load_n(&header->latest, __ATOMIC_ACQUIRE);
        if (latest != 0 && latest != 1)
            return false;
        const std::uint32_t before = loadAcquire(header->sequence[latest]);
        if (before & 1u) {
            std::this_thread::yield();
            continue;
        }
        frame.pixels.resize(slotBytes);
        std::memcpy(frame.pixels.data(),
                    static_cast<const std::uint8_t *>(memory->data()) + kHeaderBytes + latest * slotBytes, slotBytes);
        // If the sequence was 4 and a write began during the copy, it is now 5 or more and the
        // pixels may mix two frames.
        if (sequenceAfterCopy(header->sequence[latest]) != before)
            continue;
        frame.width = width;
        frame.height = height;
        frame.pitch = pitch;
        return true;
    }
    return false;
}

void DropSharedFramePool(const std::string &prefix, std::uint64_t handle)
{
    // Held for a moment and let go: the last holder's release removes the name.
    if (handle != 0)
        SharedMemory::open(SharedFramePoolName(prefix, handle), 0);
}
