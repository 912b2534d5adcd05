/*
 * Keeps the registered platform kinds in one process-wide list under a mutex and finds them by a
 * linear search. The look-ups return pointers into the list, which stay valid because entries are
 * never removed.
 */
#include "TVCPlatformKinds.h"

#include <QMutex>
#include <QMutexLocker>

#include <list>

namespace {

// Made on first use, so the registrars of any file may run first; entries never move.
struct Kinds {
    QMutex mutex;
    std::list<TVCPlatformKind> list;
};

Kinds &kinds()
{
    // Never deleted, so the list also outlives the static objects of other sources.
    static Kinds *all = new Kinds;
    return *all;
}

} // namespace

void TVCPlatformKinds::add(const TVCPlatformKind &kind)
{
    Kinds &all = kinds();
    QMutexLocker locker(&all.mutex);
    for (TVCPlatformKind &known : all.list) {
        if (known.type == kind.type) {
            // Overwritten in place: a pointer from an earlier look-up now shows the new kind.
            known = kind;
            return;
        }
    }
    all.list.push_back(kind);
}

const TVCPlatformKind *TVCPlatformKinds::byType(int type)
{
    Kinds &all = kinds();
    QMutexLocker locker(&all.mutex);
    for (const TVCPlatformKind &kind : all.list)
        if (kind.type == type)
            return &kind;
    return nullptr;
}

const TVCPlatformKind *TVCPlatformKinds::byChannelName(const QString &channelName)
{
    Kinds &all = kinds();
    QMutexLocker locker(&all.mutex);
    for (const TVCPlatformKind &kind : all.list)
        if (kind.channelName == channelName)
            return &kind;
    return nullptr;
}
