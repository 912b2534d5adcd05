// camfx-session: one camera's effect session, started by its camera source with a pipe pair.
#include "CommonHelpers.h"
#include "DeviceEvents.h"
#include "Registry.h"
#include "SessionArgs.h"
#include "SessionCrash.h"
#include "SessionLog.h"
#include "SessionMessageQueue.h"
#include "TVCCamEffectMgr.h"
#include "TVCDShowCapture.h"

#include <QString>
#include <QVariant>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kCommandDestroy = 105;

std::string selfPath()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<std::size_t>(length));
}

// The developer's test switch; 0 when test mode is off or no crash test is asked for.
int crashTestSwitch()
{
    const QString key = QStringLiteral("SOFTWARE\\KELTO Corporation\\Talvo Cast");
    if (tvc::platform::registryValue(key, QStringLiteral("TestMode")).toString() != QLatin1String("true"))
        return 0;
    bool ok = false;
    const int value = tvc::platform::registryValue(key, QStringLiteral("CamCrashTest")).toInt(&ok);
    return ok ? value : 0;
}

[[noreturn]] void faultNow()
{
    std::raise(SIGSEGV);
    std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    // A broken pipe is a write error of the pipe channel, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc == 4 && std::strcmp(argv[1], kCrashNoteArgument) == 0)
        return RunCrashNoteMode(argv[2], argv[3]);

    SessionArgs args;
    const int parsed = ParseSessionArgs(argc, argv, args);
    if (parsed != SESSION_EXIT_NORMAL)
        return parsed;
    InstallSessionCrashHandler(selfPath().c_str(), args.statusFile);

    tvc_log_init(args.projectName.c_str(), args.logToken.c_str(), args.version.c_str(), "camfx-session-log");
    tvc_add_global_field("talvoSession", args.session.c_str(), tvc_set_tag_t(0));
    tvc_add_global_field("processName", "camfx-session", tvc_set_tag_t(0));
    tvc_set_user_id(args.userId.c_str(), tvc_set_tag_t(1));
    tvc_set_user_id(args.secondUserId.c_str(), tvc_set_tag_t(2));
    char subProcess[1024];
    std::snprintf(subProcess, sizeof subProcess, "source:%s processId:%lu", args.sourceName.c_str(),
                  static_cast<unsigned long>(::getpid()));
    tvc_add_global_field("SubProcess", subProcess, tvc_set_tag_t(0));

    SESSION_LOG_INFO("Called from another app!!");
    SESSION_LOG_INFO(" Cam-effect start: guid:%s ver:%s session:%s projectName:%s luid_low:%lu, luid_high:%ld",
                     args.guid.c_str(), args.version.c_str(), args.session.c_str(), args.projectName.c_str(),
                     static_cast<unsigned long>(args.luidLow), static_cast<long>(args.luidHigh));
    const std::string cpuName = GetCpuName();
    SESSION_LOG_INFO("CPU name: %s", cpuName.c_str());
    tvc_add_global_field("cpuName", cpuName.c_str(), tvc_set_tag_t(0));

    FirstInitDeviceList(args.statusFile);

    SessionMessageQueue window;
    if (!window.isValid()) {
        SESSION_LOG_INFO("RegisterClassExW failed");
        return SESSION_EXIT_NO_MESSAGE_QUEUE;
    }
    const std::uint64_t deviceEvents =
        DShow::DeviceEvents::Subscribe([&window](const DShow::DeviceEvent &) { window.post(SessionMessage::DeviceChange); });
    if (deviceEvents == 0) {
        SESSION_LOG_ERROR("CreateWindowW failed");
        SESSION_LOG_INFO("CreateWindow failed");
        return SESSION_EXIT_NO_DEVICE_EVENTS;
    }

    switch (crashTestSwitch()) {
    case 1:
        SESSION_LOG_INFO("Test crash will happened");
        faultNow();
    case 2:
        SESSION_LOG_INFO("Test crash will disappear");
        UninstallAbortHandler();
        std::abort();
    case 3:
        SESSION_LOG_INFO("Test heartbeat timeout");
        std::this_thread::sleep_for(std::chrono::milliseconds(20000));
        break;
    default:
        break;
    }

    auto manager = std::make_shared<TVCCamEffectMgr>(args.guid, args.resourceFolder, args.statusFile, &window,
                                                     args.parentPid, args.readHandle, args.writeHandle,
                                                     args.sourceName);
    if (!manager->InitProcess(args.luidLow, args.luidHigh)) {
        manager->Stop();
        DShow::DeviceEvents::Unsubscribe(deviceEvents);
        return SESSION_EXIT_NO_MANAGER;
    }
    tvc_add_global_field("videoAdapter", WideToUtf8(manager->GetAdapterNameW().c_str()).c_str(), tvc_set_tag_t(0));

    window.run([&](SessionMessage message, int parameter) {
        switch (message) {
        case SessionMessage::Destroy:
            SESSION_LOG_INFO("WndProc : WM_DESTROY message received");
            manager->Stop();
            window.post(SessionMessage::Quit, 0);
            break;
        case SessionMessage::Command:
            if (parameter == kCommandDestroy)
                window.post(SessionMessage::Destroy);
            break;
        case SessionMessage::DeviceChange:
            if (const auto capture = manager->GetCapture())
                capture->OnDeviceChange();
            break;
        case SessionMessage::Quit:
            break;
        }
    });
    DShow::DeviceEvents::Unsubscribe(deviceEvents);

    if (std::remove(args.statusFile.c_str()) != 0)
        SESSION_LOG_WARN("Remove the json file to clear device information failed.");
    const int exitCode = manager->ExitCode();
    manager.reset();
    tvc_log_cleanup();
    return exitCode;
}
