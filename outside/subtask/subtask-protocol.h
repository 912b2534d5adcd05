#pragma once
// What both ends of a task link agree on: the hand-over variable and the message types. The
// link itself is ipcbus's; the parent's socket path reaches the task in the environment.

namespace tvc::task {

inline constexpr char kTaskEnvironmentVariable[] = "TVC_SUBTASK_MAIN";
// The exit code of a task whose parent's link closed before the task ended.
inline constexpr int kTaskParentLostExitCode = 1;

enum MessageType {
    MessageAttributes = 1, // parent → task: {"attrs": object}
    MessageProgress = 2,   // task → parent: {"value": int, "text": string}
    MessageExit = 3,       // task → parent: {"code": int, "result": object, "message": string}
};

} // namespace tvc::task
