/*
 * Takes a named mutex for one scope, releasing it only if the wait succeeded.
 */
#include "CAutoLockMutex.h"

CAutoLockMutex::CAutoLockMutex(TVCHandle *mutex_, std::uint32_t milliseconds) : mutex(mutex_)
{
    // WaitHandle returns true for a null handle, so validity is tested first.
    locked = mutex && IsValidHandle(*mutex) && WaitHandle(*mutex, milliseconds);
}

CAutoLockMutex::~CAutoLockMutex()
{
    if (locked)
        ReleaseNamedMutex(*mutex);
}
