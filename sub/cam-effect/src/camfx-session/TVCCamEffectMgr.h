#pragma once
// The session's one working object: the child end of the pipe, the renderer and the camera
// capture, the alive watch and the message thread that carries out the camera source's messages.

#include "NamedHandles.h"
#include "PipeIO.h"
#include "TVCDShowCapture.h"
#include "TVCIRender.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class SessionMessageQueue;

class TVCCamEffectMgr : public TVCIRenderCallback,
                        public TVCDShowCallback,
                        public PipeCallback,
                        public std::enable_shared_from_this<TVCCamEffectMgr> {
public:
    struct PendingMessage {
        std::uint32_t type;
        std::string body;
    };

    TVCCamEffectMgr(const std::string &guid, const std::string &resourceFolder, const std::string &statusFile,
                    SessionMessageQueue *window, std::uint32_t parentPid, std::uint64_t readHandle,
                    std::uint64_t writeHandle, const std::string &sourceName);
    ~TVCCamEffectMgr() override;

    bool InitProcess(std::uint32_t luidLow, std::int32_t luidHigh);
    void Stop();
    std::u16string GetAdapterNameW();
    std::shared_ptr<TVCDShowCapture> GetCapture() const { return m_capture; }
    // 0, or 1005 once a pipe error ended the session while its camera source was alive.
    int ExitCode() const { return m_exitCode.load(); }

    // TVCIRenderCallback
    void OnRenderEvent(std::int32_t code, std::int32_t value) override;
    void OnAdapterChanged(const std::u16string &adapterName) override;
    // TVCDShowCallback
    void OnStatus(int kind, int value) override;
    void OnBufferingChanged(bool useBuffering, bool videoDecoupled) override;
    void OnDeviceNames(const char *videoName, const char *audioName) override;
    // PipeCallback
    void OnPipeError(PipeErrorType type, std::uint32_t code) override;
    void OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body) override;
    void OnPipeMessageSent(const PipeMessageHeader &header, const std::string &body) override;
    void OnPipeWriterExited() override;
    void OnPipeReaderExited() override;

    void PushPendingMessage(PendingMessage message, bool replaceSameType, bool atFront);
    std::size_t TakePendingMessages(std::list<PendingMessage> &out);
    void ProcessPendingMessages();

    void SendHeartbeat();
    void SendSenseTimeInited();
    void SendException(int type, int subCode);
    void SendDShowValid(bool valid, int errorCode);
    void SendImageNormal(bool normal);

protected:
    // What the session is made of; tests put stand-ins in their place.
    virtual std::shared_ptr<TVCIRender> MakeRender();
    virtual std::shared_ptr<TVCDShowCapture> MakeCapture(std::shared_ptr<TVCICamDataCallback> sink);
    virtual bool SendMessage(std::uint32_t type, const std::string *body, bool urgent);
    virtual bool IsCameraSourceAlive();
    virtual bool IsMainWindowAlive();
    virtual void PostDestroy();

private:
    bool StartRender(std::uint32_t luidLow, std::int32_t luidHigh);
    bool StartDShow();
    void AliveWatch();
    void MessageThread();
    bool ParentGone(int waitMs);
    void HandleMessage(const PendingMessage &message);
    // One handler for each incoming message type that carries a body or needs a reply.
    void OpenDialogMsgHandle(const std::string &body);
    void DeviceListMsgHandle(std::uint32_t type);
    void BeautyConfigMsgHandle(const std::string &body);
    void SegmentConfigMsgHandle(const std::string &body);
    void AutoBeautyConfigMsgHandle(const std::string &body);
    void D3DConfigMsgHandle(const std::string &body);
    void RenderFpsMsgHandle(const std::string &body);
    void DShowActiveMsgHandle(const std::string &body);
    void DeinterlaceMsgHandle(const std::string &body);
    void ExtraInfoMsgHandle(const std::string &body);
    void SendVideoDeviceList(const std::vector<DShow::VideoDevice> &devices);
    void SendAudioDeviceList(const std::vector<DShow::AudioDevice> &devices);
    // False when nothing was carried out (no renderer, a body that does not parse).
    bool FilterMessage(const std::string &body, const char *switchKey, FILTER_TYPE first, FILTER_TYPE second);

    std::shared_ptr<TVCIRender> m_render;
    std::shared_ptr<TVCDShowCapture> m_capture;
    std::mutex m_aliveMutex;
    std::condition_variable m_aliveChanged;
    bool m_aliveStop = false;
    std::thread m_aliveThread;
    std::string m_guid;
    std::string m_resourceFolder;
    std::string m_statusFile;
    std::mutex m_mutex;
    SessionMessageQueue *m_window = nullptr;
    PipeIO m_pipe;
    std::mutex m_pendingMutex;
    std::list<PendingMessage> m_pending;
    TVCHandle m_messageStop = nullptr;
    std::thread m_messageThread;
    std::string m_adapterName;
    std::string m_sourceName;
    // The newest segmentation command carried out (message thread).
    std::int64_t m_segmentationGeneration = 0;
    int m_parentPidfd = -1;
    std::atomic<int> m_exitCode{0};
};
