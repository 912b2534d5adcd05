#include "LogFile_p.h"

#include "LogBudget_p.h"
#include "LogContext_p.h"
#include "LogEntry_p.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// A file being rewritten to make room is written beside it as ".<name>.part"; one that a process
// ended in the middle of stays behind. Ours (own: "-<pid>.jsonl") may be in use.
void removeStaleParts(const std::string &folder, const std::string &own)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) {
        return;
    }
    const std::string ownPart = own + ".part";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.size() > 1 && name[0] == '.' && endsWith(name, ".jsonl.part") && !endsWith(name, ownPart)
            && ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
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

void LogFile::write(const std::string &lines)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd >= 0 && m_pid != ::getpid()) {
        closeLocked(); // a forked child writes its own file
    }
    if (m_fd >= 0) {
        struct stat info {};
        if (::fstat(m_fd, &info) == 0 && info.st_nlink == 0) {
            // Removed from under us, or its folder was: lines written on would be lost.
            LogBudget::instance().forget(m_path);
            closeLocked();
        }
    }
    if (m_fd < 0 && !openLocked()) {
        return;
    }
    appendLocked(lines);
    if (m_fd < 0) {
        return;
    }
    // Room is made for the line that says what went, too.
    const std::vector<LogBudget::Removed> removed = LogBudget::instance().trim(kNoteRoom);
    if (removed.empty()) {
        return;
    }
    std::size_t bytes = 0;
    std::string names;
    for (const LogBudget::Removed &file : removed) {
        bytes += file.bytes;
        names += (names.empty() ? "" : ", ") + file.path.substr(file.path.rfind('/') + 1);
    }
    const std::string bytesText = std::to_string(bytes);
    appendLocked(noteLine("older log files of this process removed: its logs reached their cap of "
                              + std::to_string(LogBudget::instance().sessionCap()) + " bytes",
                          {{"removedBytes", bytesText.c_str()}, {"removedFiles", names.c_str()}}));
}

void LogFile::writeFromSignal(const std::string &lines) noexcept
{
    // The failing thread may hold the lock: tried for a moment, then given up.
    bool locked = false;
    for (int i = 0; i < 200 && !(locked = m_mutex.try_lock()); ++i) {
        const timespec pause {0, 1000000};
        ::nanosleep(&pause, nullptr);
    }
    if (!locked) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex, std::adopt_lock);
    if ((m_fd >= 0 && m_pid != ::getpid()) || (m_fd < 0 && !openLocked(false))) {
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0
        || std::size_t(info.st_size) + lines.size() > LogBudget::instance().fileCap() + kCrashSlack) {
        return;
    }
    writeAllLocked(m_fd, lines);
}

void LogFile::appendLocked(std::string_view data)
{
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        closeLocked();
        return;
    }
    const std::size_t size = std::size_t(info.st_size);
    const std::size_t cap = LogBudget::instance().fileCap();
    if (size + data.size() > cap) {
        compactLocked(data, size, cap);
    } else if (!writeAllLocked(m_fd, data)) {
        closeLocked(); // retried with the next line
        return;
    } else {
        LogBudget::instance().resized(m_path, size + data.size());
    }
}

bool LogFile::writeAllLocked(int fd, std::string_view data)
{
    const char *bytes = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string LogFile::noteLine(const std::string &message, const tvc_log_fields_t &fields) const
{
    // A line of the file's own kind: flagged in the restricted file, like every line there.
    LogEntry entry("log");
    entry.kr = !m_subFolder.empty();
    entry.level = TVC_LOG_WARN;
    entry.module = "tracelog";
    entry.hasMessage = true;
    entry.message = message;
    entry.addFields(fields);
    return entry.toJson(LogContext()) + '\n';
}

std::string LogFile::dropNote(std::size_t cap) const
{
    const std::string bytes = std::to_string(m_droppedBytes);
    return noteLine("older lines of this file dropped: it reached its cap of " + std::to_string(cap) + " bytes",
                    {{"droppedBytes", bytes.c_str()}});
}

void LogFile::compactLocked(std::string_view data, std::size_t size, std::size_t cap)
{
    // What stays: the newest whole lines that fit in half the cap, the note in front of them.
    const std::size_t keep = cap / 2 - kNoteRoom;
    // A line longer than that can never stay; it goes alone and the lines around it keep their place.
    std::string filtered;
    if (data.size() > keep) {
        std::size_t start = 0;
        std::size_t huge = 0;
        while (start < data.size()) {
            const std::size_t newline = data.find('\n', start);
            const std::size_t end = newline == std::string_view::npos ? data.size() : newline + 1;
            if (end - start > keep) {
                if (huge == 0) {
                    filtered.assign(data.substr(0, start));
                }
                huge += end - start;
            } else if (huge > 0) {
                filtered.append(data.substr(start, end - start));
            }
            start = end;
        }
        if (huge > 0) {
            m_droppedBytes += huge;
            data = filtered;
        }
    }
    std::size_t fromData = std::min(data.size(), keep);
    std::size_t dataStart = data.size() - fromData;
    if (dataStart > 0 && data[dataStart - 1] != '\n') {
        const std::size_t newline = data.find('\n', dataStart);
        dataStart = newline == std::string_view::npos ? data.size() : newline + 1;
    }
    const std::string_view kept = data.substr(dataStart);
    // The file's own newest lines fill what the data leaves; the cut goes after a newline.
    std::size_t fileStart = size;
    std::vector<char> buffer;
    buffer.resize(64u << 10);
    if (dataStart == 0 && kept.size() < keep && size > 0) {
        fileStart = size - std::min(size, keep - kept.size());
        while (fileStart > 0 && fileStart < size) {
            const ssize_t n = ::pread(m_fd, buffer.data(), std::min(buffer.size(), size - fileStart + 1),
                                      off_t(fileStart - 1));
            if (n <= 0) {
                fileStart = size;
                break;
            }
            const void *newline = std::memchr(buffer.data(), '\n', std::size_t(n));
            if (newline) {
                fileStart += std::size_t(static_cast<const char *>(newline) - buffer.data());
                break;
            }
            fileStart += std::size_t(n);
        }
        fileStart = std::min(fileStart, size);
    }
    m_droppedBytes += fileStart + dataStart;
    const std::string note = dropNote(cap);

    // The new content is written beside the file and takes its name in one step, so a reader
    // never sees half of it.
    const std::string partName = "." + m_name + ".part";
    int part = ::openat(m_dirFd, partName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (part < 0 && errno == EEXIST && ::unlinkat(m_dirFd, partName.c_str(), 0) == 0) {
        part = ::openat(m_dirFd, partName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    bool placed = part >= 0 && ::fchmod(part, 0600) == 0 && writeAllLocked(part, note);
    for (std::size_t at = fileStart; placed && at < size;) {
        const ssize_t n = ::pread(m_fd, buffer.data(), std::min(buffer.size(), size - at), off_t(at));
        placed = n > 0 && writeAllLocked(part, std::string_view(buffer.data(), std::size_t(n)));
        at += n > 0 ? std::size_t(n) : 0;
    }
    placed = placed && writeAllLocked(part, kept) && ::renameat(m_dirFd, partName.c_str(), m_dirFd, m_name.c_str()) == 0;
    if (placed) {
        ::close(m_fd);
        m_fd = part;
        LogBudget::instance().resized(m_path, note.size() + (size - fileStart) + kept.size());
        return;
    }
    if (part >= 0) {
        ::close(part);
        ::unlinkat(m_dirFd, partName.c_str(), 0);
    }
    // No room beside it (a full disk, a folder gone): the file starts again with the newest data.
    m_droppedBytes += size - fileStart;
    const std::string fallbackNote = dropNote(cap);
    if (::ftruncate(m_fd, 0) != 0 || !writeAllLocked(m_fd, fallbackNote) || !writeAllLocked(m_fd, kept)) {
        closeLocked();
        return;
    }
    LogBudget::instance().resized(m_path, fallbackNote.size() + kept.size());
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

bool LogFile::openLocked(bool report)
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
    // Read as well as written: making room reads the newest lines back.
    const int fd = ::openat(dirFd, path.c_str() + slash + 1,
                            O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        ::close(dirFd);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        ::close(dirFd);
        return false;
    }
    ::fchmod(fd, 0600);
    m_fd = fd;
    m_dirFd = dirFd;
    m_pid = ::getpid();
    m_path = path;
    m_name = path.substr(slash + 1);
    if (m_droppedPath != path) {
        m_droppedPath = path;
        m_droppedBytes = 0;
    }
    if (report) {
        LogBudget::instance().opened(path, std::size_t(info.st_size));
    }
    return true;
}

void LogFile::closeLocked()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // A forked child's budget does not know its parent's file: nothing happens then.
        LogBudget::instance().closed(m_path);
    }
    if (m_dirFd >= 0) {
        ::close(m_dirFd);
    }
    m_fd = -1;
    m_dirFd = -1;
    m_path.clear();
    m_name.clear();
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
    removeStaleParts(folder, own);
    if (companionFolder.empty()) {
        return;
    }
    removeStaleParts(companionFolder, own);
    for (const ListedFile &file : listLogFiles(companionFolder)) {
        if (!kept.count(file.name) && !endsWith(file.name, own)) {
            ::unlink((companionFolder + "/" + file.name).c_str());
        }
    }
}

} // namespace tracelog::detail
