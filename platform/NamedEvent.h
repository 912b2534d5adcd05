#pragma once
// An event with a name, shared by the processes of one user: the creator owns and waits on it,
// any process of the same user that opens it can set it. Manual-reset by default; an auto-reset
// event goes back to not signalled when a wait returns Signalled.
//
// Linux form: the creator holds an exclusive lock on <runtime>/<name>.event-lock (the event
// exists exactly as long as that lock is held, so a crashed owner leaves no stale event) and
// receives "set" datagrams on <runtime>/<name>.event, accepting only senders of its own user.
// A handle from openWaitable binds a socket of its own, <runtime>/<name>.event.w<pid>-<n>, and
// every set, from any handle, also goes to each such waiter.

#include "tvcplatform_global.h"

#include <QString>

#include <atomic>
#include <memory>

namespace tvc::platform {

class TVCPLATFORM_API NamedEvent {
public:
    enum class WaitResult { Signalled, TimedOut, Failed };
    enum class ResetMode { Manual, Auto };

    ~NamedEvent();
    NamedEvent(const NamedEvent &) = delete;
    NamedEvent &operator=(const NamedEvent &) = delete;

    // Creates the event, not signalled. When another process holds it already, returns null and
    // sets *alreadyExists; null without that flag when the event cannot be made at all.
    static std::unique_ptr<NamedEvent> create(const QString &name, bool *alreadyExists = nullptr,
                                              ResetMode mode = ResetMode::Manual);
    // Opens an event that another process (or this one) created; null when there is none.
    static std::unique_ptr<NamedEvent> open(const QString &name);
    // The same, for a handle that waits too: it sees every set made after it was opened.
    static std::unique_ptr<NamedEvent> openWaitable(const QString &name, ResetMode mode = ResetMode::Manual);
    // Whether an event of that name exists now.
    static bool exists(const QString &name);

    bool isOwner() const;
    bool isValid() const;
    QString name() const;

    // Signals the event; a manual-reset one stays signalled until reset. False when closed or
    // unreachable.
    bool set();
    // Owner or waitable handle: back to not signalled; signals received so far are absorbed.
    void reset();
    // Owner or waitable handle: blocks until the event is signalled (timeoutMs < 0: no limit).
    // Failed on a closed handle or one from open().
    WaitResult wait(int timeoutMs = -1);
    // Releases the handle; an owner's event ceases to exist. A wait in progress returns Failed.
    void close();

private:
    NamedEvent();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tvc::platform
