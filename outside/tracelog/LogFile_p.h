#pragma once
// The log file of the process: found in the user's log folder, opened on the first line, written
// one whole line at a time under its own lock, and kept within its cap: a write that would pass
// it leaves the file with its newest lines (about half the cap) behind a line that says how much
// was dropped. A file removed from under it (or its folder) is made anew by the next write.
//
// The folder comes from the environment, which another thread may change as it is read; so it is
// taken on the thread that logs (or closes), never on the writer's thread or in a signal handler,
// and kept until the file is closed by its owner.

#include "tracelog.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tracelog::detail {

class LogFile {
public:
    // subFolder names a folder inside the log folder that is kept owner-only (0700) and is
    // never a link; empty for the log folder itself.
    explicit LogFile(std::string subFolder = std::string());
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // The file name's prefix; a change closes the file so that the next line opens the new one.
    void setLogType(const std::string &logType);
    // Takes the folder from the environment unless it is already known. Called on the logging
    // thread before a line is queued.
    void takeFolder();
    // Appends the lines (each with its newline); lines that cannot be stored are dropped.
    void write(const std::string &lines);
    // From a fatal signal's handler: appends without making room, best effort. The file may pass
    // its cap by kCrashSlack at most, so that the lines that tell why the process ended are kept.
    void writeFromSignal(const std::string &lines) noexcept;
    // Closes the file and forgets its folder: the next line's folder is taken anew.
    void close();
    std::string currentPath();
    // The folder this file's lines go to, or empty when there is no home folder.
    std::string directory();

    // $XDG_CONFIG_HOME/TalvoCast/tracelog, or empty when there is no home folder.
    static std::string folder();

    static constexpr std::size_t kCrashSlack = 4u << 20;
    // Room kept for the line that says how much was dropped.
    static constexpr std::size_t kNoteRoom = 1024;

private:
    // report: tell the session's budget (not from a signal handler).
    bool openLocked(bool report = true);
    void closeLocked();
    // Writes within the cap, making room first when the data would pass it.
    void appendLocked(std::string_view data);
    // The newest whole lines of the file and data, within half the cap, replace the file.
    void compactLocked(std::string_view data, std::size_t size, std::size_t cap);
    bool writeAllLocked(int fd, std::string_view data);
    std::string noteLine(const std::string &message, const tvc_log_fields_t &fields) const;
    std::string dropNote(std::size_t cap) const;
    void forgetFolderLocked();
    std::string directoryLocked();
    std::string resolvePathLocked();

    const std::string m_subFolder;
    std::mutex m_mutex;
    std::atomic<bool> m_folderTaken {false};
    std::string m_folder; // the directory, once taken
    int m_fd = -1;
    int m_dirFd = -1; // the file's folder, while the file is open
    pid_t m_pid = 0;
    std::string m_path;
    std::string m_name;            // the file name inside its folder
    std::string m_droppedPath;     // the file that m_droppedBytes counts for
    unsigned long long m_droppedBytes = 0;
    std::string m_logType = "talvo-log";
};

// Keeps the newest `keep` log files (*.jsonl) of `folder`, and this process's own whatever their
// age; a file of `companionFolder` stays only while the file of the same name in `folder` does.
// Parts of a file being rewritten that another process left behind go too.
void pruneLogFiles(const std::string &folder, const std::string &companionFolder, std::size_t keep);

} // namespace tracelog::detail
