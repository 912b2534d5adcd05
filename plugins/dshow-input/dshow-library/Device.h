#pragma once
// DShow::Device: one capture device of a source. It is configured with a video device and an
// audio device (or the video device's own audio, or a renderer that plays it), connects them to
// the library's capture sinks, runs them and delivers every sample to the configured callbacks;
// device losses, returns and errors arrive through IDeviceCallback on its message thread.

#include "DeviceConfig.h"

#include <string>
#include <vector>

namespace DShow {

class HDevice;
class SourceFilter;

// What a configuration dialog shows and changes: a device's controls (ConfigVideo) or its
// inputs (ConfigCrossbar). Valid only during IDialogPresenter::Present.
class DSHOW_EXPORT DeviceDialog {
public:
    DeviceDialog(DialogType type, SourceFilter *filter) : m_type(type), m_filter(filter) {}
    DialogType Type() const { return m_type; }
    std::u16string Title() const;
    std::vector<DeviceControl> Controls() const;
    bool SetControl(uint32_t id, int64_t value);
    std::vector<DeviceInput> Inputs() const;
    int CurrentInput() const;
    bool SelectInput(uint32_t index);

private:
    DialogType m_type;
    SourceFilter *m_filter;
};

// Installed by the library's user: shows the dialog modally (owner may be null) and returns when
// it is closed. Called on the thread that called OpenDialog, which waits meanwhile.
class IDialogPresenter {
public:
    virtual ~IDialogPresenter() = default;
    virtual void Present(void *owner, DeviceDialog &dialog) = 0;
};

// Process-wide; null removes it (dialogs then show nothing).
DSHOW_EXPORT void SetDialogPresenter(IDialogPresenter *presenter);

class DSHOW_EXPORT Device {
public:
    explicit Device(InitGraph initialize = InitGraph::False, IDeviceCallback *callback = nullptr);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    // A new context with its graph; all configuration is lost. The first call of an activation.
    bool ResetGraph();
    bool Valid() const;
    // On success the record carries the resolved size, interval and formats.
    bool SetVideoConfig(VideoConfig *config);
    // In capture mode the record carries the resolved rate, channels and format; renderer modes
    // leave it alone.
    bool SetAudioConfig(AudioConfig *config);
    bool ConnectFilters();
    // InUse: the device is held by another program.
    Result Start();
    void Stop();
    // A new context without a graph; Valid() is false until the next ResetGraph().
    void ShutdownGraph();

    bool GetVideoConfig(VideoConfig &config) const;
    bool GetAudioConfig(AudioConfig &config) const;
    bool GetVideoDeviceId(DeviceId &id) const;
    bool GetAudioDeviceId(DeviceId &id) const;

    // Blocks until the presenter's dialog closes.
    void OpenDialog(void *hwnd, DialogType type) const;

    static bool EnumVideoDevices(std::vector<VideoDevice> &devices);
    static bool EnumAudioDevices(std::vector<AudioDevice> &devices);

private:
    HDevice *context;
    IDeviceCallback *callback;
};

} // namespace DShow
