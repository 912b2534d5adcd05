/*
 * Gives exported symbols default visibility in builds that define TALVO_DSHOW_CAPTURE_LIBRARY and
 * expands to nothing elsewhere.
 */
#pragma once

#if defined(TALVO_DSHOW_CAPTURE_LIBRARY)
#define TALVO_DSHOW_CAPTURE_API __attribute__((visibility("default")))
#else
#define TALVO_DSHOW_CAPTURE_API
#endif
