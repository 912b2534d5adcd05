#pragma once
// The single-instance check: the first studio of a user owns the named event "TalvoCast".

#include "NamedEvent.h"

#include <memory>

// Name of the single-instance event.
extern const char *const k_single_instance_event_name;

// Opens the event (another instance runs) or creates it (this one is first; it is then not
// signalled). *otherInstance tells which; the handle is null only when neither was possible.
// The caller of a second instance sets the event and closes the handle.
std::unique_ptr<tvc::platform::NamedEvent> tvc_single_instance_check(bool *otherInstance);
