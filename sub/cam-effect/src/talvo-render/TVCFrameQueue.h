#pragma once
// A first-in first-out queue of video frame copies that reuses the frames taken out of it, so a
// steady stream of equal frames allocates no new buffers.

#include <list>
#include <mutex>

struct AVFrame;

class TVCFrameQueue {
public:
    TVCFrameQueue() = default;
    ~TVCFrameQueue();
    TVCFrameQueue(const TVCFrameQueue &) = delete;
    TVCFrameQueue &operator=(const TVCFrameQueue &) = delete;

    // Appends a copy; false for a null frame or a failed copy.
    bool Push(const AVFrame *frame);
    // The oldest queued frame, still owned by the queue; null when empty. After PopFront it stays
    // valid until the next Push or Clear.
    AVFrame *Front();
    void PopFront();
    // Frees the queued frames; Clear frees the spare ones too.
    void ClearFrames();
    void Clear();

    std::size_t Size();
    std::size_t SpareCount();

private:
    std::mutex lock;
    std::list<AVFrame *> frames;
    std::list<AVFrame *> spare;
};
