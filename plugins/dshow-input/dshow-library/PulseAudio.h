#pragma once
// Audio devices on PulseAudio: the sources as audio-input devices (captured in fragments of the
// suggested buffer size), and the renderer that plays a device's audio to the default sink.

#include "Filter.h"

#include <pulse/sample.h>

#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace DShow {

struct PulseSourceInfo {
    std::string name;        // the device path
    std::string description; // the friendly name
    pa_sample_spec spec{};
    std::string sysfsPath;   // of the sound card, when it is hardware
};

// The server's sources; empty without a server (none is started for it).
std::vector<PulseSourceInfo> ListPulseSources();

// A connection to the server on a threaded main loop.
class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    bool Connect(const char *clientName, int timeoutMs);
    pa_threaded_mainloop *Loop() const { return m_loop; }
    pa_context *Context() const { return m_context; }

private:
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

class PulseSourceFilter : public SourceFilter {
public:
    explicit PulseSourceFilter(PulseSourceInfo info);
    ~PulseSourceFilter() override;

    std::u16string Name() const override;
    std::u16string Path() const override;
    std::vector<OutputPin *> Pins() override;
    HRESULT Run() override;
    void Stop() override;

private:
    class Pin;
    static void OnRead(pa_stream *stream, size_t bytes, void *self);
    static void OnState(pa_stream *stream, void *self);

    PulseSourceInfo m_info;
    std::unique_ptr<Pin> m_pin;
    std::unique_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;
    uint64_t m_frames = 0;
    uint32_t m_frameBytes = 0;
    uint32_t m_rate = 0;
    bool m_running = false;
};

// Plays the samples it receives to the default sink in the format of the connected pin.
class PulseRenderer {
public:
    PulseRenderer() = default;
    ~PulseRenderer();
    PulseRenderer(const PulseRenderer &) = delete;
    PulseRenderer &operator=(const PulseRenderer &) = delete;

    // Takes a PCM or float wave type; false for anything else.
    bool SetFormat(const AM_MEDIA_TYPE &type);
    HRESULT Run();
    void Stop();
    void Receive(const MediaSample &sample);

private:
    std::unique_ptr<PulseConnection> m_connection;
    pa_stream *m_stream = nullptr;
    pa_sample_spec m_spec{};
    bool m_formatSet = false;
};

} // namespace DShow
