#pragma once
// The camera source's segmentation commands to its effect session. Each command carries a
// generation number; the newest is kept and sent under one lock, so a resend can never reach the
// session after a newer command. It also keeps the backgrounds that could not be shown, by the
// number their failure notice carries, so the studio can tell whether a late notice is about the
// background chosen now.

#include "virtual-background.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

class SegmentationChannel {
public:
    using SendFn = std::function<void(const std::string &body)>;
    explicit SegmentationChannel(SendFn send);

    // A new command: its renderer settings with the next generation, kept and sent. Returns the
    // generation.
    std::uint64_t Choose(const SegmentationKeys &keys);
    // The newest command again (the session drops those that come before its renderer); nothing
    // before the first.
    void Resend();
    std::uint64_t Generation() const;

    // A background that failed: the number of its notice (1 and up).
    int NoteFailure(const std::string &path, const std::string &stillPath);
    // The background of a notice's number, as the command named it; false for a number not (or
    // no longer) kept.
    bool Failure(int code, std::string &path, std::string &stillPath) const;

private:
    struct Failed {
        int code;
        std::string path;
        std::string stillPath;
    };
    static constexpr std::size_t kFailuresKept = 16;

    mutable std::mutex m_lock;
    SendFn m_send;
    std::uint64_t m_generation = 0;
    std::string m_newest;
    int m_failureCount = 0;
    std::deque<Failed> m_failures;
};
