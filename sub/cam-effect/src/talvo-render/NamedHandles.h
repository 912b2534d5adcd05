#pragma once
// Handles of named objects shared between the renderer, the capture library, the effect session
// and the camera source: events, mutexes and shared mappings, created or opened by name.
//
// Linux form: a handle owns a tvc::platform NamedEvent, NamedMutex or SharedMemory (an event
// without a name lives in this process only). Every object is for the current user only. A
// waiting handle of an auto-reset event consumes the signal for itself; handles in other
// processes each see it.

#include <cstddef>
#include <cstdint>
#include <thread>

struct TVCNamedObject;
using TVCHandle = TVCNamedObject *;

// Wait without a time limit.
constexpr std::uint32_t kWaitInfinite = 0xFFFFFFFFu;

// Valid: not null.
bool IsValidHandle(TVCHandle handle);
// Closes a valid handle and sets it to null; false for an invalid one.
bool CloseNamedHandle(TVCHandle &handle);

// An existing event or mapping; null when there is none.
TVCHandle OpenNamedEvent(const char *name);
TVCHandle OpenNamedMapping(const char *name);
// Creates the object, or opens the existing one; *created is true when it did not exist.
// A null or empty event name makes an event of this process only. Events start not signalled.
TVCHandle CreateOrOpenEvent(const char *name, bool manualReset, bool *created = nullptr);
TVCHandle CreateOrOpenMapping(const char *name, std::uint64_t size, bool *created = nullptr);
TVCHandle CreateOrOpenMutex(const char *name, bool *created = nullptr);
bool NamedMutexExists(const char *name);

// An event: true when signalled within the time. A mutex: true when acquired within the time
// (also from a holder that died, which is logged). True for an invalid handle.
bool WaitHandle(TVCHandle handle, std::uint32_t milliseconds);
bool SetNamedEvent(TVCHandle event);
bool ResetNamedEvent(TVCHandle event);
bool ReleaseNamedMutex(TVCHandle mutex);
// The mapped bytes of a mapping handle; null and 0 for other handles.
void *MappingAddress(TVCHandle mapping);
std::size_t MappingSize(TVCHandle mapping);

// Joins a thread that was asked to end; one that takes longer than the time is logged, still
// joined, never killed.
void StopThread(std::thread &thread, std::uint32_t milliseconds);
