#pragma once
// A mutex with a name, shared by the processes of one user. It is recursive for the thread that
// holds it, and robust: when its holder dies, the next locker gets it with Recovered.
//
// Linux form: a process-shared, robust pthread mutex inside a SharedMemory block.

#include "tvcplatform_global.h"

#include <memory>
#include <string>

namespace tvc::platform {

class SharedMemory;

class TVCPLATFORM_API NamedMutex {
public:
    enum class LockResult { Acquired, Recovered, TimedOut, Failed };

    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Creates the mutex, not held, or opens the existing one (*created tells which).
    static std::unique_ptr<NamedMutex> createOrOpen(const std::string &name, bool *created = nullptr);
    // Opens an existing mutex; null when there is none.
    static std::unique_ptr<NamedMutex> open(const std::string &name);
    static bool exists(const std::string &name);

    // timeoutMs < 0: no limit. Recovered: acquired, and the previous holder died holding it.
    LockResult lock(int timeoutMs = -1);
    // False when the calling thread does not hold it.
    bool unlock();
    const std::string &name() const;

private:
    NamedMutex();
    static std::unique_ptr<NamedMutex> attach(std::unique_ptr<SharedMemory> memory, bool created);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tvc::platform
