#include "LogFile_p.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tracelog::detail {

namespace {

std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    if (home && *home) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd *result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result
        && result->pw_dir && *result->pw_dir) {
        return result->pw_dir;
    }
    return std::string();
}

// Creates each missing folder of the path, owner-only as the user folder should be.
void makeFolders(const std::string &path)
{
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return;
        }
        if (slash == std::string::npos) {
            return;
        }
    }
}

std::string today()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm {};
    localtime_r(&now, &tm);
    char text[32];
    const size_t length = std::strftime(text, sizeof text, "%Y%m%d", &tm);
    return std::string(text, length);
}

} // namespace

std::string LogFile::folder()
{
    // XDG asks to ignore a relative XDG_CONFIG_HOME.
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config && config[0] == '/') {
        base = config;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) {
            return std::string();
        }
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/TalvoCast/tracelog";
}

void LogFile::setLogType(const std::string &logType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (logType != m_logType) {
        m_logType = logType;
        closeLocked();
    }
}

void LogFile::write(const std::string &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0 && m_pid != ::getpid()) {
        closeLocked(); // a forked child writes its own file
    }
    if (m_fd < 0 && !openLocked()) {
        return;
    }
    const char *data = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            closeLocked(); // retried with the next line
            return;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
}

void LogFile::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    closeLocked();
}

std::string LogFile::currentPath()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0 && m_pid == ::getpid()) {
        return m_path;
    }
    return resolvePathLocked();
}

bool LogFile::openLocked()
{
    const std::string path = resolvePathLocked();
    if (path.empty()) {
        return false;
    }
    makeFolders(path.substr(0, path.rfind('/')));
    // Owner-only: lines can carry user data. O_NONBLOCK keeps a planted FIFO from hanging us.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fchmod(fd, 0600);
    m_fd = fd;
    m_pid = ::getpid();
    m_path = path;
    return true;
}

void LogFile::closeLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_path.clear();
}

std::string LogFile::resolvePathLocked() const
{
    const std::string dir = folder();
    if (dir.empty()) {
        return std::string();
    }
    return dir + "/" + m_logType + "-" + today() + "-" + std::to_string(::getpid()) + ".jsonl";
}

} // namespace tracelog::detail
