#pragma once
// The pixels of the renderer's output, for a reader in another process: the video ring's handle
// n names the pool "<prefix>camera_video_pixels-<n>" in shared memory, which holds a header and
// two BGRA slots. The writer fills the slot that is not the latest, its sequence odd meanwhile,
// then makes it the latest; a reader copies the latest slot and tries again when its sequence
// moved under it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tvc::platform {
class SharedMemory;
}

struct SharedFramePoolHeader {
    std::uint32_t magic;   // kSharedFramePoolMagic
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pitch;   // bytes per row of a slot
    std::int32_t latest;   // slot with the newest complete frame; -1 before the first
    std::uint32_t sequence[2];
    std::uint32_t reserved[9];
};
static_assert(sizeof(SharedFramePoolHeader) == 64, "pool header");
constexpr std::uint32_t kSharedFramePoolMagic = 0x50435654u; // "TVCP"

std::string SharedFramePoolName(const std::string &prefix, std::uint64_t handle);

class TVCSharedFramePool {
public:
    // Null when the memory cannot be made (or exists with another size).
    static std::unique_ptr<TVCSharedFramePool> Create(const std::string &prefix, std::uint64_t handle,
                                                      std::uint32_t width, std::uint32_t height);
    ~TVCSharedFramePool();

    // The free slot's bytes, its sequence made odd; EndWrite publishes it as the latest (or, with
    // publish false, only closes the write and leaves the latest slot as it was).
    std::uint8_t *BeginWrite(std::int32_t *slot);
    void EndWrite(std::int32_t slot, bool publish = true);
    std::uint32_t Pitch() const;

private:
    TVCSharedFramePool() = default;
    std::unique_ptr<tvc::platform::SharedMemory> memory;
};

struct SharedFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pitch = 0;
    std::vector<std::uint8_t> pixels; // BGRA, row 0 at the top
};

// The latest frame of the pool that the ring's handle names; false when there is none yet, the
// pool does not exist or is malformed, or no stable copy came in maxTries.
bool ReadSharedFrame(const std::string &prefix, std::uint64_t handle, SharedFrame &frame, int maxTries = 100);
// Removes the pool's name once no process holds the pool, as its last holder would have: a writer
// that died holds none, so the pool it left goes. A pool still held stays; none there, nothing.
void DropSharedFramePool(const std::string &prefix, std::uint64_t handle);
