#pragma once
// A 64-byte pattern that a child writes into its memory at run time (its program file does not
// hold it), for a test to look for in the child's dump. Byte i of the pattern is i * 37 + seed.

#include <QByteArray>

namespace tvc::test {

inline QByteArray dumpPattern(unsigned seed)
{
    QByteArray pattern(64, '\0');
    for (int i = 0; i < pattern.size(); ++i)
        pattern[i] = char(static_cast<unsigned char>(i * 37 + seed));
    return pattern;
}

} // namespace tvc::test
