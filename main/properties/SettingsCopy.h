#pragma once
// Deep copies of libobs settings: a copy shares no object or array with its original, so one
// thread may edit it while another reads the original.

#include <obs.hpp>

// Every user value of `from` into `to` (objects and arrays copied, not shared).
void tvc_data_copy_values(obs_data_t *to, obs_data_t *from);
// Every default value of `from` as a default of `to`; an object or array default replaces the
// whole item of `to` (its user value too).
void tvc_data_copy_defaults(obs_data_t *to, obs_data_t *from);
// A new object with a deep copy of each user value of `now` that `before` lacks or holds otherwise.
OBSData tvc_data_changed_values(obs_data_t *now, obs_data_t *before);
