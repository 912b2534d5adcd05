#pragma once
// The process-wide start-up state that the entry writes before the application object exists,
// the command-line options among it, and the start-up failure alert that the entry registers.

#include <QString>

#include <chrono>
#include <functional>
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

// The text with the values of the launcher's session arguments ("--log-talvo-session=",
// "--log-talvo-sub-session=", "--log-restarted-talvo-session=", "--log-process-ids=") replaced
// by "***", unless the "--unfiltered_log" option is set. Anything written to a log line that may
// carry the command line goes through it.
QString FilterSessionArguments(const QString &text);
QString FilterSessionArguments(const QString &text, bool unfiltered);

// Shows the start-up failure alert around the detail and returns when it closes. The entry
// registers the alert before start-up begins; until then nothing is shown.
void ShowStartupFailureAlert(const QString &detail);
void SetStartupFailureAlert(std::function<void(const QString &detail)> alert);
