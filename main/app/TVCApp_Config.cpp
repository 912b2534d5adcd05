#include "TVCApp.h"

#include "crash-record.h"
#include "global-config.h"
#include "log-setup.h"
#include "startup-state.h"

#include <QFile>
#include <QFileInfo>

#include <climits>

// The application's configuration members: the global, shopping and cookie files and the defaults
// and settings applied from them.

namespace {

constexpr const char *kModule = "main/main-frame";

} // namespace

bool TVCApp::InitGlobalConfig()
{
    TVC_LOG_FLOW(TVC_LOG_INFO, kModule, "AppInit", "initialize global configuration");
    if (!OpenConfigFile(globalConfig, "TalvoCast/global.ini") ||
        !OpenConfigFile(shoppingConfig, "TalvoCast/kelto_shopping/kelto_shopping.ini") ||
        !OpenConfigFile(cookiesConfig, "TalvoCast/Cache/cookies.ini"))
        return false;

    const StartupOptions &opt = startupOptions();
    MigrateGlobalConfig(globalConfig, opt.startingCollection.c_str(),
                        opt.startingProfile.c_str());
    WriteCrashSessionRecord();
    return InitGlobalConfigDefaults();
}

bool TVCApp::InitGlobalConfigDefaults()
{
    return ::InitGlobalConfigDefaults(globalConfig);
}

void TVCApp::OpenShoppingConfig()
{
    static const char *const name = "TalvoCast/kelto_shopping/kelto_shopping.ini";
    char path[PATH_MAX];
    if (GetConfigPath(path, sizeof(path), name) <= 0)
        return;
    // Only the file goes: a folder of that name, and what it holds, stays.
    const QFileInfo file(QString::fromUtf8(path));
    if (file.isFile() || file.isSymLink())
        QFile::remove(file.filePath());
    if (shoppingConfig) {
        config_close(shoppingConfig);
        shoppingConfig = nullptr;
    }
    config_open(&shoppingConfig, path, CONFIG_OPEN_ALWAYS);
}

bool TVCApp::ApplyWatermarkSetting()
{
    return ::ApplyWatermarkSetting(globalConfig);
}
