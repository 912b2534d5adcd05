#pragma once
// The camera capture library's interface: one camera or capture card (with its audio) opened
// for the camera effect session, which hands over the settings as JSON, switches capture on and
// off and hears the device's state through TVCDShowCallback; every frame goes to a frame sink.

#include "talvo-dshow-capture_global.h"

#include "DeviceConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TVCICamDataCallback;

// Implemented by the session; called from the capture's threads.
class TVCDShowCallback {
public:
    virtual ~TVCDShowCallback() = default;
    // kind 0 frames arrive, 1 no frames (value -1); 2 device opened or none selected (0);
    // 3 not opened (1 configuration failed, 2 not found, 3 in use); 4 frames stopped (0).
    virtual void OnStatus(int kind, int value) = 0;
    virtual void OnBufferingChanged(bool useBuffering, bool videoDecoupled) = 0;
    // UTF-8, never null.
    virtual void OnDeviceNames(const char *videoName, const char *audioName) = 0;
};

class TALVO_DSHOW_CAPTURE_API TVCDShowCapture {
public:
    TVCDShowCapture();
    TVCDShowCapture(const TVCDShowCapture &other);
    TVCDShowCapture &operator=(const TVCDShowCapture &other);
    virtual ~TVCDShowCapture();

    virtual void UpdateSettings(const std::string &settings) = 0;
    virtual void NotifyUserConfirm();
    virtual void SetActive(bool active) = 0;
    virtual bool IsActive() = 0;
    // 0 video properties, 1 audio properties, 2 and 3 the crossbars; parent is kept, not used.
    virtual void OpenDialog(int type, uintptr_t parent) = 0;
    virtual void GetVideoDevices(std::vector<DShow::VideoDevice> &devices) = 0;
    virtual void GetAudioDevices(std::vector<DShow::AudioDevice> &devices) = 0;
    virtual void OnDeviceChange() = 0;
    virtual void UpdateAudioConfig(const std::string &format) = 0;
    // 100 ns units; the custom mode's interval when the settings give none.
    virtual void SetDefaultFrameInterval(int64_t interval) = 0;
    virtual void SetSourceName(const std::string &name) = 0;
};

// Starts the capture's two threads; throws std::runtime_error when one cannot be made.
TALVO_DSHOW_CAPTURE_API std::shared_ptr<TVCDShowCapture> CreateDShowCapture(std::shared_ptr<TVCDShowCallback> callback,
                                                                            std::shared_ptr<TVCICamDataCallback> sink);

// Once per process before the first capture: the status file's path and the first device lists.
TALVO_DSHOW_CAPTURE_API void FirstInitDeviceList(const std::string &statusFilePath);
