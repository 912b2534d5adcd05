/*
 * Moves fixed-size records between processes through slots in shared memory. The constructor
 * computes the layout and makes the locks and events; Open then maps the memory and must succeed
 * before anything can be written or read. A write takes the top mutex, claims the slot at count
 * modulo item count, takes that slot's mutex, drops the top one and copies. A read follows the
 * same lock order with a read count of its own, which is private to the object, so readers do not
 * take items from each other.
 */
#include "CircleBufferIPC.h"

#include "CommonHelpers.h"
#include "RenderLog.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

CircleBufferIPC::CircleBufferIPC(const char *name, std::int32_t a, std::int32_t b, std::int32_t n, std::int32_t c)
    : ringName(name ? name : ""), extSize(a < 0 ? 0 : a), infoSize(b < 0 ? 0 : b), itemCount(n < 1 ? 1 : n),
      dataCapacity(c < 0 ? 0 : c)
{
    // Room for the extension and the 8-byte write count, rounded up to 32: extSize 0 gives 39 &
    // ~31 = 32.
    headerSize = (extSize + 39) & ~31;
    // Record and data together, rounded up to 32: 30 + 8 gives 69 & ~31 = 64, and 28 + 19200 gives
    // 19232.
    itemStride = (infoSize + dataCapacity + 31) & ~31;
    dataChangedEvent = CreateOrOpenEvent(ObjectName("data-changed-event", 0).c_str(), false);
    extChangedEvent = CreateOrOpenEvent(ObjectName("ext-changed-event", 0).c_str(), false);
    ResetNamedEvent(dataChangedEvent);
    ResetNamedEvent(extChangedEvent);
    topMutex = CreateOrOpenMutex(ObjectName("mutex-top", 0).c_str());
    itemMutexes.resize(static_cast<std::size_t>(itemCount), nullptr);
    for (std::int32_t i = 0; i < itemCount; ++i)
        itemMutexes[static_cast<std::size_t>(i)] = CreateOrOpenMutex(ObjectName("mutex-item", i).c_str());
    // A missing item mutex is not reported here; Write and ReadAndHold refuse that slot when they
    // reach it.
    if (!topMutex || !dataChangedEvent || !extChangedEvent)
        RENDER_LOG_ERROR("Ring %s: its named objects could not all be made", ringName.c_str());
}

CircleBufferIPC::~CircleBufferIPC()
{
    // These pointers lead into the mapping, so they are dropped before its handle is closed.
    view = nullptr;
    writeCount = nullptr;
    items.clear();
    CloseNamedHandle(mapping);
    CloseNamedHandle(dataChangedEvent);
    CloseNamedHandle(extChangedEvent);
    CloseNamedHandle(topMutex);
    for (TVCHandle &item : itemMutexes)
        CloseNamedHandle(item);
}

void CircleBufferIPC::HeaderHook(void *, bool) {}

bool CircleBufferIPC::ItemHook(void *)
{
    return true;
}

bool CircleBufferIPC::SkipToNewest() const
{
    return true;
}

std::string CircleBufferIPC::ObjectName(const char *kind, std::int32_t index) const
{
    char name[200];
    std::snprintf(name, sizeof name, "%s-%s-%d", kind, ringName.c_str(), index);
    return name;
}

// One message per run of timeouts: the flag is cleared again by the next write or read that
// succeeds.
void CircleBufferIPC::LogTimeoutOnce(const char *what)
{
    if (timeoutLogged)
        return;
    timeoutLogged = true;
    RENDER_LOG_WARN("Ring %s: %s timed out waiting for its lock", ringName.c_str(), what);
}

bool CircleBufferIPC::LockTop()
{
    // Without the mutex every user of the ring would race; refuse rather than go on.
    return topMutex && WaitHandle(topMutex, kLockTimeoutMs);
}

std::int32_t CircleBufferIPC::Open()
{
    if (!LockTop()) {
        LogTimeoutOnce("open");
        // Without a mutex LockTop fails at once, which is told apart here from a real timeout.
        return topMutex ? ETIMEDOUT : ENOENT;
    }
    if (view) {
        ReleaseNamedMutex(topMutex);
        return 0;
    }
    // The top mutex is held from here until the pointers are set, so another process cannot use
    // the ring while its creator is still clearing it.
    bool created = false;
    mapping = CreateOrOpenMapping(ObjectName("buffer-name", 0).c_str(), static_cast<std::uint64_t>(MappingSize()),
                                  &created);
    if (!mapping) {
        // errno is read before the release and the log can change it; ENOMEM stands in for 0,
        // which would mean success.
        const std::int32_t error = errno ? errno : ENOMEM;
        ReleaseNamedMutex(topMutex);
        RENDER_LOG_ERROR("Ring %s: the shared memory could not be opened (%d)", ringName.c_str(), error);
        return error;
    }
    view = static_cast<unsigned char *>(MappingAddress(mapping));
    // Only the creator clears the memory; a later opener must keep the count and items already
    // there.
    if (created)
        std::memset(view, 0, static_cast<std::size_t>(MappingSize()));
    HeaderHook(view, created);
    writeCount = reinterpret_cast<std::int64_t *>(view + extSize);
    items.resize(static_cast<std::size_t>(itemCount));
    for (std::int32_t i = 0; i < itemCount; ++i) {
        // With the video sizes, item 1 starts at 32 + 64 = 96 and its data at 96 + 30 = 126.
        unsigned char *info = view + headerSize + static_cast<std::ptrdiff_t>(i) * itemStride;
        items[static_cast<std::size_t>(i)] = {info, info + infoSize};
    }
    ReleaseNamedMutex(topMutex);
    return 0;
}

bool CircleBufferIPC::IsOpen() const
{
    return view != nullptr;
}

bool CircleBufferIPC::Write(const void *info, std::int32_t infoLength, const void *data, std::int32_t dataLength)
{
    // The record must have the exact size, while data may be shorter than the slot. The data
    // length is not stored in the ring, so a reader can learn it only from the record.
    if (!view || infoLength != infoSize || dataLength < 0 || dataLength > dataCapacity || (!data && dataLength > 0))
        return false;
    if (!LockTop()) {
        LogTimeoutOnce("write");
        return false;
    }
    // Asked before the count moves, so a refused item uses up no slot.
    if (!ItemHook(const_cast<void *>(info))) {
        ReleaseNamedMutex(topMutex);
        return false;
    }
    std::int64_t count = *writeCount;
    if (count < 0) {
        // Only a foreign writer can have put this here; start the count again.
        RENDER_LOG_WARN("Ring %s: write count %" PRId64 " is negative, starting at 0", ringName.c_str(), count);
        count = 0;
    }
    // With 2 items, count 5 goes to slot 1, over item 3.
    const auto index = static_cast<std::size_t>(count % itemCount);
    // The item is taken before the count moves, so a failed lock leaves the ring as it was.
    if (!itemMutexes[index] || !WaitHandle(itemMutexes[index], kLockTimeoutMs)) {
        ReleaseNamedMutex(topMutex);
        LogTimeoutOnce("write");
        return false;
    }
    *writeCount = count + 1;
    // The slot's own mutex now guards the copy, so other slots stay usable during a long one. A
    // reader that wants this slot waits on that mutex.
    ReleaseNamedMutex(topMutex);
    std::memcpy(items[index].first, info, static_cast<std::size_t>(infoSize));
    if (dataLength > 0)
        std::memcpy(items[index].second, data, static_cast<std::size_t>(dataLength));
    ReleaseNamedMutex(itemMutexes[index]);
    timeoutLogged = false;
    // Set after the item is released, so that a woken reader need not wait for this writer.
    SetNamedEvent(dataChangedEvent);
    return true;
}

// Must be called with the top mutex held and the ring open. It may move readCount forward, but the
// caller counts the item as read.
std::int64_t CircleBufferIPC::NextReadPosition()
{
    const std::int64_t w = *writeCount;
    if (w <= 0)
        return -1;
    const std::int64_t newest = w - 1;
    // A fresh reader passes over the backlog: with 7 items written it starts at 6, the newest.
    if (readCount <= 0 && SkipToNewest())
        readCount = newest;
    if (readCount > newest)
        return -1;
    // Slots hold the last itemCount items. With 2 items and w = 5 these are 3 and 4, so a reader
    // still at 2 has lost data; it goes on at 4, or at 3 without skipping.
    if (w > itemCount && readCount < w - itemCount) {
        std::printf("Warning : Lost data because late to read buffer. writeCount:%lld readCount:%lld readSpace:%ums\n",
                    static_cast<long long>(w), static_cast<long long>(readCount), MultimediaTimeMs() - lastReadMs);
        std::fflush(stdout);
        readCount = SkipToNewest() ? newest : w - itemCount;
    }
    return readCount;
}

std::int32_t CircleBufferIPC::ReadAndHold(void *info, std::int32_t infoLength, void *data, std::int32_t dataLength)
{
    if (!view || infoLength != infoSize || dataLength < 0 || dataLength > dataCapacity || (!data && dataLength > 0)
        || !info)
        return -1;
    if (!LockTop()) {
        LogTimeoutOnce("read");
        return -1;
    }
    const std::int64_t position = NextReadPosition();
    std::int32_t index = -1;
    if (position >= 0) {
        index = static_cast<std::int32_t>(position % itemCount);
        // Counted before the hook runs, so an item the hook refuses is passed over and not offered
        // again.
        readCount = position + 1;
        const auto slot = static_cast<std::size_t>(index);
        if (!ItemHook(items[slot].first)) {
            index = -1;
        } else if (!itemMutexes[slot] || !WaitHandle(itemMutexes[slot], kLockTimeoutMs)) {
            // Not read after all: the same item is tried again next time.
            readCount = position;
            LogTimeoutOnce("read");
            index = -1;
        }
    }
    ReleaseNamedMutex(topMutex);
    // Also updated when there was nothing to read, so the lost-data message shows the time since
    // the last attempt that got the top mutex.
    lastReadMs = MultimediaTimeMs();
    if (index < 0)
        return -1;
    const auto slot = static_cast<std::size_t>(index);
    // The item mutex is still held here, and stays held on return, so the writer cannot overwrite
    // the slot until ReleaseItem.
    std::memcpy(info, items[slot].first, static_cast<std::size_t>(infoLength));
    if (dataLength > 0)
        std::memcpy(data, items[slot].second, static_cast<std::size_t>(dataLength));
    timeoutLogged = false;
    return index;
}

bool CircleBufferIPC::Read(void *info, std::int32_t infoLength, void *data, std::int32_t dataLength)
{
    const std::int32_t index = ReadAndHold(info, infoLength, data, dataLength);
    if (index < 0)
        return false;
    ReleaseItem(index);
    return true;
}

void CircleBufferIPC::ReleaseItem(std::int32_t index)
{
    if (index < 0 || index >= itemCount)
        return;
    ReleaseNamedMutex(itemMutexes[static_cast<std::size_t>(index)]);
}

// The event is auto-reset: a wait that succeeds consumes the signal for this handle.
bool CircleBufferIPC::WaitDataChanged(std::uint32_t milliseconds)
{
    return WaitHandle(dataChangedEvent, milliseconds);
}

bool CircleBufferIPC::WaitExtChanged(std::uint32_t milliseconds)
{
    return WaitHandle(extChangedEvent, milliseconds);
}

// No extension, a 30-byte record, 2 items and 8 data bytes give a mapping of 32 + 2 * 64 = 160
// bytes.
SharedHandleBuffer::SharedHandleBuffer(const std::string &prefix)
    : CircleBufferIPC((prefix + "camera_video_output").c_str(), 0, 30, 2, 8)
{
}

SharedHandleBuffer::~SharedHandleBuffer() = default;

// 10 items of 19232 bytes after a 32-byte header give 192352 bytes.
AudioCircleBuffer::AudioCircleBuffer(const std::string &prefix)
    : CircleBufferIPC((prefix + "camera_audio_output").c_str(), 0, 28, 10, kDataBytes)
{
}

AudioCircleBuffer::~AudioCircleBuffer() = default;
