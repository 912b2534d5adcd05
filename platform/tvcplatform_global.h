#pragma once

// Symbols are hidden by default; this marks what the library exports.
#define TVCPLATFORM_API __attribute__((visibility("default")))
