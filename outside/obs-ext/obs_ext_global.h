#pragma once

// Symbols are hidden by default; this marks what the library exports.
#define OBS_EXT_API __attribute__((visibility("default")))
