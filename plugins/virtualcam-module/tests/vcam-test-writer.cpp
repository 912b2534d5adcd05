// A writer of the frame queue in its own process: vcam-test-writer <cx> <cy> <fps> <frames>
// [tokened]. Prints "ready" once the queue exists ("ready <token>" under a token; "exists" and
// ends with 2 when it cannot be made), writes <frames> frames of
// the test pattern at that rate (0: without end), then holds the queue, stalled, until its
// standard input ends; closes the queue and prints "closed".
#include "shared-memory-queue.h"
#include "vcam-test-pattern.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 5)
        return 1;
    const int cx = std::atoi(argv[1]), cy = std::atoi(argv[2]), fps = std::atoi(argv[3]);
    const long frames = std::atol(argv[4]);
    const bool tokened = argc > 5 && std::strcmp(argv[5], "tokened") == 0;
    frame_queue_t *queue =
            frame_queue_create_ex(uint32_t(cx), uint32_t(cy), uint64_t(10000000 / fps), tokened, nullptr);
    if (!queue) {
        std::printf("exists\n");
        std::fflush(stdout);
        return 2;
    }
    if (tokened)
        std::printf("ready %s\n", frame_queue_token(queue));
    else
        std::printf("ready\n");
    std::fflush(stdout);
    bool inputOpen = true;
    for (long n = 1; inputOpen && (frames == 0 || n <= frames); ++n) {
        const std::vector<uint8_t> picture = vcamtest::pattern(cx, cy, uint32_t(n));
        frame_queue_write(queue, picture.data(), picture.data() + size_t(cx) * size_t(cy), uint64_t(n));
        pollfd in{0, POLLIN, 0};
        if (poll(&in, 1, 1000 / fps) > 0) {
            char byte;
            inputOpen = read(0, &byte, 1) > 0;
        }
    }
    std::printf("written\n");
    std::fflush(stdout);
    char byte;
    while (inputOpen && read(0, &byte, 1) > 0) {
    }
    frame_queue_close(queue);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
