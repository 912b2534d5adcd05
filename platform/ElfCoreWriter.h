#pragma once
// Writes an ELF core file from what a source gives: the threads' registers, the process's
// description and the memory of its mappings. The crash handler writes its own process from a
// signal handler, the dump tool another process through ptrace; both go through this one writer.
// It allocates nothing and makes only async-signal-safe calls; the source's callbacks must be
// as safe as the place it is called from.

#include <sys/procfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace tvc::platform {

struct ElfCoreMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t flags = 0;       // PF_R | PF_W | PF_X
    std::uint64_t contentSize = 0; // bytes from start whose contents go into the core
};

struct ElfCoreThread {
    pid_t tid = 0;
    int signal = 0;     // the signal it stopped or faulted with; 0 for none
    int signalCode = 0; // si_code of that signal
    elf_gregset_t regs{};
    bool haveFp = false;
    elf_fpregset_t fpregs{};
};

struct ElfCoreSource {
    void *context = nullptr;
    std::size_t threadCount = 0; // the first is the faulting or main thread
    void (*thread)(void *context, std::size_t index, ElfCoreThread *out) = nullptr;
    std::size_t mappingCount = 0;
    void (*mapping)(void *context, std::size_t index, ElfCoreMapping *out) = nullptr;
    // Copies up to size bytes of memory at address into buffer: the bytes copied, 0 or less
    // when the memory there cannot be read (the core then holds zeros).
    ssize_t (*readMemory)(void *context, std::uint64_t address, void *buffer, std::size_t size) = nullptr;
    const elf_prpsinfo *process = nullptr; // the process's ids, state and command line
    const void *auxv = nullptr;            // NT_AUXV contents, optional
    std::size_t auxvSize = 0;
    const void *files = nullptr;           // NT_FILE contents, optional
    std::size_t filesSize = 0;
    // Room for memory on its way to the file: at least one page.
    char *buffer = nullptr;
    std::size_t bufferSize = 0;
};

// Writes the core into fd, a new empty file, by offset; pages of zeros are left as holes. False
// when a write fails (what was written stays) or the source is incomplete.
bool writeElfCore(int fd, const ElfCoreSource &source);

} // namespace tvc::platform
