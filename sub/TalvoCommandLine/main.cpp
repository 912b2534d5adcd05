// TalvoCommandLine CaptureDump <dump file> <process id>: writes a core file of the running process
// from outside it. Exit codes: 0 written; 1 bad command line; 2 unknown command; 3 the process
// cannot be opened; 4 the file cannot be created; 5 writing failed. Nothing is logged or shown.

#include "ProcessCoreDump.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode {
    kDumpWritten = 0,
    kBadCommandLine = 1,
    kUnknownCommand = 2,
    kProcessNotOpened = 3,
    kFileNotCreated = 4,
    kWriteFailed = 5,
};

// Read like strtol: leading blanks and a sign pass, text after the digits is ignored.
bool parseProcessId(const char *text, long *out)
{
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return false;
    *out = value;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return kBadCommandLine;
    if (std::strcmp(argv[1], "CaptureDump") != 0)
        return kUnknownCommand;
    if (argc != 4)
        return kBadCommandLine;
    long pid = 0;
    if (!parseProcessId(argv[3], &pid))
        return kBadCommandLine;

    ProcessCoreDump dump(static_cast<pid_t>(pid));
    if (!dump.attach())
        return kProcessNotOpened;
    const int fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return kFileNotCreated;
    // The core holds the process's memory: a replaced file must not stay readable by others.
    fchmod(fd, 0600);
    bool written = dump.write(fd);
    if (close(fd) != 0)
        written = false;
    dump.detach();
    return written ? kDumpWritten : kWriteFailed;
}
