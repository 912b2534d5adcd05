#pragma once
// The parent's side of starting a session: posix_spawn of the program with the child's pipe
// ends (made close-on-exec) handed down under their own numbers, and nothing else inherited.

#include <string>
#include <vector>

#include <sys/types.h>

// The child's pid, or -1 (errno set) when it cannot be started.
pid_t SpawnSessionProcess(const std::string &program, const std::vector<std::string> &arguments,
                          const std::vector<int> &inheritedFds);
