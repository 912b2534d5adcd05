#pragma once
// The log file of the process: found in the user's log folder, opened on the first line, written
// one whole line at a time under its own lock.

#include <mutex>
#include <string>
#include <sys/types.h>

namespace tracelog::detail {

class LogFile {
public:
    LogFile() = default;
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // The file name's prefix; a change closes the file so that the next line opens the new one.
    void setLogType(const std::string &logType);
    // Appends the line (newline included); a line that cannot be stored is dropped.
    void write(const std::string &line);
    void close();
    std::string currentPath();

    // $XDG_CONFIG_HOME/TalvoCast/tracelog, or empty when there is no home folder.
    static std::string folder();

private:
    bool openLocked();
    void closeLocked();
    std::string resolvePathLocked() const;

    std::mutex m_mutex;
    int m_fd = -1;
    pid_t m_pid = 0;
    std::string m_path;
    std::string m_logType = "talvo-log";
};

} // namespace tracelog::detail
