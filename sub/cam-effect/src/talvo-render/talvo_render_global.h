#pragma once

// Symbols are hidden by default; this marks what the renderer library exports.
#define TALVO_RENDER_API __attribute__((visibility("default")))
