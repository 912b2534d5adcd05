#pragma once
// What the fuzz targets share: a private user folder per process (HOME, XDG_CONFIG_HOME and
// TMPDIR point into it), one application object, silenced Qt messages, and helpers that lay the
// fuzzer's bytes out as files.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace tvc::fuzz {

// Once per process, before the first input and before anything reads the environment.
void setUp();
// The private folder of this process; removed at exit.
QString root();
// Called first for every input: keeps the log files of the process from growing without end.
void nextInput();
// Replaces the file (its folder is made); false when it cannot be written.
bool writeFile(const QString &path, const QByteArray &data);
// The whole input as the file of that name in root(); its path.
QString writeInput(const QString &name, const uint8_t *data, size_t size);
// The input cut at each line "--": several files from one input. Always maxParts parts; missing
// ones are empty.
QList<QByteArray> splitParts(const uint8_t *data, size_t size, int maxParts);
// Reports a broken promise of the code under test as a crash, so the fuzzer keeps the input.
[[noreturn]] void fault(const char *what, const QString &detail = QString());

} // namespace tvc::fuzz
