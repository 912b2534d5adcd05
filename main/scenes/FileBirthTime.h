#pragma once
// The order of collection files and profile folders: oldest creation first.

#include <QString>

#include <cstdint>

struct FileTimes {
    // The birth time where the filesystem keeps one, else the modification time (ns).
    int64_t created = 0;
    int64_t modified = 0;
    bool operator<(const FileTimes &other) const
    {
        return created != other.created ? created < other.created : modified < other.modified;
    }
};

FileTimes GetFileTimes(const QString &path);
