#pragma once

// Symbols are hidden by default; this marks what the plug-in exports.
#define OBS_BROWSER_API __attribute__((visibility("default")))
