#pragma once
// A download's file: the target path, the ".temp" file written while data arrives, and the
// rename onto the target once the download is complete and good.

#include <QString>

#include <memory>

namespace tvc::http {

struct ReplyImpl;

class DownloadFile {
public:
    // The target path, or empty when the request names none.
    static QString targetPath(const ReplyImpl &record);
    // Opens the temporary file on first use; false (with the error recorded) when it cannot.
    static bool open(ReplyImpl &record);
    // Writes what the Qt reply has; false when the file cannot be opened or written.
    static bool write(const std::shared_ptr<ReplyImpl> &record);
    // Total present, greater than 0 and equal to what was received.
    static bool isComplete(const ReplyImpl &record);
    // At completion: the last write, close, then rename when good, else remove the temporary file.
    static void complete(const std::shared_ptr<ReplyImpl> &record, bool good);
    // The name part of a file name given for a folder: no separators, never "" "." or "..".
    static QString safeFileName(const QString &name);
};

} // namespace tvc::http
