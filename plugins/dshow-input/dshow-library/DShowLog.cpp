/*
 * Formats log messages and passes them as UTF-16 to the installed callback, and turns result codes
 * into readable text. The printf-style functions go through Format and the Hr variants through
 * FormatHr; both end in Deliver, which converts, shortens and calls out on the reporting thread.
 * The callback and its parameter are the only shared state, held in two separate atomics, so the
 * order in which they are written matters.
 */
#include "DShowLog.h"

#include "Text.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace DShow {

namespace {

std::atomic<LogCallback> g_callback{nullptr};
std::atomic<void *> g_param{nullptr};

constexpr size_t kMaxUnits = 4095;

void Deliver(LogType type, const std::string &utf8)
{
    // Loaded once into a local, so that a callback removed by another thread after the test cannot
    // turn the call into one through null.
    LogCallback callback = g_callback.load();
    if (!callback)
        return;
    const std::u16string message = CutToUnits(FromUtf8(utf8), kMaxUnits);
    callback(type, message.c_str(), g_param.load());
}

void Format(LogType type, const char *format, va_list args)
{
    // Checked before formatting, so that messages cost almost nothing while no callback is
    // installed.
    if (!g_callback.load())
        return;
    va_list copy;
    // The first vsnprintf uses up args, so a second pass over the same arguments needs its own
    // copy, made beforehand. Each way out must end that copy.
    va_copy(copy, args);
    char small[512];
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    if (needed < 0) {
        va_end(copy);
        return;
    }
    // The returned length leaves out the terminating zero: 511 characters still fit the stack
    // buffer, while 512 need the second pass with 513 bytes.
    if (size_t(needed) < sizeof small) {
        va_end(copy);
        Deliver(type, std::string(small, size_t(needed)));
        return;
    }
    std::vector<char> big(size_t(needed) + 1);
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    Deliver(type, std::string(big.data(), size_t(needed)));
}

void FormatHr(LogType type, const char *message, HRESULT hr)
{
    if (!g_callback.load())
        return;
    char code[16];
    // The cast to 32 unsigned bits keeps a negative code from being sign-extended where long has
    // 64 bits; E_FAIL prints as 0x80004005.
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(uint32_t(hr)));
    // The message is joined on and never used as a format, so percent signs in it come out as
    // written.
    Deliver(type, std::string(message ? message : "") + " (" + code + "): " + FormatSystemMessage(hr));
}

} // namespace

HRESULT HResultFromAv(int averror)
{
    if (averror >= 0)
        return S_OK;
    // Errno values are small, while FFmpeg's own codes are negated four-character tags far below
    // this bound. For example, -12 becomes 0x8007000C.
    if (averror > -0x10000)
        return HResultFromErrno(-averror);
    return averror;
}

void SetLogCallback(LogCallback callback, void *param)
{
    // The parameter goes first, so that a thread which already sees the new callback cannot still
    // pick up the old parameter.
    g_param.store(param);
    g_callback.store(callback);
}

// Defines both forms of one level. A variadic function cannot pass its arguments on directly, so
// each wrapper opens the list, gives it to Format and closes it again.
#define TVC_DSHOW_LOG_FN(name, level)                                                                                  \
    void name(const char *format, ...)                                                                                 \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        Format(level, format, args);                                                                                   \
        va_end(args);                                                                                                  \
    }                                                                                                                  \
    void name##Hr(const char *message, HRESULT hr) { FormatHr(level, message, hr); }

TVC_DSHOW_LOG_FN(LogError, LogType::Error)
TVC_DSHOW_LOG_FN(LogWarning, LogType::Warning)
TVC_DSHOW_LOG_FN(LogInfo, LogType::Info)
TVC_DSHOW_LOG_FN(LogDebug, LogType::Debug)

#undef TVC_DSHOW_LOG_FN

std::string FormatSystemMessage(HRESULT hr)
{
    // These texts must be tried before the errno branch: HR_GEN_FAILURE also starts with 0x8007
    // and would otherwise be looked up as errno 31.
    switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_FAIL: return "Unspecified error";
    case VFW_E_ALREADY_CONNECTED: return "The operation cannot be performed because the pins are already connected.";
    case VFW_E_NOT_CONNECTED: return "The operation cannot be performed because the pins are not connected.";
    case VFW_E_NO_ALLOCATOR: return "No sample buffer allocator is available.";
    case VFW_E_NOT_FOUND: return "The object was not found.";
    case VFW_E_CANNOT_RENDER: return "No combination of filters could be found to render the stream.";
    case VFW_E_NOT_STOPPED: return "The operation could not be performed because the filter is not stopped.";
    case VFW_E_TYPE_NOT_ACCEPTED: return "This media type is not accepted.";
    case HR_NO_SYSTEM_RESOURCES: return "Insufficient system resources exist to complete the requested service.";
    case HR_GEN_FAILURE: return "A device attached to the system is not functioning.";
    default: break;
    }
    const auto code = uint32_t(hr);
    if ((code & 0xFFFF0000u) == 0x80070000u) {
        char buffer[256];
        const int error = int(code & 0xFFFFu);
        // The GNU strerror_r returns its text (which may not be the buffer).
        const char *text = strerror_r(error, buffer, sizeof buffer);
        return text ? text : "";
    }
    // Remaining failures are offered to FFmpeg; a code it does not know falls through to the empty
    // text, as do success codes other than S_OK.
    if (hr < 0) {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        if (av_strerror(hr, buffer, sizeof buffer) == 0)
            return buffer;
    }
    return {};
}

// The result may be one unit shorter than the limit: if units 4095 and 4096 form a pair, a limit
// of 4095 leaves 4094.
std::u16string CutToUnits(std::u16string text, size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    size_t cut = maxUnits;
    // Never leave a high surrogate without its low half.
    if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] < 0xDC00)
        --cut;
    text.resize(cut);
    return text;
}

} // namespace DShow
