#include "TVCCamEffectMgr.h"

#include "CommonHelpers.h"
#include "GetJsonValue.h"
#include "NamedEvent.h"
#include "PipeMessageType.h"
#include "Render/Beauty/TVCSenseTime.h"
#include "SessionArgs.h"
#include "SessionLog.h"
#include "SessionMessageQueue.h"
#include "SessionMessages.h"

#include <nlohmann/json.hpp>

#include <cerrno>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

using nlohmann::json;

namespace {

constexpr const char *kMainWindowEvent = "Talvo Cast";

bool parseBody(const std::string &body, json &out, std::string *error = nullptr)
{
    try {
        out = json::parse(body);
        return true;
    } catch (const json::exception &e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace

TVCCamEffectMgr::TVCCamEffectMgr(const std::string &guid, const std::string &resourceFolder,
                                 const std::string &statusFile, SessionMessageQueue *window, std::uint32_t parentPid,
                                 std::uint64_t readHandle, std::uint64_t writeHandle, const std::string &sourceName)
    : m_guid(guid)
    , m_resourceFolder(resourceFolder)
    , m_statusFile(statusFile)
    , m_window(window)
    , m_sourceName(sourceName)
{
    if (parentPid != 0)
        m_parentPidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(parentPid), 0));
    if (!m_pipe.OpenClient(parentPid, readHandle, writeHandle, this))
        SESSION_LOG_ERROR("Failed to init client pipe. lastError: %u", static_cast<unsigned>(errno));
}

TVCCamEffectMgr::~TVCCamEffectMgr()
{
    m_pipe.Close();
    SESSION_LOG_INFO("TVCCamEffectMgr::Process Exit");
    if (m_parentPidfd >= 0)
        ::close(m_parentPidfd);
}

bool TVCCamEffectMgr::InitProcess(std::uint32_t luidLow, std::int32_t luidHigh)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    SESSION_LOG_INFO("TVCCamEffectMgr::InitProcess begin");
    {
        std::lock_guard<std::mutex> aliveLock(m_aliveMutex);
        m_aliveStop = false;
    }
    if (!m_aliveThread.joinable())
        m_aliveThread = std::thread(&TVCCamEffectMgr::AliveWatch, this);

    if (const auto sdk = TVCSenseTime::GetInstance())
        sdk->STRuntimeCheck(m_resourceFolder);
    if (!StartRender(luidLow, luidHigh)) {
        SESSION_LOG_ERROR("StartRender failed");
        return false;
    }
    if (!StartDShow()) {
        SESSION_LOG_ERROR("StartDShow failed");
        return false;
    }
    if (!IsValidHandle(m_messageStop))
        m_messageStop = CreateOrOpenEvent((m_guid + "cam-message-exit-event").c_str(), true);
    ResetNamedEvent(m_messageStop);
    if (!m_messageThread.joinable())
        m_messageThread = std::thread(&TVCCamEffectMgr::MessageThread, this);
    return true;
}

std::shared_ptr<TVCIRender> TVCCamEffectMgr::MakeRender()
{
    return CreateRender(this);
}

std::shared_ptr<TVCDShowCapture> TVCCamEffectMgr::MakeCapture(std::shared_ptr<TVCICamDataCallback> sink)
{
    try {
        return CreateDShowCapture(shared_from_this(), std::move(sink));
    } catch (const std::exception &) {
        return nullptr;
    }
}

bool TVCCamEffectMgr::StartRender(std::uint32_t luidLow, std::int32_t luidHigh)
{
    if (m_render)
        return true;
    std::shared_ptr<TVCIRender> render;
    try {
        render = MakeRender();
    } catch (const std::bad_alloc &) {
    }
    if (!render) {
        SendException(2, 0);
        SESSION_LOG_ERROR("CreateRender failed");
        return false;
    }
    m_render = render;
    m_adapterName = m_render->GetVideoAdapter();
    tvc_add_global_field("videoAdapter", m_adapterName.c_str(), tvc_set_tag_t(0));

    // The queue is no X window: the renderer presents nowhere.
    render_init_info info;
    info.window = 0;
    info.resource_folder = m_resourceFolder;
    info.channel_prefix = m_guid;
    info.luid_low = luidLow;
    info.luid_high = luidHigh;
    const std::int32_t result = m_render->Init(&info);
    if (result == 0)
        return true;
    if (result == 2)
        SendException(2, 0);
    SESSION_LOG_ERROR("Render initialized failed");
    return false;
}

bool TVCCamEffectMgr::StartDShow()
{
    if (m_capture)
        return true;
    m_capture = MakeCapture(m_render->GetCamDataCallback());
    if (!m_capture) {
        SESSION_LOG_ERROR("CreateDShow failed");
        return false;
    }
    m_capture->SetSourceName(m_sourceName);
    return true;
}

void TVCCamEffectMgr::Stop()
{
    SESSION_LOG_INFO("TVCCamEffectMgr::Stop");
    {
        std::lock_guard<std::mutex> aliveLock(m_aliveMutex);
        m_aliveStop = true;
    }
    m_aliveChanged.notify_all();
    if (m_aliveThread.joinable())
        m_aliveThread.join();
    if (IsValidHandle(m_messageStop))
        SetNamedEvent(m_messageStop);
    if (m_messageThread.joinable())
        m_messageThread.join();

    std::lock_guard<std::mutex> lock(m_mutex);
    m_capture.reset();
    if (m_render) {
        m_render->Uninit();
        m_render.reset();
    }
    CloseNamedHandle(m_messageStop);
}

std::u16string TVCCamEffectMgr::GetAdapterNameW()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_render ? m_render->GetCurrentAdapterName() : std::u16string();
}

bool TVCCamEffectMgr::ParentGone(int waitMs)
{
    if (m_parentPidfd < 0)
        return false;
    pollfd p{m_parentPidfd, POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
}

bool TVCCamEffectMgr::IsCameraSourceAlive()
{
    return tvc::platform::NamedEvent::exists(QString::fromStdString(m_guid + "camera_source_alive"));
}

bool TVCCamEffectMgr::IsMainWindowAlive()
{
    return tvc::platform::NamedEvent::exists(QString::fromLatin1(kMainWindowEvent));
}

void TVCCamEffectMgr::PostDestroy()
{
    if (m_window)
        m_window->post(SessionMessage::Destroy);
}

void TVCCamEffectMgr::AliveWatch()
{
    const std::string name = m_guid + "camera_source_alive";
    SESSION_LOG_INFO("Start checking alive state. event name: %s.", name.c_str());
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_aliveMutex);
            if (m_aliveChanged.wait_for(lock, std::chrono::milliseconds(1000), [this] { return m_aliveStop; }))
                return;
        }
        if (!IsCameraSourceAlive()) {
            SESSION_LOG_INFO("Camera source is not exist, quit automatically, guid:%s.", m_guid.c_str());
            PostDestroy();
            return;
        }
        if (!IsMainWindowAlive()) {
            SESSION_LOG_INFO("TALVO main dialog is not exist, quit automatically, guid:%s.", m_guid.c_str());
            PostDestroy();
            return;
        }
        SendHeartbeat();
    }
}

void TVCCamEffectMgr::MessageThread()
{
    while (!WaitHandle(m_messageStop, 10))
        ProcessPendingMessages();
}

void TVCCamEffectMgr::PushPendingMessage(PendingMessage message, bool replaceSameType, bool atFront)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    if (replaceSameType)
        m_pending.remove_if([&](const PendingMessage &m) { return m.type == message.type; });
    if (atFront)
        m_pending.push_front(std::move(message));
    else
        m_pending.push_back(std::move(message));
}

std::size_t TVCCamEffectMgr::TakePendingMessages(std::list<PendingMessage> &out)
{
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    out.splice(out.end(), m_pending);
    return out.size();
}

void TVCCamEffectMgr::ProcessPendingMessages()
{
    std::list<PendingMessage> messages;
    TakePendingMessages(messages);
    for (const PendingMessage &message : messages) {
        // No exception leaves the message thread: one bad message costs only itself.
        try {
            HandleMessage(message);
        } catch (const std::exception &e) {
            SESSION_LOG_WARN("Message %s failed: %s", GetPipeMessageTypeName(message.type).c_str(), e.what());
        }
    }
}

bool TVCCamEffectMgr::FilterMessage(const std::string &body, const char *switchKey, FILTER_TYPE first,
                                    FILTER_TYPE second)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_render)
        return false;
    json settings;
    if (!parseBody(body, settings))
        return false;
    const bool enable = GetJsonValue<bool>(settings, switchKey, false);
    for (FILTER_TYPE type : {first, second}) {
        if (type == 0)
            continue;
        if (enable)
            m_render->EnableFilter(type, body);
        else
            m_render->DisableFilter(type);
    }
    return true;
}

void TVCCamEffectMgr::HandleMessage(const PendingMessage &message)
{
    const std::shared_ptr<TVCDShowCapture> capture = m_capture;
    switch (message.type) {
    case PIPE_MSG_OPEN_DIALOG: OpenDialogMsgHandle(message.body); return;
    case PIPE_MSG_VIDEO_DEVICE_REQUEST:
    case PIPE_MSG_AUDIO_DEVICE_REQUEST: DeviceListMsgHandle(message.type); return;
    case PIPE_MSG_DSHOW_CONFIG:
        if (capture)
            capture->UpdateSettings(message.body);
        return;
    case PIPE_MSG_BEAUTY_CONFIG: BeautyConfigMsgHandle(message.body); return;
    case PIPE_MSG_SEGMEN_CONFIG: SegmentConfigMsgHandle(message.body); return;
    case PIPE_MSG_AUTO_BEAUTY_CONFIG: AutoBeautyConfigMsgHandle(message.body); return;
    case PIPE_MSG_AUDIO_CONFIG: {
        // Settings that do not parse are a warning here, never an exception on this thread.
        json value;
        std::string error;
        if (!parseBody(message.body, value, &error)) {
            SESSION_LOG_WARN("AudioConfigMsgHandle error occurred: %s", error.c_str());
            return;
        }
        if (capture)
            capture->UpdateAudioConfig(message.body);
        return;
    }
    case PIPE_MSG_D3D11_CONFIG: D3DConfigMsgHandle(message.body); return;
    case PIPE_MSG_RENDER_FPS: RenderFpsMsgHandle(message.body); return;
    case PIPE_MSG_DSHOW_ACTIVE: DShowActiveMsgHandle(message.body); return;
    case PIPE_MSG_DEINTERLACE_CONFIG: DeinterlaceMsgHandle(message.body); return;
    case PIPE_MSG_EXTRA_INFO: ExtraInfoMsgHandle(message.body); return;
    case PIPE_MSG_NOTIFY_USER_CONFIRM:
        if (capture)
            capture->NotifyUserConfirm();
        return;
    default:
        return;
    }
}

void TVCCamEffectMgr::OpenDialogMsgHandle(const std::string &body)
{
    const std::shared_ptr<TVCDShowCapture> capture = m_capture;
    if (!capture)
        return;
    json value;
    std::string error;
    if (!parseBody(body, value, &error)) {
        SESSION_LOG_WARN("OpenDialogMsgHandle error occurred: %s", error.c_str());
        return;
    }
    capture->OpenDialog(GetJsonValue<std::int32_t>(value, "dialog_type", 0),
                        static_cast<uintptr_t>(GetJsonValue<std::int64_t>(value, "parent_window", 0)));
}

void TVCCamEffectMgr::DeviceListMsgHandle(std::uint32_t type)
{
    const std::shared_ptr<TVCDShowCapture> capture = m_capture;
    if (!capture)
        return;
    if (type == PIPE_MSG_VIDEO_DEVICE_REQUEST) {
        std::vector<DShow::VideoDevice> devices;
        capture->GetVideoDevices(devices);
        SendVideoDeviceList(devices);
    } else {
        std::vector<DShow::AudioDevice> devices;
        capture->GetAudioDevices(devices);
        SendAudioDeviceList(devices);
    }
}

void TVCCamEffectMgr::SendVideoDeviceList(const std::vector<DShow::VideoDevice> &devices)
{
    const std::string body = MakeVideoDeviceList(devices);
    SendMessage(PIPE_MSG_VIDEO_DEVICE_RESPONSE, &body, false);
}

void TVCCamEffectMgr::SendAudioDeviceList(const std::vector<DShow::AudioDevice> &devices)
{
    const std::string body = MakeAudioDeviceList(devices);
    SendMessage(PIPE_MSG_AUDIO_DEVICE_RESPONSE, &body, false);
}

void TVCCamEffectMgr::BeautyConfigMsgHandle(const std::string &body)
{
    FilterMessage(body, "enable", FILTER_TYPE_BEAUTY, FILTER_TYPE_SKIN_SMOOTH);
}

void TVCCamEffectMgr::SegmentConfigMsgHandle(const std::string &body)
{
    // Camera sources number their commands ("generation"; older ones send none, and each of
    // theirs is carried out): one below a command already carried out came late and is dropped.
    json value;
    const std::int64_t generation = parseBody(body, value) ? GetJsonValue<std::int64_t>(value, "generation", 0) : 0;
    if (generation > 0 && generation < m_segmentationGeneration) {
        SESSION_LOG_INFO("SegmentConfigMsgHandle: generation %lld is older than %lld, dropped",
                         static_cast<long long>(generation), static_cast<long long>(m_segmentationGeneration));
        return;
    }
    if (FilterMessage(body, "vb_enable", FILTER_TYPE_SEGMENTATION, FILTER_TYPE(0)) && generation > 0)
        m_segmentationGeneration = generation;
}

void TVCCamEffectMgr::AutoBeautyConfigMsgHandle(const std::string &body)
{
    FilterMessage(body, "enable", FILTER_TYPE_FACE_MAKER, FILTER_TYPE(0));
}

void TVCCamEffectMgr::D3DConfigMsgHandle(const std::string &body)
{
    json value;
    if (!parseBody(body, value)) {
        SESSION_LOG_WARN("D3DConfigMsgHandle error happened");
        return;
    }
    const std::int32_t luid[2] = {static_cast<std::int32_t>(GetJsonValue<std::uint32_t>(value, "low_part", 0)),
                                  GetJsonValue<std::int32_t>(value, "high_part", 0)};
    SESSION_LOG_INFO("D3DConfigMsgHandle luid:low_part[%ld], high_part[%ld]",
                     static_cast<long>(static_cast<std::uint32_t>(luid[0])), static_cast<long>(luid[1]));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_render)
        m_render->UpdateLuid(luid);
}

void TVCCamEffectMgr::RenderFpsMsgHandle(const std::string &body)
{
    json value;
    if (!parseBody(body, value))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_render)
        m_render->SetRenderFps(GetJsonValue<std::int32_t>(value, "render_fps", 0));
}

void TVCCamEffectMgr::DShowActiveMsgHandle(const std::string &body)
{
    json value;
    std::string error;
    if (!parseBody(body, value, &error)) {
        SESSION_LOG_WARN("DShowActiveMsgHandle error occurred: %s", error.c_str());
        return;
    }
    if (const std::shared_ptr<TVCDShowCapture> capture = m_capture)
        capture->SetActive(GetJsonValue<bool>(value, "active_flag", false));
}

void TVCCamEffectMgr::DeinterlaceMsgHandle(const std::string &body)
{
    json value;
    if (!parseBody(body, value))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_render)
        m_render->SetDeinterlace(GetJsonValue<std::int32_t>(value, "deinterlace_mode", 0),
                                 GetJsonValue<std::int32_t>(value, "deinterlace_order", 0));
}

void TVCCamEffectMgr::ExtraInfoMsgHandle(const std::string &body)
{
    json value;
    std::string error;
    if (!parseBody(body, value, &error))
        SESSION_LOG_WARN("ExtraInfoMsgHandle error occurred: %s", error.c_str());
}

bool TVCCamEffectMgr::SendMessage(std::uint32_t type, const std::string *body, bool urgent)
{
    const PipeMessageHeader header{kPipeMessageMagic, type, body ? static_cast<std::uint32_t>(body->size() + 1) : 0u};
    return m_pipe.Send(header, body ? body->c_str() : nullptr, urgent);
}

void TVCCamEffectMgr::SendHeartbeat()
{
    SendMessage(PIPE_MSG_HEARTBEAT, nullptr, true);
}

void TVCCamEffectMgr::SendSenseTimeInited()
{
    SendMessage(PIPE_MSG_SENSETIME_INITED, nullptr, false);
}

void TVCCamEffectMgr::SendException(int type, int subCode)
{
    const std::string body = MakeExceptionBody(type, subCode);
    SendMessage(PIPE_MSG_EXCEPTION, &body, false);
}

void TVCCamEffectMgr::SendDShowValid(bool valid, int errorCode)
{
    const std::string body = MakeDShowValidBody(valid, errorCode);
    SendMessage(PIPE_MSG_DSHOW_VALID, &body, false);
}

void TVCCamEffectMgr::SendImageNormal(bool normal)
{
    const std::string body = MakeImageNormalBody(normal);
    SendMessage(PIPE_MSG_IMAGE_NORMAL, &body, false);
}

void TVCCamEffectMgr::OnRenderEvent(std::int32_t code, std::int32_t)
{
    switch (code) {
    case 1: {
        const auto sdk = TVCSenseTime::GetInstance();
        SendException(1, sdk ? sdk->STErrorCode() : 0);
        return;
    }
    case 2: SendException(2, 0); return;
    case 4: SendSenseTimeInited(); return;
    case 6: SendException(4, 0); return;
    case 8: SendException(5, 0); return;
    case 10: SendException(6, 0); return;
    case 11: SendException(7, 0); return;
    default: return;
    }
}

void TVCCamEffectMgr::OnAdapterChanged(const std::u16string &adapterName)
{
    m_adapterName = WideToUtf8(adapterName.c_str());
    tvc_add_global_field("videoAdapter", m_adapterName.c_str(), tvc_set_tag_t(0));
}

void TVCCamEffectMgr::OnStatus(int kind, int value)
{
    switch (kind) {
    case 0: SendImageNormal(true); return;
    case 1: SendImageNormal(false); return;
    case 2: SendDShowValid(true, value); return;
    case 3: SendDShowValid(false, value); return;
    case 4: SendException(3, 0); return;
    default: return;
    }
}

void TVCCamEffectMgr::OnBufferingChanged(bool useBuffering, bool videoDecoupled)
{
    const std::string body = MakeVideoBufferingBody(useBuffering, videoDecoupled);
    SendMessage(PIPE_MSG_SETUP_VIDEO_BUFFERING, &body, false);
}

void TVCCamEffectMgr::OnDeviceNames(const char *videoName, const char *audioName)
{
    const std::string body = MakeDeviceNameBody(videoName, audioName);
    SendMessage(PIPE_MSG_SEND_DEVICE_NAME, &body, false);
}

void TVCCamEffectMgr::OnPipeError(PipeErrorType type, std::uint32_t code)
{
    SESSION_LOG_INFO("<Child-Endpoint> Pipe error happened. error:%s code:%u", GetPipeErrorName(type), code);
    // A parent that is ending closes its pipes before its events go: give it a moment, so that
    // its death does not read as a pipe error.
    if (ParentGone(500) || !IsCameraSourceAlive())
        return;
    SESSION_LOG_WARN("Because of pipe error in child process, quit automatically, guid:%s. error:%s code:%u",
                     m_guid.c_str(), GetPipeErrorName(type), code);
    m_exitCode = SESSION_EXIT_PIPE_ERROR;
    PostDestroy();
}

void TVCCamEffectMgr::OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body)
{
    SESSION_LOG_INFO("<Child-Endpoint> Camera process received message from TALVO : %s",
                     GetPipeMessageTypeName(header.type).c_str());
    std::string text;
    if (body && header.length != 0)
        text.assign(body.get(), strnlen(body.get(), header.length));
    PushPendingMessage({header.type, std::move(text)}, true, false);
}

void TVCCamEffectMgr::OnPipeMessageSent(const PipeMessageHeader &header, const std::string &)
{
    if (header.type != PIPE_MSG_HEARTBEAT)
        SESSION_LOG_INFO("<Child-Endpoint> Message is sent : %s", GetPipeMessageTypeName(header.type).c_str());
}

void TVCCamEffectMgr::OnPipeWriterExited()
{
    SESSION_LOG_INFO("<Child-Endpoint> Pipe writer thread exited");
}

void TVCCamEffectMgr::OnPipeReaderExited()
{
    SESSION_LOG_INFO("<Child-Endpoint> Pipe reader thread exited");
}
