#include "LogFile_p.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

// The folder must be this user's; it is made owner-only if it is not already.
bool keepOwnerOnly(int dirFd)
{
    struct stat info {};
    if (::fstat(dirFd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return (info.st_mode & 07777) == 0700 || ::fchmod(dirFd, 0700) == 0;
}

bool endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct ListedFile {
    std::string name;
    timespec modified {};
};

// The regular *.jsonl files of the folder; links and folders are left out.
std::vector<ListedFile> listLogFiles(const std::string &folder)
{
    std::vector<ListedFile> files;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        return files;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (!endsWith(name, ".jsonl") || name.size() == 6
            || ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode)) {
            continue;
        }
        files.push_back({name, info.st_mtim});
    }
    ::closedir(dir);
    return files;
}

} // namespace

LogFile::LogFile(std::string subFolder)
    : m_subFolder(std::move(subFolder))
{
}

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

std::string LogFile::directory()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return directoryLocked();
}

std::string LogFile::directoryLocked()
{
    if (m_folderTaken.load(std::memory_order_relaxed)) {
        return m_folder;
    }
    const std::string dir = folder();
    if (dir.empty() || m_subFolder.empty()) {
        return dir;
    }
    return dir + "/" + m_subFolder;
}

void LogFile::takeFolder()
{
    if (m_folderTaken.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_folderTaken.load(std::memory_order_relaxed)) {
        m_folder = directoryLocked();
        m_folderTaken.store(true, std::memory_order_release);
    }
}

void LogFile::forgetFolderLocked()
{
    m_folderTaken.store(false, std::memory_order_relaxed);
    m_folder.clear();
}

void LogFile::setLogType(const std::string &logType)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (logType != m_logType) {
        m_logType = logType;
        closeLocked();
        forgetFolderLocked();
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
    forgetFolderLocked();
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
    const size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    makeFolders(dir);
    // A private folder is taken only as a real folder of this user, made owner-only before any
    // line goes in; the file is then opened in that very folder.
    const bool ownerOnly = !m_subFolder.empty();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (ownerOnly ? O_NOFOLLOW : 0));
    if (dirFd < 0) {
        return false;
    }
    if (ownerOnly && !keepOwnerOnly(dirFd)) {
        ::close(dirFd);
        return false;
    }
    // Owner-only: lines can carry user data. O_NONBLOCK keeps a planted FIFO from hanging us.
    const int fd = ::openat(dirFd, path.c_str() + slash + 1,
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    ::close(dirFd);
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

std::string LogFile::resolvePathLocked()
{
    const std::string dir = directoryLocked();
    if (dir.empty()) {
        return std::string();
    }
    return dir + "/" + m_logType + "-" + today() + "-" + std::to_string(::getpid()) + ".jsonl";
}

void pruneLogFiles(const std::string &folder, const std::string &companionFolder, std::size_t keep)
{
    if (folder.empty()) {
        return;
    }
    const std::string own = "-" + std::to_string(::getpid()) + ".jsonl";
    std::vector<ListedFile> files = listLogFiles(folder);
    // This process's own files first, then the newest.
    std::sort(files.begin(), files.end(), [&own](const ListedFile &a, const ListedFile &b) {
        const bool aOwn = endsWith(a.name, own);
        const bool bOwn = endsWith(b.name, own);
        if (aOwn != bOwn) {
            return aOwn;
        }
        if (a.modified.tv_sec != b.modified.tv_sec) {
            return a.modified.tv_sec > b.modified.tv_sec;
        }
        if (a.modified.tv_nsec != b.modified.tv_nsec) {
            return a.modified.tv_nsec > b.modified.tv_nsec;
        }
        return a.name > b.name;
    });
    std::set<std::string> kept;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i < keep || endsWith(files[i].name, own)) {
            kept.insert(files[i].name);
        } else {
            ::unlink((folder + "/" + files[i].name).c_str());
        }
    }
    if (companionFolder.empty()) {
        return;
    }
    for (const ListedFile &file : listLogFiles(companionFolder)) {
        if (!kept.count(file.name) && !endsWith(file.name, own)) {
            ::unlink((companionFolder + "/" + file.name).c_str());
        }
    }
}

} // namespace tracelog::detail
