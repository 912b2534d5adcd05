#include "TVCFrameQueue.h"

#include "RenderLog.h"

extern "C" {
#include <libavutil/frame.h>
}

TVCFrameQueue::~TVCFrameQueue()
{
    Clear();
}

bool TVCFrameQueue::Push(const AVFrame *frame)
{
    if (!frame)
        return false;
    std::lock_guard<std::mutex> guard(lock);
    AVFrame *copy = nullptr;
    if (!spare.empty()) {
        copy = spare.front();
        spare.pop_front();
        if (copy->width != frame->width || copy->height != frame->height || copy->format != frame->format)
            av_frame_free(&copy);
    }
    if (!copy) {
        copy = av_frame_alloc();
        if (!copy)
            return false;
        copy->format = frame->format;
        copy->width = frame->width;
        copy->height = frame->height;
        int rc = av_frame_copy_props(copy, frame);
        if (rc < 0) {
            RENDER_LOG_WARN("Frame copy props error:%d", rc);
            av_frame_free(&copy);
            return false;
        }
        rc = av_frame_get_buffer(copy, 32);
        if (rc < 0) {
            RENDER_LOG_WARN("Frame get buffer error:%d", rc);
            av_frame_free(&copy);
            return false;
        }
    }
    copy->pts = frame->pts;
    if (av_frame_copy(copy, frame) < 0) {
        RENDER_LOG_WARN("av_frame_copy data error");
        av_frame_free(&copy);
        return false;
    }
    frames.push_back(copy);
    return true;
}

AVFrame *TVCFrameQueue::Front()
{
    std::lock_guard<std::mutex> guard(lock);
    return frames.empty() ? nullptr : frames.front();
}

void TVCFrameQueue::PopFront()
{
    std::lock_guard<std::mutex> guard(lock);
    if (frames.empty())
        return;
    spare.push_back(frames.front());
    frames.pop_front();
}

void TVCFrameQueue::ClearFrames()
{
    std::lock_guard<std::mutex> guard(lock);
    for (AVFrame *frame : frames)
        av_frame_free(&frame);
    frames.clear();
}

void TVCFrameQueue::Clear()
{
    ClearFrames();
    std::lock_guard<std::mutex> guard(lock);
    for (AVFrame *frame : spare)
        av_frame_free(&frame);
    spare.clear();
}

std::size_t TVCFrameQueue::Size()
{
    std::lock_guard<std::mutex> guard(lock);
    return frames.size();
}

std::size_t TVCFrameQueue::SpareCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return spare.size();
}
