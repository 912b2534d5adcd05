#pragma once
// The output handler of the profile's output mode: owns the libobs outputs the main window drives.

#include <obs.hpp>

class BasicOutputHandler {
public:
    virtual ~BasicOutputHandler() = default;

    // least form until outputs lands: the activity flags and the queries and stops the main
    // window's timers call
    bool streamingActive = false;
    bool recordingActive = false;
    bool delayActive = false;
    bool replayBufferActive = false;
    bool virtualCamActive = false;
    virtual void StopStreaming(bool force) { (void)force; }
    virtual void StopRecording(bool force) { (void)force; }
    virtual void StopReplayBuffer(bool force) { (void)force; }
    virtual bool StreamingActive() const { return false; }
    virtual bool RecordingActive() const { return false; }
    virtual bool ReplayBufferActive() const { return false; }
};
