#pragma once
// The developer test switches of the engine check, read from the product's registry key.

#include <QString>

namespace tvc::enginecheck {

// On when the value reads exactly "true"; a missing value, another text, a value longer than
// 128 bytes or a read error is off.
bool switchOn(const QString &keyPath, const char *valueName);
// "DevServer" and "TestMode" both on.
bool testModeOn(const QString &keyPath);

} // namespace tvc::enginecheck
