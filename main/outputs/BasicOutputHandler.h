#pragma once
// The output handler of the profile's output mode: owns the libobs outputs the main window drives
// and hands every libobs output signal over to the main window's slots by name, queued.

#include <obs.hpp>
#include <QString>
#include <util/config-file.h>

#include <atomic>
#include <memory>
#include <string>

#include <functional>

class TVCMainWindow;

// Program-wide output flags: written by the signal callbacks (and by the main window's pause and
// unpause), read by the frontend API and the main window.
extern std::atomic<bool> streaming_active;
extern std::atomic<bool> recording_active;
extern std::atomic<bool> recording_paused;
extern std::atomic<bool> replaybuf_active;

class BasicOutputHandler;

// After a stream event (streamEvent true) or a recording event: when the other output is idle,
// the watermark is marked for refresh. A null handler only logs.
void RefreshWatermarkIfIdle(BasicOutputHandler *handler, bool streamEvent);

// A stream's key-frame interval when the user has set none: platforms ask for 2 s, and a viewer
// who joins waits that long for a picture (x264's own default is 250 frames). Recordings keep
// their encoder's own.
constexpr int kStreamKeyframeSeconds = 2;
// Makes kStreamKeyframeSeconds the default of "keyint_sec" in encoder settings that have it as a
// setting without a value of its own ("0", auto), and with asValue also its value where the user
// set none, for settings handed to an encoder.
void ApplyStreamKeyframeDefault(obs_data_t *settings, bool asValue);

class BasicOutputHandler {
public:
    explicit BasicOutputHandler(TVCMainWindow *main);
    virtual ~BasicOutputHandler();
    BasicOutputHandler(const BasicOutputHandler &) = delete;
    BasicOutputHandler &operator=(const BasicOutputHandler &) = delete;

    // In slot order.
    virtual bool StartStreaming(obs_service_t *service) = 0;
    virtual bool StartRecording() = 0;
    virtual bool StartReplayBuffer() { return false; }
    // Both modes stop alike, logged with the mode's name (outputMode): the stream's normal stop
    // goes through the outro, the recording and the replay buffer stop their output.
    virtual void StopStreaming(bool force = false);
    virtual void StopRecording(bool force = false);
    virtual void StopReplayBuffer(bool force = false);
    virtual bool StreamingActive() const;
    // libobs 29 has no connecting query: from a stream's start call to its "start" or "stop".
    bool StreamingConnecting() const { return streamOutput && streamConnecting; }
    virtual bool RecordingActive() const;
    virtual bool RecordingStopping() const;
    virtual bool ReplayBufferActive() const { return false; }
    // libobs 29 has no stopping query: from the replay buffer's "stopping" signal to its end.
    virtual bool ReplayBufferStopping() const;
    virtual bool StartVirtualCam();
    virtual void StopVirtualCam();
    virtual bool VirtualCamActive() const;
    virtual const char *VirtualCamLastError() const;
    // Why the camera's last start failed, as the camera output tells it ("get_start_failure":
    // "queue_other_user", "queue_busy", ...); empty when it does not say.
    virtual QString VirtualCamStartFailure() const;
    virtual void Update() = 0;
    virtual void SetupOutputs() = 0;
    // Fill name with the display name of the encoder type under test; false when it cannot encode.
    virtual bool CheckStreamEncoder(std::string &name) = 0;
    virtual bool CheckRecordEncoder(std::string &name) = 0;
    virtual bool RecordingUsesStreamEncoder() const = 0;

    // Any of the five activity flags.
    bool Active() const
    {
        return streamingActive || recordingActive || delayActive || replayBufferActive || virtualCamActive;
    }

    // The mode's name in the logs: "SimpleOutput" or "AdvancedOutput", set by the mode's handler.
    const char *outputMode = "BasicOutputHandler";
    OBSOutput fileOutput;
    OBSOutput streamOutput;
    OBSOutput replayBuffer;
    OBSOutput virtualCam;
    // Written on libobs's threads by the signal callbacks, read on the main thread.
    std::atomic<bool> streamingActive{false};
    std::atomic<bool> streamConnecting{false};
    std::atomic<bool> recordingActive{false};
    std::atomic<bool> delayActive{false};
    std::atomic<bool> replayBufferActive{false};
    std::atomic<bool> virtualCamActive{false};
    // A program opened the camera before the channels were loaded: the channel area's readiness
    // starts the camera then.
    std::atomic<bool> virtualCamAutoStartPending{false};
    // libobs 29 has no stopping query: from the recording's "stopping" signal to its end.
    std::atomic<bool> recordingStopping{false};
    std::atomic<bool> replayBufferStoppingFlag{false};
    TVCMainWindow *main = nullptr;
    std::string outputType;
    std::string lastError;

    bool streamEncoderChecked = false;
    bool streamEncoderAvailable = false;
    bool recordEncoderChecked = false;
    bool recordEncoderAvailable = false;

    // Runs fn on the main window's thread, queued, and only while this handler still exists:
    // the continuations and alerts that libobs callbacks and start calls hand over.
    void PostIfAlive(std::function<void(BasicOutputHandler *)> fn);

protected:
    // libobs raises "stop" a moment before it has ended the output, and refuses a start until
    // then: a start right after a stop waits for that end, and for a connect still running
    // (at most two seconds, or timeoutMs).
    static void WaitForEnd(obs_output_t *output, int timeoutMs = 2000);
    // The first step of every handler's destruction, before its encoders go: an output still
    // running is stopped and waited for, its signals are disconnected, then the outputs are
    // released while the encoders they hold are still there. Once; later calls find nothing.
    void ReleaseOutputs();
    // Connects "start", "stop" and "stopping" of fileOutput.
    void ConnectRecordingSignals();
    // Connects "starting", "stopping", "start" and "stop" of streamOutput.
    void ConnectStreamSignals();
    void DisconnectStreamSignals();
    // Connects "start", "stop", "stopping" and "replay_buffer_saved" of replayBuffer.
    void ConnectReplayBufferSignals();

    // The stream start of both modes, logged with the mode's name: prepareEncoders (may be
    // empty), the outputs set up when idle, the output of the service's type (made anew as
    // outputName when the type changed; an encoded output must pass audioCodecUsable),
    // attachEncoders, the service, the profile's [Output] settings, delay 0, reconnect, immersive
    // audio, the start and the report of a failed one.
    bool StartStreamOutput(obs_service_t *service, const char *outputName,
                           const std::function<void()> &prepareEncoders,
                           const std::function<bool()> &audioCodecUsable,
                           const std::function<void()> &attachEncoders);

    // ---- the encoder wiring of both modes, with the mode's own encoders
    // replayBuffer, of type "replay_buffer", named by the translation of "ReplayBuffer", with the
    // profile's [Hotkeys] ReplayBuffer, and its signals connected; false, with failure logged,
    // when libobs cannot make it.
    bool CreateReplayBuffer(const char *failure);
    // fileOutput of that type and name; false, with failure logged, when libobs cannot make it.
    bool CreateFileOutput(const char *type, const char *name, const char *failure);
    // Gives video libobs's video, and audio and the immersive encoders (the second only with
    // twoTracks) libobs's audio; empty handles are passed over.
    static void SetEncodersMedia(obs_encoder_t *video, obs_encoder_t *audio, const OBSEncoder (&immersive)[2],
                                 bool twoTracks);
    // Gives the output, when there is one, libobs's video and audio.
    static void SetOutputMedia(obs_output_t *output);
    // The same for streamOutput, fileOutput and replayBuffer.
    void SetOutputsMedia();
    static void ClearAudioEncoders(obs_output_t *output);
    // With immersive audio on, the first tracks (1 or 2) immersive encoders at indexes 0 and 1;
    // otherwise audio at 0.
    static void AttachAudioEncoders(obs_output_t *output, obs_encoder_t *audio, const OBSEncoder (&immersive)[2],
                                    size_t tracks);
    // streamOutput's audio encoders anew, as AttachAudioEncoders gives them.
    void AttachStreamAudio(obs_encoder_t *audio, const OBSEncoder (&immersive)[2], bool twoTracks);
    // streamOutput's video encoder, and its audio as AttachStreamAudio gives it.
    void AttachStreamEncoders(obs_encoder_t *video, obs_encoder_t *audio, const OBSEncoder (&immersive)[2],
                              bool twoTracks);
    // Encoders take NV12 or I420: asks for NV12 when the program's video has another format.
    static void PreferEncoderFormat(obs_encoder_t *encoder);
    // Whether a new encoded stream output takes the stream's audio: AAC and immersive audio as
    // they are; another codec through an "alt_audio_enc" encoder of it on mix, with settings and
    // libobs's audio, which replaces encoder (type gets its type id). False when the output names
    // no codec or no encoder serves it; encoder then stays.
    bool StreamAudioCodecUsable(OBSEncoder &encoder, size_t mix, obs_data_t *settings, std::string *type);
    // False without the output; otherwise waits for the end of its last run, unless it is
    // running: libobs refuses a start until then.
    static bool ReadyForStart(obs_output_t *output, bool running);
    // Starts fileOutput; a start that fails is reported (RecordingStartFailed) with the output's
    // last error, or the generic text when it has none.
    bool StartFileOutput();
    // Where and how long the replay buffer keeps what it saves.
    struct ReplayBufferFiles {
        const char *folder = "";
        // [Output] FilenameFormatting and the replay buffer's prefix and suffix.
        const char *naming = "";
        const char *prefix = "";
        const char *suffix = "";
        const char *extension = "";
        bool noSpace = false;
        int64_t maxTimeSec = 0;
        int64_t maxSizeMb = 0;
        // Null keeps the muxer settings the buffer has.
        const char *muxer = nullptr;
    };
    void UpdateReplayBuffer(const ReplayBufferFiles &files);

    // The stop steps the Stop calls run, logged with the mode's name ("SimpleOutput" …).
    void StopStream(const char *mode, bool force);
    static void StopOutput(const char *mode, const char *operation, obs_output_t *output, bool force);

    // The alert (posted, for a handler still alive) and the log of a recording that did not
    // start; false.
    bool RecordingStartFailed(const char *mode, const QString &text);
    // Whether the recording's file can be written; otherwise the failed start's alert naming the
    // path. libobs 29's muxer spoils its own settings when it cannot open the file, and the next
    // start or release of the output then crashes: that case never reaches it.
    bool RecordingFileWritable(const char *mode, const std::string &path);

    // The check of one encoder, cached in the handler's check flags. check names the check in
    // the logs and mode the handler; sharesStream: a recording check whose recording uses the
    // stream encoder, answered by the stream check; configure sets the encoder up as a start
    // would before libobs is asked.
    bool CheckEncoder(bool forStream, const char *check, const char *mode, obs_encoder_t *encoder, bool sharesStream,
                      std::string &name, const std::function<void()> &configure);

    // The profile's value, or its default; fallback without either (or without a profile).
    static bool HasProfileValue(config_t *profile, const char *section, const char *key);
    static const char *profileString(config_t *profile, const char *section, const char *key, const char *fallback);
    // As profileString, but an empty value set by the user stands.
    static const char *profileText(config_t *profile, const char *section, const char *key, const char *fallback);
    static uint64_t profileUInt(config_t *profile, const char *section, const char *key, uint64_t fallback);
    static int64_t profileInt(config_t *profile, const char *section, const char *key, int64_t fallback);
    static bool profileBool(config_t *profile, const char *section, const char *key, bool fallback);
    config_t *profile() const;

    OBSSignal startRecording;
    OBSSignal stopRecording;
    OBSSignal startReplayBuffer;
    OBSSignal stopReplayBuffer;
    OBSSignal startStreaming;
    OBSSignal stopStreaming;
    OBSSignal streamDelayStarting;
    OBSSignal streamStopping;
    OBSSignal recordStopping;
    OBSSignal replayBufferStopping;
    OBSSignal replayBufferSaved;
    OBSSignal startVirtualCamSignal;
    OBSSignal stopVirtualCamSignal;
    OBSSignal vcamAutoStart;
    OBSSignal vcamAutoStop;
    OBSSignal vcamClientNew;

public:
    // ---- advanced mode and encoder checks
    // Expires with the handler: work queued to the main thread for it holds a weak copy and
    // skips a handler that is gone by the time it runs.
    std::shared_ptr<void> lifeToken = std::make_shared<int>(0);
};

// The handlers of the simple and the advanced output mode; the caller owns the result.
BasicOutputHandler *NewSimpleOutput(TVCMainWindow *main);
BasicOutputHandler *NewAdvancedOutput(TVCMainWindow *main);

// Whether libobs has the encoder type.
bool GetEncoderTypeExists(const char *id);

// Kind: 1 streaming, 2 recording, 4 replay buffer, 7 streaming and recording. True when the
// encoders of that kind are available; otherwise queues the "Output.Encoder.CheckingFailed" alert
// and returns false.
bool RunEncoderChecking(BasicOutputHandler *handler, int kind);

// The name of a libobs output stop code ("Disconnected" …), "Unknown" for others.
const char *GetOutputErrorName(int code);
