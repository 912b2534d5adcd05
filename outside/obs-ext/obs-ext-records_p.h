#pragma once
// Inside obs-ext: the slots of a source's extended type for the source calls of other groups.

#include "obs-ext-records.h"

// Whether the source's type is extended; ext gets its slots (zeroed for any other type).
bool tvc_source_ext_slots(const obs_source_t *source, tvc_source_ext_info *ext);
