#pragma once
// The session's command line: 16 positional arguments after the program, texts and numbers.

#include <cstdint>
#include <string>

enum SessionExitCode : int {
    SESSION_EXIT_NORMAL = 0,
    SESSION_EXIT_BAD_COMMAND_LINE = 1000,
    SESSION_EXIT_NO_MESSAGE_QUEUE = 1001,
    SESSION_EXIT_NO_DEVICE_EVENTS = 1002,
    SESSION_EXIT_NO_MANAGER = 1003,
    SESSION_EXIT_PIPE_ERROR = 1005,
    SESSION_EXIT_CRASH = 1006,
};

// A process's exit status keeps only 8 bits: the session's codes 1000..1006 reach the parent as
// 232..238. The parent's way back to the session's code.
int SessionExitCodeFromStatus(int exitStatus);

struct SessionArgs {
    std::string guid;            // 1
    std::string version;         // 2
    std::string session;         // 3
    std::string userId;          // 4
    std::string resourceFolder;  // 5
    std::string statusFile;      // 6
    std::uint64_t reserved = 0;  // 7
    std::string sourceName;      // 8
    std::uint32_t parentPid = 0; // 9
    std::uint64_t readHandle = 0;  // 10
    std::uint64_t writeHandle = 0; // 11
    std::string projectName;     // 12
    std::string logToken;        // 13
    std::string secondUserId;    // 14
    std::uint32_t luidLow = 0;   // 15
    std::int32_t luidHigh = 0;   // 16
};

// Texts of this length or longer are refused.
constexpr std::size_t kSessionMaxTextArgument = 260;

// SESSION_EXIT_NORMAL when the arguments are good; SESSION_EXIT_BAD_COMMAND_LINE for a wrong
// count or an over-long text; SESSION_EXIT_CRASH for a number that does not convert.
int ParseSessionArgs(int argc, const char *const *argv, SessionArgs &out);
