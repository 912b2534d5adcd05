#pragma once
// Scoped lock of a named mutex. The wait is bounded (a holder that hangs cannot block the ring
// for good); Locked() says whether the mutex was taken.

#include "NamedHandles.h"

class CAutoLockMutex {
public:
    explicit CAutoLockMutex(TVCHandle *mutex, std::uint32_t milliseconds = 1000);
    virtual ~CAutoLockMutex();
    CAutoLockMutex(const CAutoLockMutex &) = delete;
    CAutoLockMutex &operator=(const CAutoLockMutex &) = delete;

    bool Locked() const { return locked; }

private:
    TVCHandle *mutex;
    bool locked = false;
};
