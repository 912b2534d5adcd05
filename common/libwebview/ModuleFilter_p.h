#pragma once
// Which module files the library lets libobs load when it loads the browser plug-in itself.

#include <QString>

namespace tvc::browser {

class ModuleFilter {
public:
    // True exactly for the wanted binary path, letter case aside ("a//b" and "a/./b" read as "a/b").
    static bool accepts(const QString &binaryPath, const QString &wanted);
};

} // namespace tvc::browser
