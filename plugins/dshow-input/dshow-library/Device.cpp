/*
 * Gives callers a stable Device object in front of an HDevice context that can be thrown away and
 * rebuilt. Configuration, connection, start and stop are forwarded to the current context, which
 * is replaced as a whole when the graph is reset or shut down. The static listing functions need
 * no context: they walk the registered devices and turn each usable one into a record. The dialog
 * presenter is shared by the whole process, apart from any device.
 */
#include "Device.h"

#include "ClosestMediaType.h"
#include "DShowLog.h"
#include "DeviceRegistry.h"
#include "EncodedDevices.h"
#include "HDevice.h"
#include "Text.h"

#include <atomic>

namespace DShow {

namespace {
// Not owned: nothing here deletes the presenter, so whoever installs it must keep it alive while
// it can still be used.
std::atomic<IDialogPresenter *> g_presenter{nullptr};
} // namespace

IDialogPresenter *CurrentDialogPresenter()
{
    return g_presenter.load();
}

void SetDialogPresenter(IDialogPresenter *presenter)
{
    g_presenter.store(presenter);
}

// As in the other dialog methods, a null filter is allowed and gives an empty answer: no title, no
// controls or inputs, input -1, and false for changes.
std::u16string DeviceDialog::Title() const
{
    return m_filter ? m_filter->Name() : std::u16string();
}

std::vector<DeviceControl> DeviceDialog::Controls() const
{
    return m_filter ? m_filter->Controls() : std::vector<DeviceControl>();
}

bool DeviceDialog::SetControl(uint32_t id, int64_t value)
{
    return m_filter && m_filter->SetControl(id, value);
}

std::vector<DeviceInput> DeviceDialog::Inputs() const
{
    return m_filter ? m_filter->Inputs() : std::vector<DeviceInput>();
}

int DeviceDialog::CurrentInput() const
{
    return m_filter ? m_filter->CurrentInput() : -1;
}

bool DeviceDialog::SelectInput(uint32_t index)
{
    return m_filter && m_filter->SelectInput(index);
}

// The context is created even when no graph is wanted, because the other methods use it without a
// null check.
Device::Device(InitGraph initialize, IDeviceCallback *callback_)
    : context(new HDevice(callback_)), callback(callback_)
{
    if (initialize == InitGraph::True)
        context->CreateGraph();
}

Device::~Device()
{
    delete context;
}

// The old context is destroyed before the new one exists, so pointers into it are dead afterwards.
// The callback is kept in Device as well so that it can be handed to each new context.
bool Device::ResetGraph()
{
    delete context;
    context = new HDevice(callback);
    return context->CreateGraph();
}

bool Device::Valid() const
{
    return context->initialized;
}

bool Device::SetVideoConfig(VideoConfig *config)
{
    return context->SetVideoConfig(config);
}

bool Device::SetAudioConfig(AudioConfig *config)
{
    return context->SetAudioConfig(config);
}

bool Device::ConnectFilters()
{
    return context->ConnectFilters();
}

Result Device::Start()
{
    return context->Start();
}

void Device::Stop()
{
    context->Stop();
}

// Leaves an empty context instead of null, so that later calls and the destructor still have an
// object to work on.
void Device::ShutdownGraph()
{
    delete context;
    context = new HDevice(callback);
}

// Success depends on the video capture sink being present, not on a configuration having been
// stored; on false the caller's record is unchanged.
bool Device::GetVideoConfig(VideoConfig &config) const
{
    if (!context->videoCapture)
        return false;
    config = context->videoConfig;
    return true;
}

bool Device::GetAudioConfig(AudioConfig &config) const
{
    if (!context->audioCapture)
        return false;
    config = context->audioConfig;
    return true;
}

bool Device::GetVideoDeviceId(DeviceId &id) const
{
    if (!context->videoCapture)
        return false;
    // Taken from the stored configuration; the device itself is not asked.
    id.name = context->videoConfig.name;
    id.path = context->videoConfig.path;
    return true;
}

bool Device::GetAudioDeviceId(DeviceId &id) const
{
    if (!context->audioCapture)
        return false;
    id.name = context->audioConfig.name;
    id.path = context->audioConfig.path;
    return true;
}

void Device::OpenDialog(void *hwnd, DialogType type) const
{
    context->OpenDialog(hwnd, type);
}

bool Device::EnumVideoDevices(std::vector<VideoDevice> &devices)
{
    // Earlier contents are dropped even if the listing then fails. The callback below answers true
    // on every path, so one unusable device does not end the walk.
    devices.clear();
    return EnumDevices(DeviceCategory::VideoInput, [&devices](const std::shared_ptr<SourceFilter> &filter,
                                                              const std::u16string &name, const std::u16string &path) {
        VideoDevice device;
        device.name = name;
        device.path = path;
        const EncodedDevice *row = EncodedRowForListing(name);
        // A row found by name wins even if the filter has a video pin. Only without both do the
        // pin names decide, and a device that has neither of those pins is left out.
        if (!row && !filter->FindPin(MEDIATYPE_Video)) {
            if (filter->FindPinByName("656"))
                row = &PIN_656;
            else if (filter->FindPinByName("TS Out"))
                row = &TS_OUT_PIN;
            else
                return true;
        }
        // A table row describes a single fixed mode, so minimum and maximum are equal and the
        // steps are 1. Audio is reported as available without looking for a pin.
        if (row) {
            VideoCaps caps;
            caps.minCX = caps.maxCX = row->width;
            caps.minCY = caps.maxCY = row->height;
            caps.granularityCX = caps.granularityCY = 1;
            caps.minInterval = caps.maxInterval = row->frameInterval;
            caps.format = row->videoFormat;
            device.caps.push_back(caps);
            device.audioAvailable = true;
            devices.push_back(std::move(device));
            return true;
        }
        // The video pin exists here, since a device without one has either got a row or been
        // skipped. A device whose capabilities cannot be read is left out, but one with an empty
        // list stays.
        if (!EnumVideoCaps(filter->FindPin(MEDIATYPE_Video), device.caps))
            return true;
        // The device's own audio pin takes precedence; only without one is a separate audio device
        // looked up by the video device's path, and the record marks that case.
        if (filter->FindPin(MEDIATYPE_Audio)) {
            device.audioAvailable = true;
        } else {
            std::shared_ptr<SourceFilter> audio;
            if (GetDeviceAudioFilter(path, audio)) {
                device.audioAvailable = true;
                device.audioFromSeparateDevice = true;
            }
        }
        devices.push_back(std::move(device));
        return true;
    });
}

bool Device::EnumAudioDevices(std::vector<AudioDevice> &devices)
{
    devices.clear();
    return EnumDevices(DeviceCategory::AudioInput, [&devices](const std::shared_ptr<SourceFilter> &filter,
                                                              const std::u16string &name, const std::u16string &path) {
        OutputPin *pin = filter->FindPin(MEDIATYPE_Audio);
        AudioDevice device;
        device.name = name;
        device.path = path;
        // The null test must come first. A device needs an audio pin that can be enumerated,
        // though its list of formats may be empty.
        if (pin && EnumAudioCaps(pin, device.caps))
            devices.push_back(std::move(device));
        return true;
    });
}

} // namespace DShow
