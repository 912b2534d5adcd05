#pragma once
// One end of the session's pipe pair: framed messages (a 12-byte header and a NUL-terminated
// JSON body) read and written by two threads of its own, with a bounded send queue.
//
// Linux form: the handles are file descriptors. The parent makes the pair with pipe2(O_CLOEXEC)
// and gives the child its two ends through posix_spawn file actions; the child checks its
// parent, takes its own close-on-exec duplicates and closes the inherited ones. Reads and
// writes poll the pipe together with an eventfd, which Close uses to wake both threads.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

constexpr std::uint32_t kPipeMessageMagic = 0x0F0F0F0Fu;
// Largest body accepted in either direction; the longest real body (a device list of 64
// devices with 64 capabilities each) stays well below it.
constexpr std::uint32_t kPipeMaxBodyLength = 1024u * 1024u;
constexpr std::size_t kPipeMaxQueued = 200;

struct PipeMessageHeader {
    std::uint32_t magic = kPipeMessageMagic;
    std::uint32_t type = 0;
    std::uint32_t length = 0;
};

enum PipeErrorType : std::uint32_t {
    PIPE_ERROR_INVALID_HEADER = 1,
    PIPE_ERROR_READ = 2,
    PIPE_ERROR_WRITE = 3,
    PIPE_ERROR_ALLOC = 4,
    PIPE_ERROR_MESSAGE_COUNT = 5,
};

const char *GetPipeErrorName(PipeErrorType type);

class PipeCallback {
public:
    virtual ~PipeCallback() = default;
    virtual void OnPipeError(PipeErrorType type, std::uint32_t code) = 0;
    // body holds header.length bytes; empty when the length is 0.
    virtual void OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body) = 0;
    virtual void OnPipeMessageSent(const PipeMessageHeader &header, const std::string &body) = 0;
    virtual void OnPipeWriterExited() {}
    virtual void OnPipeReaderExited() {}
};

// The parent's pipe pair: pipe 1 carries messages to the child, pipe 2 back from it.
class PipeServer {
public:
    PipeServer() = default;
    ~PipeServer();
    PipeServer(const PipeServer &) = delete;
    PipeServer &operator=(const PipeServer &) = delete;

    bool Create();
    void GetChildHandles(int &write, int &read) const;
    void GetServerHandles(int &write, int &read) const;
    // Closes the child's ends only, once the child has them.
    void CloseChildHandles();
    void Close();

private:
    int m_pipe1Read = -1;
    int m_pipe1Write = -1;
    int m_pipe2Read = -1;
    int m_pipe2Write = -1;
};

class PipeIO {
public:
    PipeIO();
    ~PipeIO();
    PipeIO(const PipeIO &) = delete;
    PipeIO &operator=(const PipeIO &) = delete;

    // The child's side: false (errno set) when parentProcessId is not this process's live
    // parent or a descriptor is not open.
    bool OpenClient(std::uint32_t parentProcessId, std::uint64_t readInParent, std::uint64_t writeInParent,
                    PipeCallback *callback);
    bool OpenServer(PipeServer &pipes, PipeCallback *callback);
    void Start();
    // Queues one message; header.length must be 0 without a body, else the body's byte count + 1.
    bool Send(const PipeMessageHeader &header, const char *body, bool urgent);
    void Close();

private:
    struct Entry {
        PipeMessageHeader header;
        std::string body; // text and its NUL, header.length bytes
    };
    enum class IoResult { Done, Failed, Closed };

    IoResult ReadExactly(void *buffer, std::size_t size);
    IoResult WriteExactly(const void *buffer, std::size_t size);
    void ReaderThread();
    void WriterThread();

    PipeCallback *m_callback = nullptr;
    int m_read = -1;
    int m_write = -1;
    int m_exitEvent = -1; // eventfd
    bool m_exiting = false;
    std::thread m_reader;
    std::thread m_writer;
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<Entry> m_queue;
};
