/*
 * Takes the process from its first clock reading to its exit code. program_main fills the shared
 * startupState() with session ids, the file mutex and the parsed options, and run_program later
 * reads from the same state. The order of its steps matters: a plug-in scan child leaves before
 * the log is set up, the log opens before the options are parsed, and the environment is written
 * before run_program starts the engine. A help or version request ends early through the same log
 * tear-down as a full run.
 */
#include "program-entry.h"

#include "AudioDucking.h"
#include "EngineEnvironment.h"
#include "ProcessPaths.h"
#include "ProcessPrivileges.h"
#include "cmdline.h"
#include "global-config.h"
#include "OpenFileLimit.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "profile-upgrade.h"
#include "run-program.h"
#include "platform-helpers.h"
#include "tracelog.h"
#include "tvc-version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <obs.h>
#include <util/bmem.h>
#include <util/config-file.h>
#include <util/platform.h>

#include <curl/curl.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

const char *kModule = "main/main-frame";
// Holds the 38 characters of a braced GUID and its terminator. Each successful GenerateGuidString
// call overwrites it, so a caller copies the text before asking for the next one.
char g_guid[64] = {};

} // namespace

const char *GenerateGuidString()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return g_guid;
    // The eight bytes of data4 are split two and six around the last hyphen. The third group
    // prints in lower case, the rest in upper: a data3 of 0x4ABC comes out as 4abc, which matters
    // to code comparing such texts byte by byte.
    std::snprintf(g_guid, sizeof(g_guid),
                  "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}", uuid.data1, uuid.data2,
                  uuid.data3, uuid.data4[0], uuid.data4[1], uuid.data4[2], uuid.data4[3],
                  uuid.data4[4], uuid.data4[5], uuid.data4[6], uuid.data4[7]);
    return g_guid;
}

void ScanVstChildMode(int argc, char *argv[])
{
    if (argc != 3 || std::strcmp(argv[1], "ScanVst") != 0)
        return;
    const QString folder = QFileInfo(tvc::platform::executablePath()).absolutePath();
    const QByteArray library = (folder + QStringLiteral("/talvo-plugins/obs-vst.so")).toLocal8Bit();
    void *module = dlopen(library.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        _exit(8);
    using ScanFn = void (*)(const char *path);
    auto scan = reinterpret_cast<ScanFn>(dlsym(module, "ScanVstPlugin"));
    if (scan)
        scan(argv[2]);
    dlclose(module);
    // _exit ends the child without static destructors or atexit handlers, which belong to a full
    // program run. Code 8 also ends a child whose library would not load.
    _exit(8);
}

// Changes nothing itself: it asks whether priority could be raised and logs a refusal, and
// start-up goes on either way.
void EnableDebugPrivileges()
{
    // Opening other processes needs no extra privilege here; only raising priority does.
    if (!tvc::platform::canRaiseProcessPriority())
        tvc_info(false, kModule, __FILE__, __LINE__, 0,
                 "Could not set privilege to increase GPU priority");
}

namespace {

void emptyObsLogSink(int, const tvc_obs_log_record_t &, va_list, void *) {}

} // namespace

void ClearLegacyLogFolder()
{
    char path[512];
    // The length check guards the recursive delete: without a result, path holds no valid text and
    // nothing may be removed.
    if (os_get_config_path(path, sizeof(path), "TalvoCast/logs/") > 0)
        QDir(QString::fromUtf8(path)).removeRecursively();
    tvc_set_obs_log_forward(emptyObsLogSink, nullptr);
}

void PrepareProcessEnvironment()
{
    // Before libobs opens its audio streams, which take the setting when they are created. The
    // global configuration is not open yet: read its one value here, with its default.
    bool optOut = true;
    char path[512];
    if (GetConfigPath(path, sizeof(path), "TalvoCast/global.ini") > 0) {
        config_t *config = nullptr;
        // CONFIG_OPEN_EXISTING does not create a missing file, so on a first start optOut keeps
        // its true. An existing file without the key also yields true through the default; a
        // stored false wins.
        if (config_open(&config, path, CONFIG_OPEN_EXISTING) == CONFIG_SUCCESS) {
            config_set_default_bool(config, "Audio", "DisableAudioDucking", true);
            optOut = config_get_bool(config, "Audio", "DisableAudioDucking");
            config_close(config);
        }
    }
    // The settings may switch it at run time, beside threads reading the environment.
    tvc::platform::reserveAudioDuckingVariable();
    if (optOut)
        DisableAudioDucking(true);
    EngineEnvironment::prepare();

    // The web view's start of the browser plug-in looks for the plug-in's programs there.
    const QByteArray plugins =
        QFile::encodeName(QFileInfo(tvc::platform::executablePath()).absolutePath() + QStringLiteral("/talvo-plugins"));
    const QByteArray searchPath = qgetenv("PATH");
    // Whole entries are compared, so a PATH inherited with the folder in it does not grow again.
    // Appending leaves earlier folders first in the search: "/usr/bin:/bin" becomes
    // "/usr/bin:/bin:" plus the folder. An empty PATH gets the folder alone, since a leading colon
    // would add an empty entry, which stands for the current directory.
    if (!searchPath.split(':').contains(plugins))
        qputenv("PATH", searchPath.isEmpty() ? plugins : searchPath + ':' + plugins);
}

const char *StartupHelpText()
{
    return "--help, -h: Get list of available commands.\n\n"
           "--startstreaming: Automatically start streaming.\n"
           "--startrecording: Automatically start recording.\n"
           "--startreplaybuffer: Start replay buffer.\n\n"
           "--collection <string>: Use specific scene collection."
           "\n"
           "--profile <string>: Use specific profile.\n"
           "--scene <string>: Start with specific scene.\n\n"
           "--studio-mode: Enable studio mode.\n"
           "--minimize-to-tray: Minimize to system tray.\n"
           "--portable, -p: Use portable mode.\n"
           "--multi, -m: Don't warn when launching multiple instances.\n\n"
           "--verbose: Make log more verbose.\n"
           "--always-on-top: Start in 'always on top' mode.\n\n"
           "--unfiltered_log: Make log unfiltered.\n\n"
           "--allow-opengl: Allow OpenGL on Windows.\n\n"
           "--version, -V: Get current version.\n";
}

const char *StartupVersionText()
{
    // Static, so the returned pointer stays valid after the call.
    static const std::string text = std::string("Talvo Cast - ") + tvc_version_text() + " (64-bit, linux)\n";
    return text.c_str();
}

std::optional<int> ParseStartupOptions(int argc, char *argv[], StartupOptions &opt, std::string *out)
{
    struct Flag {
        const char *longName;
        const char *shortName;
        bool StartupOptions::*field;
    };
    static const Flag flags[] = {
        {"--portable", "-p", &StartupOptions::portable},
        {"--multi", "-m", &StartupOptions::multi},
        {"--verbose", nullptr, &StartupOptions::verbose},
        {"--always-on-top", nullptr, &StartupOptions::alwaysOnTop},
        {"--unfiltered_log", nullptr, &StartupOptions::unfilteredLog},
        {"--startstreaming", nullptr, &StartupOptions::startStreaming},
        {"--startrecording", nullptr, &StartupOptions::startRecording},
        {"--startreplaybuffer", nullptr, &StartupOptions::startReplayBuffer},
        {"--minimize-to-tray", nullptr, &StartupOptions::minimizeToTray},
        {"--studio-mode", nullptr, &StartupOptions::studioMode},
        {"--allow-opengl", nullptr, &StartupOptions::allowOpenGL},
    };
    struct Value {
        const char *name;
        std::string StartupOptions::*field;
    };
    static const Value values[] = {
        {"--collection", &StartupOptions::startingCollection},
        {"--profile", &StartupOptions::startingProfile},
        {"--scene", &StartupOptions::startingScene},
    };

    // Arguments are taken left to right, and help or version ends the loop at once, with the
    // options before it already applied. Unknown arguments are passed over, as "--gcc=" and the
    // session ids are read elsewhere.
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            if (out)
                *out = StartupHelpText();
            return 0;
        }
        if (!std::strcmp(arg, "--version") || !std::strcmp(arg, "-V")) {
            if (out)
                *out = StartupVersionText();
            return 0;
        }
        bool matched = false;
        for (const Flag &flag : flags) {
            if (!std::strcmp(arg, flag.longName) || (flag.shortName && !std::strcmp(arg, flag.shortName))) {
                opt.*flag.field = true;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        for (const Value &value : values) {
            if (std::strcmp(arg, value.name) != 0)
                continue;
            // A value option in last place has nothing to take, so its field keeps what it had.
            if (i + 1 >= argc)
                return std::nullopt;
            // The next argument is consumed whatever it looks like: "--scene --multi" starts with
            // a scene called "--multi" and leaves multi off.
            opt.*value.field = argv[++i];
            break;
        }
    }
    return std::nullopt;
}

bool PortableMarkerExists()
{
    for (const char *marker : {"../../portable_mode", "../../obs_portable_mode",
                               "../../portable_mode.txt", "../../obs_portable_mode.txt"})
        if (FileExists(marker))
            return true;
    return false;
}

int program_main(int argc, char *argv[])
{
    StartupState &state = startupState();
    state.startTime = std::chrono::steady_clock::now();
    // Before anything opens descriptors: the usual soft limit of 1024 is far below what the
    // studio's threads, pipes and network doors may need together.
    const long openFileLimit = tvc::platform::raiseOpenFileLimit();

    ScanVstChildMode(argc, argv);
    // No critical-error dialogs exist here to switch off; the recorder's pipe must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    EnableDebugPrivileges();

    // An id given on the command line wins over a new one. The fields are strings of their own, so
    // the later GenerateGuidString calls do not change them.
    const auto session = tvc_cmdline_get_arg(argc, argv, "--log-talvo-session=");
    state.logSession = session ? *session : GenerateGuidString();
    const auto subSession = tvc_cmdline_get_arg(argc, argv, "--log-talvo-sub-session=");
    state.logSubSession = subSession ? *subSession : GenerateGuidString();

    state.fileMutexName = GenerateGuidString();
    state.fileMutex = os_mutex_handle_create(state.fileMutexName.c_str());
    if (state.fileMutex)
        cw_set_file_mutex_uuid(state.fileMutexName.c_str());

    tvc_log_setup(state.logSession.c_str(), state.logSubSession.c_str(), "talvocast-pc",
                  "talvocast-pc-2", state.startTime);
    ClearLegacyLogFolder();
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "open file limit: %ld", openFileLimit);
    obs_set_cmdline_args(argc, argv);

    std::string printed;
    if (const auto exitCode = ParseStartupOptions(argc, argv, state.opt, &printed)) {
        std::fputs(printed.c_str(), stdout);
        std::fflush(stdout);
        tvc_log_teardown();
        return *exitCode;
    }
    if (!state.opt.portable)
        state.opt.portable = PortableMarkerExists();
    PrepareProcessEnvironment();
    UpgradeProfileSettings();

    // libcurl's global set-up belongs before other threads use the library, hence ahead of
    // run_program.
    curl_global_init(CURL_GLOBAL_ALL);

    const int result = run_program(argc, argv);

    // bnum_allocs counts libobs allocations still alive, so it is read once run_program has
    // released the application and the profiler, and while the log can still take the line.
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Number of memory leaks: %ld", bnum_allocs());
    tvc_log_teardown();
    os_sym_cleanup();
    return result;
}
