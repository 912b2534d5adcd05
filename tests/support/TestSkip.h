#pragma once
// The only reasons a test function may give for not running: something this machine lacks. The
// test entry (tvc::test::exec) fails a program that skipped for any other reason, and the test
// command counts the skips by reason. A second user is lacking only when the test does not run as
// root (root plays one, tests/support/OtherUser.h).

#include <QtTest>

#define TVC_SKIP_NEEDS_HARDWARE(what) QSKIP("needs hardware this machine lacks: " what)
#define TVC_SKIP_NEEDS_FILE_SYSTEM(what) QSKIP("needs a second file system: " what)
#define TVC_SKIP_NEEDS_OTHER_USER(what) QSKIP("needs a second user: " what)
// Only in the sanitizer trees (scripts/sanitize.sh), for a check that a sanitizer's runtime makes
// meaningless; refused in the plain tree, where it never fires.
#define TVC_SKIP_UNDER_SANITIZER(what) QSKIP("not under a sanitizer: " what)

namespace tvc::test {

// The reasons' beginnings, as the macros above write them.
inline constexpr const char *kSkipHardware = "needs hardware this machine lacks: ";
inline constexpr const char *kSkipFileSystem = "needs a second file system: ";
inline constexpr const char *kSkipOtherUser = "needs a second user: ";
inline constexpr const char *kSkipSanitizer = "not under a sanitizer: ";

} // namespace tvc::test
