#pragma once
// A block of memory with a name, shared by the processes of one user and mapped read-write.
//
// Linux form: a POSIX shared-memory object of mode 0600 whose name carries the user id and the
// user's runtime folder, so that sessions with their own runtime folder stay apart. Like a named
// mapping it lives while any process holds it: every holder keeps a shared lock on the object,
// and the last one to let go removes the name. Objects of another user are never opened.

#include "tvcplatform_global.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tvc::platform {

class TVCPLATFORM_API SharedMemory {
public:
    ~SharedMemory();
    SharedMemory(const SharedMemory &) = delete;
    SharedMemory &operator=(const SharedMemory &) = delete;

    // Creates the block, zero-filled, or opens the existing one (*created tells which). An
    // existing block smaller than size is refused; one that is larger is mapped whole. A creator
    // still sizing its block is waited for up to timeoutMs. Null on failure (errno is set).
    static std::unique_ptr<SharedMemory> createOrOpen(const std::string &name, std::size_t size,
                                                      bool *created = nullptr, int timeoutMs = 1000);
    // Opens an existing block with the size it has; null when there is none.
    static std::unique_ptr<SharedMemory> open(const std::string &name, int timeoutMs = 1000);
    static bool exists(const std::string &name);

    void *data() const;
    std::size_t size() const;
    const std::string &name() const;

private:
    SharedMemory();
    static std::unique_ptr<SharedMemory> attach(const std::string &name, std::size_t size, bool create,
                                                bool *created, int timeoutMs);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tvc::platform
