#pragma once
// The capture library's log: every message goes, with its level, to one process-wide callback
// that the library's user installs; without one, messages are dropped.

#include "DShowTypes.h"

#include <string>

namespace DShow {

enum class LogType : int32_t { Error = 0, Warning = 1, Info = 2, Debug = 3 };

// The message is valid only during the call. Called on whichever thread reports.
using LogCallback = void (*)(LogType type, const char16_t *message, void *param);

// Set once at start-up, before any device work; a null callback switches the log off.
DSHOW_EXPORT void SetLogCallback(LogCallback callback, void *param);

// printf-style UTF-8 formats; the message is delivered as UTF-16 of at most 4095 units, cut on a
// character boundary.
DSHOW_EXPORT void LogError(const char *format, ...) __attribute__((format(printf, 1, 2)));
DSHOW_EXPORT void LogWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
DSHOW_EXPORT void LogInfo(const char *format, ...) __attribute__((format(printf, 1, 2)));
DSHOW_EXPORT void LogDebug(const char *format, ...) __attribute__((format(printf, 1, 2)));

// "%s (0x%08lX): %s": the message, the code, the system text of the code.
DSHOW_EXPORT void LogErrorHr(const char *message, HRESULT hr);
DSHOW_EXPORT void LogWarningHr(const char *message, HRESULT hr);
DSHOW_EXPORT void LogInfoHr(const char *message, HRESULT hr);
DSHOW_EXPORT void LogDebugHr(const char *message, HRESULT hr);

// The system's text for a code: strerror for errno codes, av_strerror for FFmpeg's, a fixed text
// for the library's own; empty when there is none.
DSHOW_EXPORT std::string FormatSystemMessage(HRESULT hr);

// Cuts a UTF-16 text to at most maxUnits code units without splitting a surrogate pair.
DSHOW_EXPORT std::u16string CutToUnits(std::u16string text, size_t maxUnits);

} // namespace DShow
