#pragma once
// Values of prefixed command-line arguments such as "--gcc=KR".

#include "libcommonutil_global.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Searches argv[1] .. argv[argc - 1] (never the program name); the first argument that starts
// with the prefix wins, and the result points just past the prefix inside it.
LIBCOMMONUTIL_API std::optional<const char *> tvc_cmdline_get_arg(int argc, const char *const argv[],
                                                                  const char *prefix);
// Searches the whole list, element 0 included.
LIBCOMMONUTIL_API std::optional<QString> tvc_cmdline_get_arg(const QStringList &arguments,
                                                             const QString &prefix);

// A matching argument that is not a number of the width gives a present 0.
LIBCOMMONUTIL_API std::optional<int16_t> tvc_cmdline_get_int16_arg(const QStringList &arguments,
                                                                   const QString &prefix);
LIBCOMMONUTIL_API std::optional<int32_t> tvc_cmdline_get_int32_arg(const QStringList &arguments,
                                                                   const QString &prefix);
LIBCOMMONUTIL_API std::optional<int64_t> tvc_cmdline_get_int64_arg(const QStringList &arguments,
                                                                   const QString &prefix);
LIBCOMMONUTIL_API std::optional<uint16_t> tvc_cmdline_get_uint16_arg(const QStringList &arguments,
                                                                     const QString &prefix);
LIBCOMMONUTIL_API std::optional<uint32_t> tvc_cmdline_get_uint32_arg(const QStringList &arguments,
                                                                     const QString &prefix);
LIBCOMMONUTIL_API std::optional<uint64_t> tvc_cmdline_get_uint64_arg(const QStringList &arguments,
                                                                     const QString &prefix);
