/*
 * Reads a path's creation and modification times through statx, as nanoseconds; both stay 0 when
 * the call fails.
 */
#include "FileBirthTime.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

int64_t nanoseconds(const struct statx_timestamp &time)
{
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

} // namespace

FileTimes GetFileTimes(const QString &path)
{
    FileTimes times;
    struct statx info = {};
    if (statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME | STATX_MTIME, &info) != 0)
        return times;
    times.modified = nanoseconds(info.stx_mtime);
    // The returned mask lacks STATX_BTIME where no birth time is known.
    times.created = (info.stx_mask & STATX_BTIME) ? nanoseconds(info.stx_btime) : times.modified;
    return times;
}
