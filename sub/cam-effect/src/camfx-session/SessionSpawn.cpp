#include "SessionSpawn.h"

#include <cerrno>

#include <spawn.h>
#include <unistd.h>

extern char **environ;

pid_t SpawnSessionProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<int> &inheritedFds)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    // dup2 onto the same number clears close-on-exec in the child only.
    for (int fd : inheritedFds)
        posix_spawn_file_actions_adddup2(&actions, fd, fd);

    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        errno = result;
        return -1;
    }
    return pid;
}
