#pragma once
// The advanced output mode's helpers that others use too.

#include <obs.h>

// The libobs data of the JSON file of that name in the current profile's folder; an empty data
// object when the path cannot be formed, the file cannot be read or is not JSON. The caller
// releases it.
obs_data_t *GetDataFromJsonFile(const char *file);
