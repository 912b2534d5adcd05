#pragma once
// The main program's entry: the process-wide start-up state, the command line, the portable
// markers, the VST-scan child mode and the steps that run before the application object exists.

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <string>

struct os_mutex_handle;

struct StartupOptions {
    bool portable = false;
    bool multi = false;
    bool verbose = false;
    bool alwaysOnTop = false;
    bool unfilteredLog = false;
    bool startStreaming = false;
    bool startRecording = false;
    bool startReplayBuffer = false;
    bool minimizeToTray = false;
    bool studioMode = false;
    bool allowOpenGL = false;
    std::string startingCollection;
    std::string startingProfile;
    std::string startingScene;
};

// Written by the entry before run_program, read by the rest of the program.
struct StartupState {
    std::chrono::steady_clock::time_point startTime;
    std::string logSession;
    std::string logSubSession;
    std::string fileMutexName;
    os_mutex_handle *fileMutex = nullptr;
    std::string countryCode;
    StartupOptions opt;
};

StartupState &startupState();
inline StartupOptions &startupOptions()
{
    return startupState().opt;
}

// The whole entry, from the first clock reading to the exit code.
int program_main(int argc, char *argv[]);

// Returns only when the process is not a VST-scan child ("ScanVst" and a plug-in path).
void ScanVstChildMode(int argc, char *argv[]);
void EnableDebugPrivileges();
// A new "{XXXXXXXX-XXXX-xxxx-XXXX-XXXXXXXXXXXX}" text in a process-wide buffer; on failure the
// buffer keeps its previous text.
const char *GenerateGuidString();
void ClearLegacyLogFolder();
// Everything the program puts into its environment: the audio-ducking opt-out of the global
// configuration, the browser engine's switches and the plug-in folder in PATH. Run by the entry before any thread of its own
// starts, since setenv is not safe beside readers on other threads.
void PrepareProcessEnvironment();

// Applies the options of argv[1..] to opt. Returns an exit code when an option ("--help",
// "--version") ends the process; what it prints goes to out.
std::optional<int> ParseStartupOptions(int argc, char *argv[], StartupOptions &opt,
                                       std::string *out);
const char *StartupHelpText();
const char *StartupVersionText();
// Portable mode from the marker files, relative to the current working directory.
bool PortableMarkerExists();

// The text with the values of the launcher's session arguments ("--log-talvo-session=",
// "--log-talvo-sub-session=", "--log-restarted-talvo-session=", "--log-process-ids=") replaced
// by "***", unless the "--unfiltered_log" option is set. Anything written to a log line that may
// carry the command line goes through it.
QString FilterSessionArguments(const QString &text);
QString FilterSessionArguments(const QString &text, bool unfiltered);
