#include "DeviceDialogPresenter.h"

#include "CaptureClock.h"
#include "CaptureLog.h"
#include "CommonHelpers.h"
#include "TVCDeviceStatus.h"

#include "Device.h"
#include "Text.h"

#include <nlohmann/json.hpp>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <mutex>

extern char **environ;

namespace capture {

namespace {

constexpr uint64_t kKillAfterMs = 5000;

struct OpenDialog {
    pid_t pid = 0;
    int pidfd = -1;
    int32_t threadId = 0;
    uint64_t firstCloseRequest = 0;
};

std::mutex g_dialogsLock;
std::list<OpenDialog> g_dialogs;

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsProgram(const std::string &path)
{
    return !path.empty() && access(path.c_str(), X_OK) == 0;
}

nlohmann::json Describe(const DShow::DeviceDialog &dialog)
{
    nlohmann::json controls = nlohmann::json::array();
    for (const DShow::DeviceControl &control : dialog.Controls()) {
        nlohmann::json menu = nlohmann::json::array();
        for (const auto &[value, name] : control.menu)
            menu.push_back({{"value", value}, {"name", name}});
        static const char *const types[] = {"integer", "boolean", "menu", "button"};
        controls.push_back({{"id", control.id}, {"name", control.name}, {"type", types[int(control.type)]},
                            {"minimum", control.minimum}, {"maximum", control.maximum}, {"step", control.step},
                            {"default", control.defaultValue}, {"value", control.value}, {"menu", menu}});
    }
    nlohmann::json inputs = nlohmann::json::array();
    for (const DShow::DeviceInput &input : dialog.Inputs())
        inputs.push_back({{"index", input.index}, {"name", input.name}});
    return {{"title", DShow::ToUtf8(dialog.Title())}, {"type", int(dialog.Type())}, {"controls", controls},
            {"inputs", inputs}, {"currentInput", dialog.CurrentInput()}};
}

void Apply(DShow::DeviceDialog &dialog, const std::string &line)
{
    const nlohmann::json change = nlohmann::json::parse(line, nullptr, false);
    if (!change.is_object())
        return;
    const auto index = [&change](const char *key) -> int64_t {
        const auto it = change.find(key);
        return it != change.end() && it->is_number_integer() && it->get<int64_t>() >= 0 &&
                       it->get<int64_t>() <= int64_t(UINT32_MAX)
                   ? it->get<int64_t>()
                   : -1;
    };
    const auto value = change.find("value");
    if (index("control") >= 0 && value != change.end() && value->is_number_integer())
        dialog.SetControl(uint32_t(index("control")), value->get<int64_t>());
    if (index("input") >= 0)
        dialog.SelectInput(uint32_t(index("input")));
}

void Signal(const OpenDialog &open, int signal)
{
    // The child is reaped only after it left the list, so its id cannot be reused meanwhile.
    if (open.pidfd >= 0)
        syscall(SYS_pidfd_send_signal, open.pidfd, signal, nullptr, 0);
    else
        kill(open.pid, signal);
}

class ProcessPresenter : public DShow::IDialogPresenter {
public:
    void Present(void *, DShow::DeviceDialog &dialog) override
    {
        const std::string program = DeviceDialogProgram();
        if (program.empty()) {
            CAPTURE_WARN("device dialog program camfx-device-dialog not found");
            return;
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            CAPTURE_WARN("device dialog: no pipe (%d)", errno);
            return;
        }
        const std::string description = Describe(dialog).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(description.c_str()), nullptr};
        pid_t pid = 0;
        // The list entry exists before the child, so a close request never misses it.
        std::list<OpenDialog>::iterator entry;
        {
            std::lock_guard<std::mutex> lock(g_dialogsLock);
            entry = g_dialogs.insert(g_dialogs.end(), OpenDialog{0, -1, TVCDeviceStatus::CurrentThreadId(), 0});
            const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
            if (error == 0) {
                entry->pid = pid;
                entry->pidfd = int(syscall(SYS_pidfd_open, pid, 0));
            }
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (pid > 0) {
            ReadChanges(out[0], dialog);
        } else {
            CAPTURE_WARN("device dialog program could not be started");
        }
        close(out[0]);
        int pidfd = -1;
        {
            std::lock_guard<std::mutex> lock(g_dialogsLock);
            pidfd = entry->pidfd;
            g_dialogs.erase(entry);
        }
        if (pid > 0) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (pidfd >= 0)
            close(pidfd);
    }

private:
    // Until the program closes its output, that is until it ends.
    static void ReadChanges(int fd, DShow::DeviceDialog &dialog)
    {
        std::string pending;
        char buffer[4096];
        for (;;) {
            pollfd poller{fd, POLLIN, 0};
            if (poll(&poller, 1, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return;
            pending.append(buffer, size_t(count));
            for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                Apply(dialog, pending.substr(0, end));
                pending.erase(0, end + 1);
            }
            // A line without an end that grows without bound is nothing the program sends.
            if (pending.size() > 65536)
                pending.clear();
        }
    }
};

} // namespace

void InstallDialogPresenter()
{
    static ProcessPresenter presenter;
    static std::once_flag once;
    std::call_once(once, [] { DShow::SetDialogPresenter(&presenter); });
}

bool CloseConfigDialogs(int32_t processId, int32_t threadId)
{
    bool found = false;
    if (processId == int32_t(getpid())) {
        const uint64_t now = TickCountMs();
        std::lock_guard<std::mutex> lock(g_dialogsLock);
        for (OpenDialog &open : g_dialogs) {
            if (open.threadId != threadId || open.pid <= 0)
                continue;
            found = true;
            if (open.firstCloseRequest == 0)
                open.firstCloseRequest = now;
            // A dialog that does not close when asked is not worth waiting for forever.
            Signal(open, now - open.firstCloseRequest >= kKillAfterMs ? SIGKILL : SIGTERM);
        }
    }
    if (!found)
        CAPTURE_WARN("Could not find config dialog, dshowloop thread will not stop \t\t\tuntil users close config "
                     "dialog manually.");
    return found;
}

std::string DeviceDialogProgram()
{
    const std::string folder = GetModuleDirectory();
    if (!folder.empty() && IsProgram(folder + "camfx-device-dialog"))
        return folder + "camfx-device-dialog";
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&InstallDialogPresenter), &info) && info.dli_fname) {
        const std::string inBin = FolderOf(FolderOf(info.dli_fname)) + "/bin/camfx-device-dialog";
        if (IsProgram(inBin))
            return inBin;
    }
    return std::string();
}

} // namespace capture
