#pragma once
// The log file of the process: found in the user's log folder, opened on the first line, written
// one whole line at a time under its own lock.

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
    // Appends the line (newline included); a line that cannot be stored is dropped.
    void write(const std::string &line);
    void close();
    std::string currentPath();
    // The folder this file's lines go to, or empty when there is no home folder.
    std::string directory() const;

    // $XDG_CONFIG_HOME/TalvoCast/tracelog, or empty when there is no home folder.
    static std::string folder();

private:
    bool openLocked();
    void closeLocked();
    std::string resolvePathLocked() const;

    const std::string m_subFolder;
    std::mutex m_mutex;
    int m_fd = -1;
    pid_t m_pid = 0;
    std::string m_path;
    std::string m_logType = "talvo-log";
};

// Keeps the newest `keep` log files (*.jsonl) of `folder`, and this process's own whatever their
// age; a file of `companionFolder` stays only while the file of the same name in `folder` does.
void pruneLogFiles(const std::string &folder, const std::string &companionFolder, std::size_t keep);

} // namespace tracelog::detail
