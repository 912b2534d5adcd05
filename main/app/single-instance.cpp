/*
 * Opening comes before creating, and a creation that finds the name taken falls back to opening,
 * so the outcome holds when two programs start together.
 */
#include "single-instance.h"

using tvc::platform::NamedEvent;

const char *const k_single_instance_event_name = "TalvoCast";

std::unique_ptr<NamedEvent> tvc_single_instance_check(bool *otherInstance)
{
    *otherInstance = false;
    const QString name = QString::fromLatin1(k_single_instance_event_name);
    if (auto opened = NamedEvent::open(name)) {
        *otherInstance = true;
        return opened;
    }
    bool alreadyExists = false;
    auto created = NamedEvent::create(name, &alreadyExists);
    if (created)
        return created;
    if (alreadyExists) {
        // Another instance made it in between.
        *otherInstance = true;
        // May still yield null, with *otherInstance already true.
        return NamedEvent::open(name);
    }
    return nullptr;
}
