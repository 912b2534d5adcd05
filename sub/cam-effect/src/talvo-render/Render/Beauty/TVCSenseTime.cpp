/*
 * Creates the face SDK's detectors from model files and decides which processor code the SDK may
 * use. STRuntimeCheck has to come before the init calls, because it sets the model folder they
 * read from; it also starts a small helper program that reports processor features. The three init
 * calls share MakeHandle, which loads a model, creates a handle and records the outcome. Handles
 * then stay in the object until its destructor, and the reset calls only clear detector state.
 */
#include "TVCSenseTime.h"

#include "CommonHelpers.h"
#include "RenderLog.h"
#include "st_mobile_human_action.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

// Empty until GetInstance first runs. TVCSTHelper reads this pointer directly and treats an empty
// one as "no SDK", so something has to call GetInstance beforehand.
std::shared_ptr<TVCSenseTime> TVCSenseTime::m_sense_time;

namespace {

const char kFaceModel[] = "M_SenseME_Face_Video_5.3.3.model";
const char kSegmentModel[] = "M_Segment_small_Human_1_4.12.11.model";
// The segmentation's trained networks, one per input shape, beside its model file.
const char *const kSegmentNetworks[] = {"selfie_segmentation.onnx", "selfie_segmentation_landscape.onnx"};

// Guards g_probeProgram, which a setter may change while another thread reads it; probeProgram
// therefore returns a copy.
std::mutex g_probeLock;
std::string g_probeProgram;

std::string probeProgram()
{
    std::lock_guard<std::mutex> guard(g_probeLock);
    return g_probeProgram.empty() ? GetModuleDirectory() + "runtime_check" : g_probeProgram;
}

// Failed means no answer was obtained, as opposed to a clear No. STRuntimeCheck stops probing on
// it.
enum class Probe { Yes, No, Failed };

// Runs "<program> <feature>" by its absolute path with its output on a pipe; at most 5 s,
// then it is killed and the probe has failed.
Probe runProbe(const std::string &program, const char *feature)
{
    // posix_spawn does not search PATH, so a relative name would depend on the current directory.
    // It is refused as if the program did not exist.
    if (program.empty() || program.front() != '/') {
        std::printf("CreateProcess failed: %d\n", ENOENT);
        return Probe::Failed;
    }
    int fds[2];
    // Close-on-exec keeps both original pipe ends out of the new program. The dup2 copies on
    // stdout and stderr do not inherit the flag and stay open there.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::printf("cannot create pipe\n");
        return Probe::Failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(feature), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write end, or read would never report end of file once the child
    // is done.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        std::printf("CreateProcess failed: %d\n", spawned);
        return Probe::Failed;
    }

    // One deadline covers both reading and waiting for the exit, so a child that trickles output
    // cannot extend its time. The steady clock is immune to changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string text;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int r = poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            // Only a poll result of 0 is a timeout. Another error ends the reading but still
            // leaves the child its remaining time to exit.
            timedOut = r == 0;
            break;
        }
        char buf[64];
        const ssize_t n = read(fds[0], buf, sizeof(buf));
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is end of file, meaning every write end is closed; a negative value is a real read
        // error. Either way the text so far is used.
        if (n <= 0)
            break;
        text.append(buf, size_t(n));
    }
    close(fds[0]);
    // A probe that closed its output may still run: it gets what is left of the time, then
    // it is killed. The wait after the kill is short.
    int status = 0;
    while (!timedOut) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // Ends when the child is collected or waitpid fails for good. A result of 0 means it is
        // still running, so the loop sleeps briefly and asks again.
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (timedOut) {
        kill(pid, SIGKILL);
        // The killed child still has to be collected, or it would remain as a zombie. A signal can
        // interrupt the wait, hence the loop.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (timedOut) {
        std::printf("runtime_check did not end in time\n");
        return Probe::Failed;
    }
    const auto colon = text.find(':');
    // The answer starts two characters after the first colon, past the space. This check also
    // keeps compare from throwing on a start beyond the end of the text.
    if (colon == std::string::npos || colon + 2 > text.size())
        return Probe::No;
    // For "AVX: true" the colon is at 3, so the four characters from 5 on are compared and the
    // answer is Yes. Text after "true", such as a line break, does not matter. The probe's exit
    // status is not looked at.
    return text.compare(colon + 2, 4, "true") == 0 && text.size() - (colon + 2) >= 4 ? Probe::Yes : Probe::No;
}

} // namespace

TVCSenseTime::TVCSenseTime() = default;

TVCSenseTime::~TVCSenseTime()
{
    m_beautyValid = false;
    m_segmentValid = false;
    // Looping over the addresses of the members lets each handle be set to null after it is
    // destroyed. Detectors that were never made are skipped.
    for (void **h : {&m_landmarkHandle, &m_segmentHandle, &m_imageLandmarkHandle}) {
        if (*h) {
            st_mobile_human_action_reset(*h);
            st_mobile_human_action_destroy(*h);
            *h = nullptr;
        }
    }
    m_modelFolder.clear();
}

std::shared_ptr<TVCSenseTime> TVCSenseTime::GetInstance()
{
    if (!m_sense_time)
        m_sense_time = std::make_shared<TVCSenseTime>();
    return m_sense_time;
}

bool TVCSenseTime::Init()
{
    return true;
}

// handle and valid refer to the members of one detector. On failure valid becomes false,
// m_errorCode says which step failed and handle is left as it was; on success both are set
// together. Callers such as CheckBeauty ask for the valid flag first and come here only when it is
// false.
bool TVCSenseTime::MakeHandle(const char *file, unsigned config, void *&handle, bool &valid,
                              const char *missingText, const char *refusedText, bool logSdkCode,
                              const char *madeText)
{
    if (!Init())
        return false;
    std::string model = ReadFileText(m_modelFolder + file);
    // An unreadable file and an empty one look the same here; both count as a missing model.
    if (model.empty()) {
        valid = false;
        m_errorCode = -63;
        ErrorLog(-63, missingText);
        return false;
    }
    st_handle_t made = nullptr;
    const int r = st_mobile_human_action_create_from_buffer(model.data(), unsigned(model.size()), config, &made);
    // clear alone would keep the capacity, so shrink_to_fit asks for the model's memory back
    // before logging and returning.
    model.clear();
    model.shrink_to_fit();
    if (r != 0) {
        valid = false;
        m_errorCode = -64;
        // The log can show the SDK's own code, which tells more about the cause, while m_errorCode
        // is -64 in either case.
        ErrorLog(logSdkCode ? r : -64, refusedText);
        return false;
    }
    RENDER_LOG_INFO("%s", madeText);
    handle = made;
    valid = true;
    return true;
}

bool TVCSenseTime::BeautyInit()
{
    return MakeHandle(kFaceModel, 0x201E0, m_landmarkHandle, m_beautyValid,
                      "SenseAR error:Fail to find landmark detection model file.",
                      "SenseAR error:fail to create landmark detection handle.", true,
                      "Create beauty handle successfully.");
}

bool TVCSenseTime::SegmentInit()
{
    if (!MakeHandle(kSegmentModel, 0x201E0, m_segmentHandle, m_segmentValid,
                    "SenseAR error: fail to find segmentation model file.",
                    "SenseAR error: fail to create segmentation handle.", true,
                    "Create segmentation handle successfully."))
        return false;
    // The trained networks cut the person out; without any, the SDK's GrabCut does. The handle
    // is made once, so this is said once.
    int added = 0;
    // A network that cannot be added only costs a warning. Segmentation still counts as ready with
    // one of them or none, so the result stays true.
    for (const char *network : kSegmentNetworks) {
        const int r = st_mobile_human_action_add_sub_model(m_segmentHandle, (m_modelFolder + network).c_str());
        if (r == ST_OK)
            ++added;
        else
            RENDER_LOG_WARN("Segmentation network %s%s not usable: %s", m_modelFolder.c_str(), network,
                            GetErrorCodeStr(r).c_str());
    }
    if (added == 0)
        RENDER_LOG_WARN("No segmentation network: the person is cut out with GrabCut");
    else
        RENDER_LOG_INFO("Segmentation with the trained network (%d shapes)", added);
    return true;
}

bool TVCSenseTime::STImageLandmarkInit()
{
    return MakeHandle(kFaceModel, 0x401C0, m_imageLandmarkHandle, m_imageLandmarkValid,
                      "SenseAR error:Fail to find landmark detection model file",
                      "Fail to create landmark detection handle", false,
                      "Create image landmark handle successfully.");
}

void TVCSenseTime::STReset()
{
    if (m_landmarkHandle)
        st_mobile_human_action_reset(m_landmarkHandle);
}

void TVCSenseTime::STSegmentationReset()
{
    if (m_segmentHandle)
        st_mobile_human_action_reset(m_segmentHandle);
}

void TVCSenseTime::STImageLandmarkReset()
{
    if (m_imageLandmarkHandle)
        st_mobile_human_action_reset(m_imageLandmarkHandle);
}

void TVCSenseTime::ErrorLog(int code, const char *message)
{
    if (!message)
        return;
    // Kept in a local because the log call receives a pointer into it.
    const std::string text = GetErrorCodeStr(code);
    // The message goes through "%s", so a percent sign in it is printed and not taken as a format.
    tvc_logex(false, TVC_LOG_ERROR, RENDER_LOG_MODULE, __FILE__, __LINE__, {{"sensear_error", text.c_str()}}, -1,
              "%s", message);
}

std::string TVCSenseTime::GetErrorCodeStr(int code)
{
    // Built once, on the first call. Codes without an entry still give a readable text, for
    // example "unknown error (-99)".
    static const std::map<int, const char *> texts = {
        {-1, "invalid args"}, {-2, "invalid handle"}, {-3, "out of memory"}, {-4, "internal error"},
        {-5, "declaration not found"}, {-6, "invalid pixel format"}, {-7, "file not found"},
        {-8, "invalid file format"}, {-9, "file expire"}, {-24, "platform not supported"},
        {-26, "submodel not exist"}, {-31, "model not in memory"}, {-32, "unsupported zip"},
        {-33, "package exist in memory"}, {-34, "network error"}, {-35, "https error"},
        {-36, "certificat distrust"}, {-38, "no face detected"}, {-39, "unsupported api"},
        {-40, "deprecated api"}, {-41, "unsupported args"}, {-63, "not found model file"},
        {-64, "create action handle fail"}};
    char buf[260];
    const auto it = texts.find(code);
    if (it != texts.end())
        std::snprintf(buf, sizeof(buf), "%s (%d)", it->second, code);
    else
        std::snprintf(buf, sizeof(buf), "unknown error (%d)", code);
    return buf;
}

bool TVCSenseTime::STRuntimeCheck(const std::string &folder)
{
    // The trailing slash matters, since file names are appended directly: "/opt/app" gives
    // "/opt/app/beauty/".
    m_modelFolder = (folder.empty() ? GetDataDirectory() : folder) + "/beauty/";
    RENDER_LOG_INFO("Processor check for the face SDK starts.");
    const std::string program = probeProgram();
    bool completed = true;
    bool fast = false;
    // One Yes is enough for the fast code. A failed probe ends the loop and selects SSE-only even
    // if the first feature was found, so a hanging helper costs about 5 s once, not twice.
    for (const char *feature : {"FMA", "AVX"}) {
        const Probe p = runProbe(program, feature);
        if (p == Probe::Failed) {
            completed = false;
            break;
        }
        fast = fast || p == Probe::Yes;
    }
    std::fflush(stdout);
    if (completed && fast)
        return true;
    // Reached when neither feature was reported or a probe failed. The slower code is the
    // fallback, and the function still returns true because the SDK remains usable.
    st_mobile_set_sse_only(true);
    RENDER_LOG_INFO("The face SDK runs SSE-only.");
    return true;
}

void TVCSenseTime::SetRuntimeCheckProgram(const std::string &path)
{
    std::lock_guard<std::mutex> guard(g_probeLock);
    // Takes effect at the next STRuntimeCheck. An empty path brings back the default program.
    g_probeProgram = path;
}
