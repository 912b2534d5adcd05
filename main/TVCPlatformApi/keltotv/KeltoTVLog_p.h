#pragma once
// The TV platform's log lines. A line that names the channel or carries personal values is
// written twice, as tracelog's convention has it: first flagged with the values as they are,
// then unflagged with each personal value masked.

#include "frontkit-masking.h"
#include "log-setup.h"

#include <QByteArray>
#include <QString>

namespace keltotv {

inline const char *kModule = "Platform/KeltoTV";
inline const char *kPrepare = "prepare status: ";

// A value shown whole in the flagged line and masked in the other.
struct Personal {
    QByteArray plain;
    QByteArray masked;
};

inline Personal personal(const QString &text)
{
    return {text.toUtf8(), tvc_masking_person_info(text).toUtf8()};
}

template<typename T> inline const T &pick(const T &value, bool)
{
    return value;
}

inline const char *pick(const Personal &value, bool flagged)
{
    return flagged ? value.plain.constData() : value.masked.constData();
}

template<typename... Args>
inline void logTwice(tvc_log_level_t level, const char *file, int line, const char *format, const Args &...args)
{
    tvc_log_args(true, level, kModule, file, line, format, pick(args, true)...);
    tvc_log_args(false, level, kModule, file, line, format, pick(args, false)...);
}

} // namespace keltotv

#define KTV_INFO(...) keltotv::logTwice(TVC_LOG_INFO, __FILE__, __LINE__, __VA_ARGS__)
#define KTV_ERROR(...) keltotv::logTwice(TVC_LOG_ERROR, __FILE__, __LINE__, __VA_ARGS__)
