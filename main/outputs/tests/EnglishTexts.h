#pragma once
// The program's English texts for a test, from a data folder laid out as the program finds it
// under the test's root; false when they cannot be set up.
#include "TestEnvironment.h"

#include "TVCApp.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace tvc::test {

inline bool loadEnglishTexts(const QString &localeDir)
{
    const QString program = TestEnvironment::root() + QStringLiteral("/program");
    const QString data = program + QStringLiteral("/data/talvo-studio/");
    if (!QDir().mkpath(data + QStringLiteral("locale"))
        || !QFile::copy(localeDir + QStringLiteral("/en-US.ini"), data + QStringLiteral("locale/en-US.ini")))
        return false;
    QFile locales(data + QStringLiteral("locale.ini"));
    if (!locales.open(QIODevice::WriteOnly) || locales.write("[en-US]\nName=English\nLID=1033\n") < 0)
        return false;
    locales.close();
    const QString previous = QDir::currentPath();
    const bool loaded = QDir::setCurrent(program) && App()->InitLocale();
    QDir::setCurrent(previous);
    return loaded;
}

} // namespace tvc::test
