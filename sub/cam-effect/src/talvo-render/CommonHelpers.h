#pragma once
// Free helpers that the renderer shares with the camera capture library and the effect session:
// text conversion, the program's folders, the processor name, a microsecond clock and whole-file
// reading and writing. Text is UTF-8 in std::string; wide text is UTF-16 in std::u16string.
// None reports an error: a failure gives an empty result or no effect.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A null input gives an empty result. "Ansi" is the code set of the process's locale (LC_CTYPE);
// characters it cannot hold become '?', ill-formed input U+FFFD.
std::u16string Utf8ToWide(const char *text);
std::string WideToUtf8(const char16_t *text);
std::u16string AnsiToWide(const char *text);
std::string WideToAnsi(const char16_t *text);
std::string AnsiToUtf8(const char *text);
std::string Utf8ToAnsi(const char *text);

// The running program's folder with a '/' appended; empty when /proc/self/exe cannot be read.
std::string GetModuleDirectory();
// GetModuleDirectory() + "data/talvo-studio".
std::string GetDataDirectory();
// $XDG_CONFIG_HOME (default ~/.config) + "/TalvoCast"; the folder is not created.
std::string GetAppDataDirectory();
// The first processor's "model name" from /proc/cpuinfo; empty when there is none.
std::string GetCpuName();
// Monotonic microseconds (CLOCK_MONOTONIC).
std::uint64_t GetTimeMicroseconds();
// Milliseconds of the multimedia timer: CLOCK_MONOTONIC, wrapping at 32 bits.
std::uint32_t MultimediaTimeMs();

// The whole file's bytes; empty when it cannot be opened.
std::string ReadFileText(const std::string &path);
// Replaces the file with the bytes whole (a temporary file renamed over it); nothing when it cannot
// be written.
void WriteFileText(const void *data, std::size_t length, const std::string &path);
// Size of an open file by seeking to its end and back; 0 for no file.
std::int64_t GetFileSize(std::FILE *file);

// text with the first occurrence of find replaced; an empty find inserts at the front.
std::string ReplaceFirst(const std::string &text, const std::string &find, const std::string &replacement);
