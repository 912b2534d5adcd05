#pragma once

// Symbols are hidden by default; this marks what the library exports.
#define LIBRESZIP_API __attribute__((visibility("default")))
