#pragma once
// The log file of the process: found in the user's log folder, opened on the first line, written
// one whole line at a time under its own lock.
//
// The folder comes from the environment, which another thread may change as it is read; so it is
// taken on the thread that logs (or closes), never on the writer's thread or in a signal handler,
// and kept until the file is closed by its owner.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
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
    // Appends the line (newline included); a line that cannot be stored is dropped.
    void write(const std::string &line);
    // Closes the file and forgets its folder: the next line's folder is taken anew.
    void close();
    std::string currentPath();
    // The folder this file's lines go to, or empty when there is no home folder.
    std::string directory();

    // $XDG_CONFIG_HOME/TalvoCast/tracelog, or empty when there is no home folder.
    static std::string folder();

private:
    bool openLocked();
    void closeLocked();
    void forgetFolderLocked();
    std::string directoryLocked();
    std::string resolvePathLocked();

    const std::string m_subFolder;
    std::mutex m_mutex;
    std::atomic<bool> m_folderTaken {false};
    std::string m_folder; // the directory, once taken
    int m_fd = -1;
    pid_t m_pid = 0;
    std::string m_path;
    std::string m_logType = "talvo-log";
};

// Keeps the newest `keep` log files (*.jsonl) of `folder`, and this process's own whatever their
// age; a file of `companionFolder` stays only while the file of the same name in `folder` does.
void pruneLogFiles(const std::string &folder, const std::string &companionFolder, std::size_t keep);

} // namespace tracelog::detail
