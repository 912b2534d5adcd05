#pragma once
// Helpers of the browser library's tests: facts about libobs and the process that start-up
// changes, and the application class the engine tests run in.

#include "application.h"

#include <QApplication>
#include <QDir>
#include <QStringList>

#include <obs-nix-platform.h>
#include <obs.h>

#include <cstdlib>

namespace tvc::test {

// The main program's application class; it runs the library's clean-up as it goes.
using WebViewTestApp = tvc::Application<QApplication>;

struct ProcessFacts {
    QByteArray path;
    QString currentDir;

    static ProcessFacts now() { return {qgetenv("PATH"), QDir::currentPath()}; }
};

inline QStringList loadedObsModules()
{
    QStringList names;
    obs_enum_modules(
        [](void *param, obs_module_t *module) {
            static_cast<QStringList *>(param)->append(QString::fromUtf8(obs_get_module_file_name(module)));
        },
        &names);
    return names;
}

inline bool decoyModuleLoaded()
{
    return std::getenv("TVC_DECOY_MODULE_LOADED") != nullptr;
}

} // namespace tvc::test
