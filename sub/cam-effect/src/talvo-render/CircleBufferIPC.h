#pragma once
// A ring of equal items in named shared memory, handed between a writer and readers in other
// processes: a write count in a header, one named mutex per item and one for the count, and an
// event set after every write. Both sides make the same named objects from the same four sizes,
// so either may come first; the layout is fixed byte for byte.
//
// Every mutex wait is bounded (kLockTimeoutMs): a write or read that cannot get its lock in time
// is refused and logged once; a holder that died leaves its mutex to the next waiter.

#include "NamedHandles.h"

#include <cstdint>
#include <string>
#include <vector>

class CircleBufferIPC {
public:
    static constexpr std::uint32_t kLockTimeoutMs = 1000;

    // a: header extension, b: info record size, n: items, c: largest data part.
    CircleBufferIPC(const char *name, std::int32_t a, std::int32_t b, std::int32_t n, std::int32_t c);
    virtual ~CircleBufferIPC();
    CircleBufferIPC(const CircleBufferIPC &) = delete;
    CircleBufferIPC &operator=(const CircleBufferIPC &) = delete;

    virtual void ReservedHook1() {}
    virtual void ReservedHook2() {}
    // Once after the view is mapped.
    virtual void HeaderHook(void *view, bool created);
    // Before a write or read touches an item; false refuses it.
    virtual bool ItemHook(void *info);
    // Whether a reader that starts fresh or falls behind jumps to the newest item.
    virtual bool SkipToNewest() const;

    // 0 on success, else an errno value. Again on an open ring: 0, nothing changes.
    std::int32_t Open();
    bool IsOpen() const;
    bool Write(const void *info, std::int32_t infoLength, const void *data, std::int32_t dataLength);
    bool Read(void *info, std::int32_t infoLength, void *data, std::int32_t dataLength);
    // The index copied, with its item mutex still held, or -1; release it with ReleaseItem.
    std::int32_t ReadAndHold(void *info, std::int32_t infoLength, void *data, std::int32_t dataLength);
    void ReleaseItem(std::int32_t index);
    bool WaitDataChanged(std::uint32_t milliseconds);
    bool WaitExtChanged(std::uint32_t milliseconds);

    std::int32_t HeaderSize() const { return headerSize; }
    std::int32_t ItemStride() const { return itemStride; }
    std::int64_t MappingSize() const { return static_cast<std::int64_t>(headerSize) + std::int64_t(itemStride) * itemCount; }
    const std::string &Name() const { return ringName; }
    // "<kind>-<ring name>-<index>", as the named objects are called.
    std::string ObjectName(const char *kind, std::int32_t index) const;

private:
    bool LockTop();
    void LogTimeoutOnce(const char *what);
    // The late-reader rule; -1 when there is nothing to read.
    std::int64_t NextReadPosition();

    std::string ringName;
    std::int32_t extSize, infoSize, itemCount, dataCapacity;
    std::int32_t headerSize, itemStride;
    TVCHandle mapping = nullptr;
    TVCHandle topMutex = nullptr;
    std::vector<TVCHandle> itemMutexes;
    TVCHandle dataChangedEvent = nullptr;
    TVCHandle extChangedEvent = nullptr;
    unsigned char *view = nullptr;
    std::int64_t *writeCount = nullptr;
    std::vector<std::pair<unsigned char *, unsigned char *>> items;
    std::int64_t readCount = 0;
    std::uint32_t lastReadMs = 0;
    bool timeoutLogged = false;
};

#pragma pack(push, 1)
// The fixed record of a video item; its data part is the 8-byte handle of the output.
struct VideoItemInfo {
    std::uint8_t reserved;
    std::uint8_t has_audio;
    std::int32_t width;
    std::int32_t height;
    std::int64_t timestamp;
    std::uint32_t write_ms;
    std::uint32_t luid_low;
    std::int32_t luid_high;
};
// The fixed record of an audio item; its data part holds up to two planes of 9600 bytes.
struct AudioItemInfo {
    std::int32_t frames;
    std::int32_t channels;
    std::int32_t sample_rate;
    std::int32_t format;
    std::int64_t timestamp;
    std::uint32_t write_ms;
};
#pragma pack(pop)
static_assert(sizeof(VideoItemInfo) == 30, "video item record");
static_assert(sizeof(AudioItemInfo) == 28, "audio item record");

// The video ring: prefix + "camera_video_output", 2 items of a 30-byte record and an 8-byte handle.
class SharedHandleBuffer : public CircleBufferIPC {
public:
    explicit SharedHandleBuffer(const std::string &prefix);
    ~SharedHandleBuffer() override;
};

// The audio ring: prefix + "camera_audio_output", 10 items of a 28-byte record and 19200 bytes.
class AudioCircleBuffer : public CircleBufferIPC {
public:
    static constexpr std::int32_t kPlaneBytes = 9600;
    static constexpr std::int32_t kDataBytes = 2 * kPlaneBytes;

    explicit AudioCircleBuffer(const std::string &prefix);
    ~AudioCircleBuffer() override;
};
