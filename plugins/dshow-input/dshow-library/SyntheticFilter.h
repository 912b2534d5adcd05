#pragma once
// A synthetic camera as a source filter: a video capture pin (raw, MJPEG or H.264), a "TS Out"
// pin for a transport-stream camera, an audio capture pin for its tone, two picture controls,
// and a generator thread paced by the clock that plays the scripted faults.

#include "Filter.h"
#include "SyntheticCameras.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace DShow {

class SyntheticFilter : public SourceFilter {
public:
    explicit SyntheticFilter(SyntheticCamera camera);
    ~SyntheticFilter() override;

    std::u16string Name() const override { return m_camera.name; }
    std::u16string Path() const override { return m_camera.path; }
    std::vector<OutputPin *> Pins() override;
    HRESULT Run() override;
    void Stop() override;

    std::vector<DeviceControl> Controls() override;
    bool SetControl(uint32_t id, int64_t value) override;
    std::vector<DeviceInput> Inputs() override;
    int CurrentInput() override { return m_camera.inputs.empty() ? -1 : m_input; }
    bool SelectInput(uint32_t index) override;

    const SyntheticCamera &Camera() const { return m_camera; }

private:
    class VideoPin;
    class AudioPin;
    friend class VideoPin;
    friend class AudioPin;

    void Generate();

    SyntheticCamera m_camera;
    std::unique_ptr<VideoPin> m_video;
    std::unique_ptr<VideoPin> m_transport;
    std::unique_ptr<AudioPin> m_audio;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
    int64_t m_brightness = 0;
    int64_t m_contrast = 50;
    int m_input = 0;
};

} // namespace DShow
