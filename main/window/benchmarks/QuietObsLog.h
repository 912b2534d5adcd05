#pragma once
// Benchmarks print their table on stdout: libobs's own lines go to stderr, warnings and errors only.

#include <util/base.h>

#include <cstdarg>
#include <cstdio>

inline void tvcQuietObsLog()
{
    base_set_log_handler(
        [](int level, const char *format, va_list args, void *) {
            if (level <= LOG_WARNING) {
                vfprintf(stderr, format, args);
                fputc('\n', stderr);
            }
        },
        nullptr);
}
