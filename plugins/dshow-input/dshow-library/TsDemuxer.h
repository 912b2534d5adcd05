#pragma once
// The demultiplexer of a transport-stream capture device: reads the device's stream with
// libavformat's MPEG-TS reader and hands the packets of the mapped packet ids to its video and
// audio pins, whose media types the encoded setup defines.

#include "Filter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace DShow {

class TsDemuxer : public SourceFilter {
public:
    explicit TsDemuxer(std::shared_ptr<SourceFilter> device, OutputPin *transportPin);
    ~TsDemuxer() override;

    std::u16string Name() const override;
    std::u16string Path() const override;
    std::vector<OutputPin *> Pins() override;
    HRESULT Run() override;
    void Stop() override;

    // The output pins the setup creates, by name ("Demuxer Video Pin", "Demuxer Audio Pin").
    bool CreateOutputPin(const AM_MEDIA_TYPE &type, const std::string &name);
    // Packets of that id go to the pin.
    HRESULT MapPacketId(OutputPin *pin, uint32_t packetId);

    std::vector<DeviceControl> Controls() override { return m_device->Controls(); }
    bool SetControl(uint32_t id, int64_t value) override { return m_device->SetControl(id, value); }
    std::vector<DeviceInput> Inputs() override { return m_device->Inputs(); }
    int CurrentInput() override { return m_device->CurrentInput(); }
    bool SelectInput(uint32_t index) override { return m_device->SelectInput(index); }

private:
    class Pin;
    static int Read(void *opaque, uint8_t *buffer, int size);
    void Feed(const MediaSample &sample);
    void Demux();

    std::shared_ptr<SourceFilter> m_device;
    OutputPin *m_transportPin;
    std::vector<std::unique_ptr<Pin>> m_pins;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<uint8_t> m_bytes;
    bool m_ended = false;
    std::thread m_thread;
};

} // namespace DShow
