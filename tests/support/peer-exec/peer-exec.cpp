// tvc-peer-exec <parent pid> <program> [arguments...]
// Runs a test's peer (nginx, mosquitto, the services, PulseAudio, a D-Bus session, the keyring)
// so that it ends with the test process, even when that crashes: the peer itself gets SIGKILL
// from the kernel when its parent dies (PR_SET_PDEATHSIG, kept across exec), and a small guard
// beside it ends whatever the peer started (every process carrying this start's mark in its
// environment) once the test process or the peer has gone. QProcess of Qt 5 offers no hook in
// the child that every peer's start could share, so the start goes through this program.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kMarkName = "TVC_TEST_PEER";

int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Whether /proc/<pid>/environ holds exactly the entry.
bool carries(const char *pid, const std::string &entry)
{
    const std::string path = std::string("/proc/") + pid + "/environ";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string environ;
    char buffer[8192];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        environ.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    std::size_t start = 0;
    while (start < environ.size()) {
        const std::size_t end = environ.find('\0', start);
        const std::size_t length = (end == std::string::npos ? environ.size() : end) - start;
        if (environ.compare(start, length, entry) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// SIGKILL to every other process that carries the mark; true when none was left.
bool killMarked(const std::string &entry)
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool none = true;
    const pid_t self = ::getpid();
    while (dirent *item = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(item->d_name, &end, 10);
        if (!end || *end || pid <= 0 || pid == self)
            continue;
        if (carries(item->d_name, entry)) {
            none = false;
            ::kill(static_cast<pid_t>(pid), SIGCONT);
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    ::closedir(proc);
    return none;
}

[[noreturn]] void guard(int testFd, int peerFd, const std::string &entry)
{
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd)
        ::dup2(null, fd);
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    for (int fd = 3; fd < maxFd && fd < 65536; ++fd)
        if (fd != testFd && fd != peerFd)
            ::close(fd);
    pollfd fds[2] = {{testFd, POLLIN, 0}, {peerFd, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // A process killed now may have started another just before: until a pass finds none.
    for (int pass = 0; pass < 200 && !killMarked(entry); ++pass)
        ::usleep(10000);
    ::_exit(0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <parent pid> <program> [arguments...]\n", argv[0]);
        return 127;
    }
    const pid_t parent = static_cast<pid_t>(std::strtol(argv[1], nullptr, 10));
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int testFd = pidfdOpen(parent);
    // The test may have died before the signal was asked for.
    if (::getppid() != parent || testFd < 0)
        return 127;
    const std::string entry = std::string(kMarkName) + "=" + std::to_string(parent) + "." + std::to_string(::getpid());
    ::setenv(kMarkName, entry.c_str() + std::strlen(kMarkName) + 1, 1);
    const int peerFd = pidfdOpen(::getpid());
    if (peerFd < 0)
        return 127;
    // The guard is no child of the peer: a peer that waits for all its children does not wait
    // for it, and it outlives the peer to end what the peer left.
    const pid_t middle = ::fork();
    if (middle == 0) {
        if (::fork() == 0)
            guard(testFd, peerFd, entry);
        ::_exit(0);
    }
    if (middle > 0)
        ::waitpid(middle, nullptr, 0);
    ::close(testFd);
    ::close(peerFd);
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "tvc-peer-exec: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
