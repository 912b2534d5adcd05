/*
 * Carries framed messages between a parent and its child over two one-way pipes. PipeServer owns
 * the four raw ends in the parent; PipeIO works on its own duplicates, obtained by OpenServer or
 * OpenClient, which then call Start. Send checks a message and queues it, the writer thread frames
 * and writes it, and the reader thread reassembles incoming frames and hands them to the callback.
 * The threads share the queue and the exit flag under one mutex, and Close raises an eventfd as
 * well, since a thread may be waiting in poll rather than on the condition variable.
 */
#include "PipeIO.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Resets the variable to -1, so closing twice is harmless and can't hit a number the kernel has
// since given to another file.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Lowest byte first whatever the CPU's own order: 0x01020304 becomes the bytes 04 03 02 01, which
// getU32 turns back.
void putU32(unsigned char *out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t getU32(const unsigned char *in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// An inherited descriptor becomes one of our own, close-on-exec; the inherited one is closed.
int takeDescriptor(std::uint64_t value)
{
    // Anything above the largest int can't be a descriptor, and the cast below would change its
    // value. errno stays untouched here, which is why OpenClient has a fallback.
    if (value > 0x7FFFFFFF)
        return -1;
    const int fd = static_cast<int>(value);
    // The 3 is the lowest number the duplicate may get, which keeps it clear of stdin, stdout and
    // stderr.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (own < 0)
        return -1;
    ::close(fd);
    return own;
}

} // namespace

const char *GetPipeErrorName(PipeErrorType type)
{
    switch (type) {
    case PIPE_ERROR_INVALID_HEADER:
        return "invalid-header";
    case PIPE_ERROR_READ:
        return "read-pipe-error";
    case PIPE_ERROR_WRITE:
        return "write-pipe-error";
    case PIPE_ERROR_ALLOC:
        return "fail-alloc-memory";
    case PIPE_ERROR_MESSAGE_COUNT:
        return "message-count-large";
    }
    return "unknown";
}

PipeServer::~PipeServer()
{
    Close();
}

// Any earlier pair is released first. If the second pipe2 fails, the first pair stays in the
// members until Close, the destructor or another Create releases it.
bool PipeServer::Create()
{
    Close();
    int p1[2];
    if (::pipe2(p1, O_CLOEXEC) != 0)
        return false;
    m_pipe1Read = p1[0];
    m_pipe1Write = p1[1];
    int p2[2];
    if (::pipe2(p2, O_CLOEXEC) != 0)
        return false;
    m_pipe2Read = p2[0];
    m_pipe2Write = p2[1];
    return true;
}

// The child writes to pipe 2 and reads from pipe 1, the mirror of GetServerHandles. The numbers
// are only lent: PipeServer still closes them.
void PipeServer::GetChildHandles(int &write, int &read) const
{
    write = m_pipe2Write;
    read = m_pipe1Read;
}

void PipeServer::GetServerHandles(int &write, int &read) const
{
    write = m_pipe1Write;
    read = m_pipe2Read;
}

// The parent must drop these copies once the child holds its own. While the parent keeps a write
// end of pipe 2 open, its reader gets no end of file when the child exits.
void PipeServer::CloseChildHandles()
{
    closeFd(m_pipe1Read);
    closeFd(m_pipe2Write);
}

void PipeServer::Close()
{
    closeFd(m_pipe1Read);
    closeFd(m_pipe1Write);
    closeFd(m_pipe2Read);
    closeFd(m_pipe2Write);
}

PipeIO::PipeIO()
    : m_exitEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PipeIO::~PipeIO()
{
    Close();
    closeFd(m_exitEvent);
}

bool PipeIO::OpenClient(std::uint32_t parentProcessId, std::uint64_t readInParent, std::uint64_t writeInParent,
                        PipeCallback *callback)
{
    // The pidfd makes sure the id names our live parent, not a process that reused the id.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(parentProcessId), 0));
    if (pidfd < 0)
        return false;
    // A process whose parent has died is handed to another one, so getppid then no longer matches
    // the given id.
    const bool isParent = static_cast<std::uint32_t>(::getppid()) == parentProcessId;
    ::close(pidfd);
    if (!isParent) {
        errno = ESRCH;
        return false;
    }
    const int readFd = takeDescriptor(readInParent);
    const int writeFd = takeDescriptor(writeInParent);
    if (readFd < 0 || writeFd < 0) {
        // Saved before the closes below, which may overwrite errno.
        const int error = errno;
        if (readFd >= 0)
            ::close(readFd);
        if (writeFd >= 0)
            ::close(writeFd);
        errno = error ? error : EBADF;
        return false;
    }
    // An earlier connection is shut down only now that both new descriptors are in hand, so a
    // failed open leaves it running.
    Close();
    m_read = readFd;
    m_write = writeFd;
    m_callback = callback;
    Start();
    return true;
}

bool PipeIO::OpenServer(PipeServer &pipes, PipeCallback *callback)
{
    int write = -1;
    int read = -1;
    pipes.GetServerHandles(write, read);
    // Duplicates give this object its own lifetime: PipeServer can close its ends without pulling
    // them from under the threads, and Close here doesn't touch the PipeServer.
    const int ownRead = read >= 0 ? ::fcntl(read, F_DUPFD_CLOEXEC, 3) : -1;
    const int ownWrite = write >= 0 ? ::fcntl(write, F_DUPFD_CLOEXEC, 3) : -1;
    if (ownRead < 0 || ownWrite < 0) {
        if (ownRead >= 0)
            ::close(ownRead);
        if (ownWrite >= 0)
            ::close(ownWrite);
        return false;
    }
    Close();
    m_read = ownRead;
    m_write = ownWrite;
    m_callback = callback;
    Start();
    return true;
}

// Does nothing while a reader thread exists or a descriptor is missing, so a repeated call can't
// start a second pair of threads.
void PipeIO::Start()
{
    if (m_reader.joinable() || m_read < 0 || m_write < 0)
        return;
    std::uint64_t drained = 0;
    // Clears the signal left by an earlier Close, which would otherwise end the new threads at
    // their first poll. The eventfd is non-blocking, so the read fails once it is empty and the
    // loop ends.
    while (::read(m_exitEvent, &drained, sizeof drained) > 0) {
    }
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_exiting = false;
    }
    m_reader = std::thread(&PipeIO::ReaderThread, this);
    m_writer = std::thread(&PipeIO::WriterThread, this);
}

// Callable from several threads; true means queued, not yet written. The length counts the NUL, so
// the body {} has strlen 2 and needs length 3. With length 0 only the header goes out, even if a
// body is given. Urgent messages go to the front, so of two urgent ones waiting the later is sent
// first.
bool PipeIO::Send(const PipeMessageHeader &header, const char *body, bool urgent)
{
    const std::size_t textLength = body ? std::strlen(body) : 0;
    if (header.length > kPipeMaxBodyLength) {
        if (m_callback)
            m_callback->OnPipeError(PIPE_ERROR_ALLOC, header.length);
        return false;
    }
    // A length that disagrees with the body would send bytes it does not have.
    if (header.magic != kPipeMessageMagic || (header.length != 0 && (!body || header.length != textLength + 1)))
        return false;
    Entry entry{header, {}};
    if (header.length != 0)
        entry.body.assign(body, textLength + 1);

    // Holds the size before the insert: at 199 the message becomes the 200th, at 200 it is
    // refused. The error is reported after the lock is released, so the callback may use the queue
    // itself.
    std::size_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        queued = m_queue.size();
        if (queued < kPipeMaxQueued) {
            if (urgent)
                m_queue.push_front(std::move(entry));
            else
                m_queue.push_back(std::move(entry));
        }
    }
    if (queued >= kPipeMaxQueued) {
        if (m_callback)
            m_callback->OnPipeError(PIPE_ERROR_MESSAGE_COUNT, static_cast<std::uint32_t>(queued));
        return false;
    }
    m_queueChanged.notify_one();
    return true;
}

// Joins both threads, so it must not be called from a callback running on one of them. Messages
// still queued are not written by the thread that is ending.
void PipeIO::Close()
{
    if (m_reader.joinable() || m_writer.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_exitEvent, &one, sizeof one);
        {
            // Changing the flag under the mutex keeps the writer from missing it between testing
            // its condition and going to sleep.
            std::lock_guard<std::mutex> lock(m_queueMutex);
            m_exiting = true;
        }
        m_queueChanged.notify_all();
        if (m_reader.joinable())
            m_reader.join();
        if (m_writer.joinable())
            m_writer.join();
    }
    // Only after the joins, so neither thread can use a descriptor number that has been closed and
    // reused.
    closeFd(m_read);
    closeFd(m_write);
}

// A pipe may deliver less than asked: a 12-byte header can arrive as 5 and then 7 bytes, so the
// loop moves on by what it got. Failed and Closed both leave the reason in errno for ReaderThread.
PipeIO::IoResult PipeIO::ReadExactly(void *buffer, std::size_t size)
{
    auto *out = static_cast<char *>(buffer);
    while (size > 0) {
        pollfd fds[2] = {{m_read, POLLIN, 0}, {m_exitEvent, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return IoResult::Failed;
        }
        // Tested before the pipe, so Close wins even when data is waiting. The eventfd is not read
        // here and stays readable for the other thread.
        if (fds[1].revents & POLLIN) {
            errno = ECANCELED;
            return IoResult::Closed;
        }
        const ssize_t got = ::read(m_read, out, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EPIPE; // the writing end was closed
            return IoResult::Failed;
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    return IoResult::Done;
}

// Counterpart of ReadExactly: partial writes continue where they stopped. Closed sets no errno,
// because WriterThread ends silently on it.
PipeIO::IoResult PipeIO::WriteExactly(const void *buffer, std::size_t size)
{
    const auto *in = static_cast<const char *>(buffer);
    while (size > 0) {
        pollfd fds[2] = {{m_write, POLLOUT, 0}, {m_exitEvent, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return IoResult::Failed;
        }
        if (fds[1].revents & POLLIN)
            return IoResult::Closed;
        // MSG_NOSIGNAL does not exist for pipes: the programs ignore SIGPIPE, so this is EPIPE.
        const ssize_t put = ::write(m_write, in, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return IoResult::Failed;
        in += put;
        size -= static_cast<std::size_t>(put);
    }
    return IoResult::Done;
}

// One pass per message: header, checks, body, callback. Any failure ends the loop, and a Close
// during a read is reported too, as a read error with ECANCELED. OnPipeReaderExited is the last
// call from this thread.
void PipeIO::ReaderThread()
{
    for (;;) {
        unsigned char raw[12];
        if (ReadExactly(raw, sizeof raw) != IoResult::Done) {
            m_callback->OnPipeError(PIPE_ERROR_READ, static_cast<std::uint32_t>(errno));
            break;
        }
        PipeMessageHeader header{getU32(raw), getU32(raw + 4), getU32(raw + 8)};
        // A header that is not ours, or one that announces more than any message holds, leaves
        // the stream at an unknown place: the reader stops there.
        if (header.magic != kPipeMessageMagic || header.length > kPipeMaxBodyLength) {
            m_callback->OnPipeError(PIPE_ERROR_INVALID_HEADER, header.type);
            break;
        }
        std::shared_ptr<char[]> body;
        if (header.length != 0) {
            // The nothrow form turns a failed allocation into a reported error instead of an
            // exception, which would end the process if it left the thread.
            body.reset(new (std::nothrow) char[header.length]);
            if (!body) {
                m_callback->OnPipeError(PIPE_ERROR_ALLOC, header.length);
                break;
            }
            if (ReadExactly(body.get(), header.length) != IoResult::Done) {
                m_callback->OnPipeError(PIPE_ERROR_READ, static_cast<std::uint32_t>(errno));
                break;
            }
        }
        m_callback->OnPipeMessageReceived(header, std::move(body));
    }
    m_callback->OnPipeReaderExited();
}

void PipeIO::WriterThread()
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_exiting || !m_queue.empty(); });
            // Looked at before the queue, so a pending exit is obeyed even when messages wait.
            if (m_exiting)
                break;
            // Taken out under the lock but written after its release, so a slow pipe doesn't hold
            // up Send.
            entry = std::move(m_queue.front());
            m_queue.pop_front();
        }
        unsigned char raw[12];
        putU32(raw, entry.header.magic);
        putU32(raw + 4, entry.header.type);
        putU32(raw + 8, entry.header.length);
        IoResult result = WriteExactly(raw, sizeof raw);
        if (result == IoResult::Done && entry.header.length != 0)
            result = WriteExactly(entry.body.data(), entry.header.length);
        if (result == IoResult::Closed)
            break;
        if (result == IoResult::Failed) {
            m_callback->OnPipeError(PIPE_ERROR_WRITE, static_cast<std::uint32_t>(errno));
            break;
        }
        // The callback gets the text without its NUL: 3 stored bytes for {} are passed as 2
        // characters.
        m_callback->OnPipeMessageSent(entry.header, entry.body.empty() ? entry.body : entry.body.substr(0, entry.body.size() - 1));
    }
    m_callback->OnPipeWriterExited();
}
