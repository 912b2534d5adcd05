/*
 * Registers an OBS video output that passes each NV12 frame to a shared frame queue and a loopback
 * feeder, and answers client programs over a pipe. The pipe server lives from create to destroy,
 * so clients are noticed while the output is stopped; the queue and the loopback are opened by a
 * start and closed by a stop. A client's arrival or departure only raises signals, and starting or
 * stopping is left to whoever listens to them. OBS's calls and the pipe's events share one
 * VirtualCam, whose lock guards the queue, the frame size, the client list and the start state.
 * Signals are raised only after that lock is released.
 */
#include "virtualcam-output.h"

#include "loopback-feeder.h"

#include "shared-memory-queue.h"
#include "vcam-pipe-server.h"
#include "vcam-pipe.h"

#include <obs-module.h>
#include <util/platform.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

struct VirtualCam {
    obs_output_t *output = nullptr;
    vcam_pipe_server_t *server = nullptr;
    std::mutex lock;
    // Null while stopped; camRawVideo drops frames then.
    frame_queue_t *queue = nullptr;
    uint32_t cx = 0, cy = 0;
    // Holds a frame whose rows had padding; kept between frames so that its memory is reused.
    std::vector<uint8_t> packed;
    // The guids that have announced a start and no stop yet; being a set, it counts a repeated
    // start once.
    std::set<std::string> clients;
    // True from the moment a client made us ask for a start until the matching stop request or
    // camStop. It tells such a start from one the user made.
    bool autoStarted = false;
    // Why the last start failed, for the studio's window ("get_start_failure"); empty after a
    // start that worked.
    std::string startFailure;
    LoopbackFeeder loopback;
};

void pipeLog(void *, int level, const char *text)
{
    blog(level == 2 ? LOG_WARNING : LOG_INFO, "%s", text);
}

// The event's text goes both ways: it is filled in here for the whitelist path and the queue
// token, and carries the client's process name on a start.
void pipeEvent(void *data, int code, vcam_pipe_event *event)
{
    auto *cam = static_cast<VirtualCam *>(data);
    switch (code) {
    case VCAM_EVENT_ALLOW_ALL:
        break; // the whitelist file decides
    case VCAM_EVENT_WHITELIST_PATH: {
        const std::string file = vcam::userFile("vcam.json");
        // Copies at most one character less than the buffer holds, leaving its last byte as it
        // came.
        std::strncpy(event->text, file.c_str(), sizeof event->text - 1);
        break;
    }
    case VCAM_EVENT_QUEUE_TOKEN: {
        // Held over the copy as well, so that camStop cannot close the queue while its token is
        // being read.
        std::lock_guard<std::mutex> guard(cam->lock);
        if (const char *token = frame_queue_token(cam->queue))
            std::strncpy(event->text, token, sizeof event->text - 1);
        break;
    }
    case VCAM_EVENT_START: {
        bool startNow = false;
        {
            std::lock_guard<std::mutex> guard(cam->lock);
            cam->clients.insert(event->guid);
            // A second client that arrives before the requested start has taken effect finds
            // autoStarted set and raises no second request.
            if (!obs_output_active(cam->output) && !cam->autoStarted) {
                cam->autoStarted = true;
                startNow = true;
            }
        }
        // Signal handlers run within this call, and one that starts the output gets to camStart,
        // which takes the same lock; raising the signal with the lock held could block for good.
        calldata_t params = {};
        calldata_set_string(&params, "process", event->text);
        signal_handler_signal(obs_output_get_signal_handler(cam->output), "vcam_client_new", &params);
        calldata_free(&params);
        if (startNow) {
            calldata_t none = {};
            signal_handler_signal(obs_output_get_signal_handler(cam->output), "vcam_auto_start", &none);
        }
        break;
    }
    case VCAM_EVENT_STOP: {
        bool stopNow = false;
        {
            std::lock_guard<std::mutex> guard(cam->lock);
            cam->clients.erase(event->guid);
            // Only a camera started for clients is stopped with them. If A and B are connected, A
            // leaving changes nothing and B leaving raises the stop; a camera the user started
            // runs on.
            if (cam->clients.empty() && cam->autoStarted) {
                cam->autoStarted = false;
                stopNow = true;
            }
        }
        if (stopNow) {
            calldata_t none = {};
            signal_handler_signal(obs_output_get_signal_handler(cam->output), "vcam_auto_stop", &none);
        }
        break;
    }
    default:
        break;
    }
}

const char *camName(void *)
{
    return obs_module_text("VirtualCamera");
}

// The reason of the last failed start: "queue_other_user", "queue_busy", "no_video", "failed",
// or empty.
void getStartFailure(void *data, calldata_t *params)
{
    auto *cam = static_cast<VirtualCam *>(data);
    std::lock_guard<std::mutex> guard(cam->lock);
    calldata_set_string(params, "reason", cam->startFailure.c_str());
}

void *camCreate(obs_data_t *, obs_output_t *output)
{
    auto *cam = new VirtualCam;
    cam->output = output;
    // The signals and the procedure are declared before the pipe server is created, as a client's
    // event may raise them from then on.
    signal_handler_t *handler = obs_output_get_signal_handler(output);
    signal_handler_add(handler, "void vcam_auto_start()");
    signal_handler_add(handler, "void vcam_auto_stop()");
    signal_handler_add(handler, "void vcam_client_new(string process)");
    proc_handler_add(obs_output_get_proc_handler(output), "void get_start_failure(out string reason)",
                     getStartFailure, cam);
    vcam_pipe_server_params params{nullptr, cam, pipeLog, pipeEvent};
    cam->server = vcam_pipe_server_create(&params);
    return cam;
}

void camDestroy(void *data)
{
    auto *cam = static_cast<VirtualCam *>(data);
    // The server goes first, because its callbacks work on cam and its queue.
    vcam_pipe_server_destroy(&cam->server);
    frame_queue_close(cam->queue);
    delete cam;
}

// Cameras opened while the studio is off take this size.
void writeSizeFile(uint32_t cx, uint32_t cy, uint64_t interval)
{
    const std::string file = vcam::userFile("talvo-virtualcam.txt");
    const size_t slash = file.rfind('/');
    if (file.empty() || slash == std::string::npos)
        return;
    os_mkdirs(file.substr(0, slash).c_str());
    if (std::FILE *out = std::fopen(file.c_str(), "wb")) {
        // For 1920 by 1080 at 30 frames a second this writes "1920x1080x333333". A file that
        // cannot be opened is passed over and the start goes on.
        std::fprintf(out, "%ux%ux%llu", cx, cy, static_cast<unsigned long long>(interval));
        std::fclose(out);
    }
}

// A failed start says why, in the output's last error and to the studio.
bool failStart(VirtualCam *cam, const char *reason, const char *textKey)
{
    {
        std::lock_guard<std::mutex> guard(cam->lock);
        cam->startFailure = reason;
    }
    // The last error is a translated text for people, while startFailure keeps the fixed word that
    // the studio asks for.
    obs_output_set_last_error(cam->output, obs_module_text(textKey));
    return false;
}

// Goes from checks to the queue, the conversion, the shared state and last the data capture, so
// that everything camRawVideo needs is in place before the first frame. Each failure leaves
// through failStart, which records the reason and returns false.
bool camStart(void *data)
{
    auto *cam = static_cast<VirtualCam *>(data);
    {
        std::lock_guard<std::mutex> guard(cam->lock);
        cam->startFailure.clear();
    }
    video_t *video = obs_output_video(cam->output);
    const video_output_info *info = video ? video_output_get_info(video) : nullptr;
    // NV12 keeps one colour pair for every 2 by 2 pixels, so odd sizes are refused; a frame rate
    // of 0 would divide by zero below.
    if (!info || !info->fps_num || info->width % 2 || info->height % 2) {
        blog(LOG_WARNING, "[vcam] No video to send.");
        return failStart(cam, "no_video", "VirtualCamera.Error.NoVideo");
    }
    // Frame duration in units of 100 nanoseconds, rounded down: 30000/1001 frames a second give
    // 333666.
    const uint64_t interval = 10000000ull * info->fps_den / info->fps_num;
    // Cameras learn a token only over the pipe: without it they know only the well-known name,
    // which anyone on the machine could have taken first.
    const bool tokened = vcam_pipe_server_listening(cam->server);
    frame_queue_error error = FRAME_QUEUE_ERROR_NONE;
    frame_queue_t *queue = frame_queue_create_ex(info->width, info->height, interval, tokened, &error);
    if (!queue) {
        if (error == FRAME_QUEUE_ERROR_OTHER_USER) {
            blog(LOG_WARNING, "[vcam] The frame queue '%s' is held by another user of this machine.",
                 frame_queue_name());
            return failStart(cam, "queue_other_user", "VirtualCamera.Error.QueueOtherUser");
        }
        if (error == FRAME_QUEUE_ERROR_BUSY) {
            blog(LOG_WARNING, "[vcam] The frame queue '%s' cannot be made (another writer holds it).",
                 frame_queue_name());
            return failStart(cam, "queue_busy", "VirtualCamera.Error.QueueBusy");
        }
        blog(LOG_WARNING, "[vcam] The frame queue cannot be made.");
        return failStart(cam, "failed", "VirtualCamera.Error.Failed");
    }
    // OBS converts the program's picture to this format before it calls camRawVideo, which counts
    // on the two planes of NV12. It has to be set before the capture begins.
    video_scale_info conversion = {};
    conversion.format = VIDEO_FORMAT_NV12;
    conversion.width = info->width;
    conversion.height = info->height;
    conversion.range = VIDEO_RANGE_PARTIAL;
    conversion.colorspace = VIDEO_CS_601;
    obs_output_set_video_conversion(cam->output, &conversion);
    {
        std::lock_guard<std::mutex> guard(cam->lock);
        cam->queue = queue;
        cam->cx = info->width;
        cam->cy = info->height;
        cam->loopback.open(info->width, info->height, interval);
    }
    writeSizeFile(info->width, info->height, interval);
    if (!obs_output_can_begin_data_capture(cam->output, 0) || !obs_output_begin_data_capture(cam->output, 0)) {
        {
            // Undoes what was set up above: with the capture refused, no camStop can be relied on
            // to close the queue and the loopback.
            std::lock_guard<std::mutex> guard(cam->lock);
            frame_queue_close(cam->queue);
            cam->queue = nullptr;
            cam->loopback.close();
        }
        return failStart(cam, "failed", "VirtualCamera.Error.Failed");
    }
    blog(LOG_INFO, "[vcam] Virtual camera started: %ux%u, interval %llu, %s name.", info->width, info->height,
         static_cast<unsigned long long>(interval), tokened ? "tokened" : "well-known");
    return true;
}

void camStop(void *data, uint64_t)
{
    auto *cam = static_cast<VirtualCam *>(data);
    // Ends the capture before the queue is closed. A frame still being written holds the lock, so
    // the close waits for it, and a later one finds the queue null.
    obs_output_end_data_capture(cam->output);
    std::lock_guard<std::mutex> guard(cam->lock);
    frame_queue_close(cam->queue);
    cam->queue = nullptr;
    cam->loopback.close();
    // Clients may still be connected; clearing this keeps their leaving from raising a stop, and
    // lets the next arrival ask for a start again.
    cam->autoStarted = false;
    blog(LOG_INFO, "[vcam] Virtual camera stopped.");
}

void camRawVideo(void *data, video_data *frame)
{
    auto *cam = static_cast<VirtualCam *>(data);
    std::lock_guard<std::mutex> guard(cam->lock);
    if (!cam->queue || !frame->data[0] || !frame->data[1])
        return;
    const uint32_t cx = cam->cx, cy = cam->cy;
    // Rows without padding go out straight from OBS's buffer, which saves a copy.
    if (frame->linesize[0] == cx && frame->linesize[1] == cx) {
        frame_queue_write(cam->queue, frame->data[0], frame->data[1], frame->timestamp);
        cam->loopback.write(frame->data[0], frame->data[1]);
        return;
    }
    // The queue carries rows of cx bytes.
    cam->packed.resize(size_t(cx) * cy * 3 / 2);
    // Takes cx bytes of each row and skips the padding: with cx 1366 and a line size of 1376, ten
    // bytes a row are left out.
    for (uint32_t y = 0; y < cy; ++y)
        std::memcpy(cam->packed.data() + size_t(y) * cx, frame->data[0] + size_t(y) * frame->linesize[0], cx);
    // The colour plane follows the brightness directly: at 1280 by 720 it starts at byte 921600
    // and takes another 460800. It has half the rows, each also cx bytes long, as every colour
    // pair covers two pixels.
    uint8_t *chroma = cam->packed.data() + size_t(cx) * cy;
    for (uint32_t y = 0; y < cy / 2; ++y)
        std::memcpy(chroma + size_t(y) * cx, frame->data[1] + size_t(y) * frame->linesize[1], cx);
    frame_queue_write(cam->queue, cam->packed.data(), chroma, frame->timestamp);
    cam->loopback.write(cam->packed.data(), chroma);
}

} // namespace

void register_virtualcam_output()
{
    static obs_output_info info = {};
    info.id = "virtualcam_output";
    // Video without the encoded flag makes OBS deliver raw frames to raw_video; no audio is asked
    // for.
    info.flags = OBS_OUTPUT_VIDEO;
    info.get_name = camName;
    info.create = camCreate;
    info.destroy = camDestroy;
    info.start = camStart;
    info.stop = camStop;
    info.raw_video = camRawVideo;
    obs_register_output(&info);
}
