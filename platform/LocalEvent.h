#pragma once
// An event inside one process: set from any thread, waited on alone or as one of a set
// (the lowest signalled index wins). Manual-reset events stay set until reset; auto-reset ones
// go back to not set when a wait returns them.

#include "tvcplatform_global.h"

#include <vector>

namespace tvc::platform {

class TVCPLATFORM_API LocalEvent {
public:
    enum class ResetMode { Manual, Auto };
    // waitAny's answer when the time ran out.
    static constexpr int TimedOut = -1;

    explicit LocalEvent(ResetMode mode = ResetMode::Manual, bool initiallySet = false);
    ~LocalEvent();
    LocalEvent(const LocalEvent &) = delete;
    LocalEvent &operator=(const LocalEvent &) = delete;

    void set();
    void reset();
    bool isSet() const;
    // True when the event was set within timeoutMs (< 0: no limit).
    bool wait(int timeoutMs = -1);

    // The index of the first set event of the list, or TimedOut; an auto-reset event returned
    // is reset. Null entries are skipped.
    static int waitAny(const std::vector<LocalEvent *> &events, int timeoutMs = -1);

private:
    ResetMode m_mode;
    bool m_set;
};

} // namespace tvc::platform
