/*
 * Puts a plain C interface over VCamFilter, so that a host needs only an opaque, reference-counted
 * handle. Each handle owns one filter and at most one CallbackSink; the filter's pin hands samples
 * to that sink, which flattens them and calls the host's function. Calls that list, choose or
 * connect, as well as run and stop, hold the filter's recursive pin lock. A type has to be chosen
 * before a sink is connected. Two process-wide counters, one of locks and one of handles, decide
 * whether the library may be unloaded.
 */
#include "talvo-vcam.h"

#include "VCamFilter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

using DShow::E_POINTER;
using DShow::HRESULT;
using DShow::FAILED;
using DShow::S_OK;
using DShow::SUCCEEDED;

namespace {

std::atomic<long> g_lockCount{0};
// Counts handles, not references: a camera with three references still counts once.
std::atomic<long> g_liveObjects{0};

// Gives false and leaves type untouched when the format is unknown or the format block is too
// short to hold the video header read below.
bool toType(const DShow::AM_MEDIA_TYPE &media, tvc_vcam_type &type)
{
    DShow::VideoFormat format = DShow::VideoFormat::Any;
    if (!DShow::GetMediaTypeVFormat(media, format) || media.cbFormat < sizeof(DShow::VIDEOINFOHEADER))
        return false;
    const auto *vih = reinterpret_cast<const DShow::VIDEOINFOHEADER *>(media.pbFormat);
    type.format = int32_t(format);
    type.width = vih->bmiHeader.biWidth;
    type.height = vih->bmiHeader.biHeight;
    type.interval = vih->AvgTimePerFrame;
    return true;
}

// The host's sink as the pin sees it.
class CallbackSink : public DShow::IOutputSink {
public:
    CallbackSink(tvc_vcam_sink_cb sink, void *param) : m_sink(sink), m_param(param) {}
    HRESULT ReceiveConnection(const DShow::AM_MEDIA_TYPE &) override { return S_OK; }
    HRESULT Receive(DShow::OutputSample &sample) override
    {
        tvc_vcam_type type{};
        // Sample and type live on this stack frame, so the pointers the host receives are good
        // only until its callback returns.
        tvc_vcam_sample out{sample.Data(), sample.ActualDataLength(), sample.start, sample.stop, nullptr};
        if (sample.mediaType && toType(sample.mediaType->get(), type))
            out.new_type = &type;
        m_sink(m_param, &out);
        return S_OK;
    }

private:
    tvc_vcam_sink_cb m_sink;
    void *m_param;
};

} // namespace

struct tvc_vcam {
    std::atomic<unsigned long> refs{1};
    std::unique_ptr<VCamFilter> filter;
    std::unique_ptr<CallbackSink> sink;
    tvc_vcam() { ++g_liveObjects; }
    ~tvc_vcam()
    {
        // Members would be destroyed in reverse order, the sink first, while the pin may still
        // hold its raw address; hence the filter goes first by hand. The count drops last, so the
        // library does not look unloadable during the teardown.
        filter.reset();
        sink.reset();
        --g_liveObjects;
    }
};

extern "C" {

const char *tvc_vcam_device_name(void)
{
    return "Talvo Cast";
}

tvc_vcam_t *tvc_vcam_create(void)
{
    auto *camera = new (std::nothrow) tvc_vcam;
    if (!camera)
        return nullptr;
    // No exception may cross the C boundary. Deleting the half-made camera also takes back its
    // count in g_liveObjects.
    try {
        camera->filter = std::make_unique<VCamFilter>();
    } catch (...) {
        delete camera;
        return nullptr;
    }
    return camera;
}

unsigned long tvc_vcam_add_ref(tvc_vcam_t *camera)
{
    return camera ? ++camera->refs : 0;
}

unsigned long tvc_vcam_release(tvc_vcam_t *camera)
{
    if (!camera)
        return 0;
    // The count is kept in a local because the camera may be gone by the time it is returned.
    const unsigned long left = --camera->refs;
    if (!left)
        delete camera;
    return left;
}

int tvc_vcam_type_count(tvc_vcam_t *camera)
{
    if (!camera)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    return int(camera->filter->Pin().EnumMediaTypes().size());
}

bool tvc_vcam_type_at(tvc_vcam_t *camera, int index, tvc_vcam_type *type)
{
    if (!camera || !type || index < 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    const std::vector<DShow::OwnedMediaType> types = camera->filter->Pin().EnumMediaTypes();
    return size_t(index) < types.size() && toType(types[size_t(index)].get(), *type);
}

bool tvc_vcam_current_type(tvc_vcam_t *camera, tvc_vcam_type *type)
{
    if (!camera || !type)
        return false;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    DShow::OwnedMediaType current;
    return SUCCEEDED(camera->filter->Pin().GetFormat(&current)) && toType(current.get(), *type);
}

bool tvc_vcam_set_type(tvc_vcam_t *camera, const tvc_vcam_type *type)
{
    if (!camera || !type)
        return false;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    DShow::OutputFilterPin &pin = camera->filter->Pin();
    DShow::IOutputSink *connected = nullptr;
    if (pin.ConnectedTo(&connected) == S_OK)
        return false;
    // The host's four numbers only select: the pin is given its own offered media type, with all
    // its other fields, and a type that matches no offer in every number is refused.
    for (const DShow::OwnedMediaType &offered : pin.EnumMediaTypes()) {
        tvc_vcam_type candidate{};
        if (toType(offered.get(), candidate) && candidate.format == type->format && candidate.width == type->width
            && candidate.height == type->height && candidate.interval == type->interval)
            return SUCCEEDED(pin.SetFormat(&offered.get()));
    }
    return false;
}

bool tvc_vcam_connect(tvc_vcam_t *camera, tvc_vcam_sink_cb sink, void *param)
{
    if (!camera || !sink)
        return false;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    if (camera->sink)
        return false;
    // The pin gets the object's address before ownership moves to the camera; moving the
    // unique_ptr leaves that address unchanged. A failed connect leaves the camera without a sink,
    // so it can be tried again.
    auto made = std::make_unique<CallbackSink>(sink, param);
    if (FAILED(camera->filter->Pin().Connect(made.get())))
        return false;
    camera->sink = std::move(made);
    return true;
}

void tvc_vcam_disconnect(tvc_vcam_t *camera)
{
    if (!camera)
        return;
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    // The pin has to let go of the sink's address before the sink is freed.
    camera->filter->Pin().Disconnect();
    camera->sink.reset();
}

void tvc_vcam_set_clock(tvc_vcam_t *camera, tvc_vcam_clock_cb clock, void *param)
{
    if (!camera)
        return;
    if (!clock) {
        camera->filter->SetClock(nullptr);
        return;
    }
    // Callback and param are captured by value, so whatever param points to must live until the
    // clock is replaced or cleared.
    camera->filter->SetClock([clock, param](int64_t &now) { return clock(param, &now); });
}

int tvc_vcam_pause(tvc_vcam_t *camera)
{
    return camera ? int(camera->filter->Pause()) : int(E_POINTER);
}

int tvc_vcam_run(tvc_vcam_t *camera)
{
    if (!camera)
        return int(E_POINTER);
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    return int(camera->filter->Run());
}

int tvc_vcam_stop(tvc_vcam_t *camera)
{
    if (!camera)
        return int(E_POINTER);
    std::lock_guard<std::recursive_mutex> lock(camera->filter->PinLock());
    return int(camera->filter->Stop());
}

void tvc_vcam_lock_server(bool lock)
{
    if (lock)
        ++g_lockCount;
    else
        --g_lockCount;
}

bool tvc_vcam_can_unload_now(void)
{
    // Tests for exactly zero, so lock and unlock calls have to be balanced.
    return g_lockCount.load() == 0 && g_liveObjects.load() == 0;
}

} // extern "C"
