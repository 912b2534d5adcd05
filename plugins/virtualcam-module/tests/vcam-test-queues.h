#pragma once
// Removes what a test case left in /dev/shm under its queue name: the well-known segment and every
// tokened one, also those of writers the case killed.

#include "shared-memory-queue.h"

#include <cstring>
#include <string>

#include <dirent.h>
#include <sys/mman.h>

namespace vcamtest {

inline void removeQueues()
{
    const std::string name = frame_queue_name();
    shm_unlink(name.c_str());
    DIR *dir = opendir("/dev/shm");
    if (!dir)
        return;
    const std::string prefix = name.substr(1) + "-";
    while (const dirent *entry = readdir(dir))
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            shm_unlink((std::string("/") + entry->d_name).c_str());
    closedir(dir);
}

} // namespace vcamtest
