#pragma once

// Symbols are hidden by default; this marks what the library exports.
#define FRONTEND_API_EXPORT __attribute__((visibility("default")))
