#pragma once
// What the wizard's tests stand on: the program's English texts, libobs on the outputs stage and
// a main window whose profile is profileName's basic.ini.
#include "OutputsTestStage.h"
#include "TestEnvironment.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "log-setup.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>

namespace tvc::test {

// The texts from a data folder laid out as the program finds it under the test's root; false
// when they cannot be set up.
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

// The services module's Twitch ingest cache, so that the wizard's ingest refresh finds a list
// loaded and does not wait its full time offline. The servers are on this machine.
inline bool seedTwitchIngests(const QString &pluginConfig)
{
    const QString folder = pluginConfig + QStringLiteral("/rtmp-services");
    QFile cache(folder + QStringLiteral("/twitch_ingests.json"));
    return QDir().mkpath(folder) && cache.open(QIODevice::WriteOnly)
           && cache.write("{\"ingests\": ["
                          "{\"name\": \"US West: Test\", \"url_template\": \"rtmp://127.0.0.1:1/app/{stream_key}\"},"
                          "{\"name\": \"EU: Test\", \"url_template\": \"rtmp://127.0.0.1:2/app/{stream_key}\"},"
                          "{\"name\": \"Asia: Test\", \"url_template\": \"rtmp://127.0.0.1:3/app/{stream_key}\"}]}")
                  > 0;
}

// The started main window, or null (with a warning) when a step fails; profilePath gets the
// profile file's path.
inline TVCBasic *startAutoConfigStudio(OutputsTestStage &stage, const char *session, const QString &profileName,
                                       QString *profilePath)
{
    tvc_log_setup(session, "autoconfig-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
    const QString user = TestEnvironment::userFolder();
    for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
        if (!QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)))
            return nullptr;
    const QString folder = user + QStringLiteral("/basic/profiles/") + profileName;
    if (!seedTwitchIngests(user + QStringLiteral("/plugin_config"))) {
        qWarning("autoconfig test studio: no ingest cache");
        return nullptr;
    }
    if (!App()->InitGlobalConfig() || !loadEnglishTexts(tvc::test::treePath(TVC_LOCALE_DIR)) || !stage.start()
        || !QDir().mkpath(folder)) {
        qWarning("autoconfig test studio: no configuration, texts, libobs or profile folder");
        return nullptr;
    }
    auto *main = new TVCBasic(nullptr, TVCDpiHelper());
    TVCOutputsTestAccess::collectionLoaded(main);
    *profilePath = folder + QStringLiteral("/basic.ini");
    if (!TVCOutputsTestAccess::openProfile(main, *profilePath))
        qWarning("autoconfig test studio: no profile");
    return main;
}

} // namespace tvc::test
