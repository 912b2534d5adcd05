#pragma once
// Writes an ELF core file of another running process: every thread is stopped through ptrace
// while its registers and the process's memory are copied, and resumed afterwards.

#include <sys/types.h>

#include <memory>
#include <string>

class ProcessCoreDump {
public:
    explicit ProcessCoreDump(pid_t pid);
    ~ProcessCoreDump(); // resumes every thread that is still held
    ProcessCoreDump(const ProcessCoreDump &) = delete;
    ProcessCoreDump &operator=(const ProcessCoreDump &) = delete;

    // Stops every thread of the process. False when there is no such process or it may not
    // be traced; nothing stays attached then.
    bool attach();
    // Writes the core into fd (a new, empty file). False on a read or write failure.
    bool write(int fd);
    // Resumes every stopped thread; also done by the destructor.
    void detach();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
