// Test peer: the child end of a pipe pair that sends back every message it receives, and ends
// when its reader ends. Arguments: parent pid, read descriptor, write descriptor.
#include "PipeIO.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {

class Echo : public PipeCallback {
public:
    PipeIO *pipe = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    bool readerExited = false;

    void OnPipeError(PipeErrorType, std::uint32_t) override {}
    void OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body) override
    {
        pipe->Send(header, body ? body.get() : nullptr, false);
    }
    void OnPipeMessageSent(const PipeMessageHeader &, const std::string &) override {}
    void OnPipeReaderExited() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        readerExited = true;
        done.notify_all();
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    std::signal(SIGPIPE, SIG_IGN);
    PipeIO pipe;
    Echo echo;
    echo.pipe = &pipe;
    if (!pipe.OpenClient(static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)),
                         std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10), &echo))
        return 3;
    std::unique_lock<std::mutex> lock(echo.mutex);
    echo.done.wait(lock, [&] { return echo.readerExited; });
    lock.unlock();
    pipe.Close();
    return 0;
}
