// The libobs module: its entry points and the factory of the engine object.

#include "BrowserSource.h"
#include "QCefImpl.h"
#include "obs-browser_global.h"

#include <obs-module.h>
#include <util/bmem.h>

#include <QStandardPaths>

OBS_DECLARE_MODULE()
OBS_MODULE_USE_DEFAULT_LOCALE("obs-browser", "en-US")

namespace {

// The module's configuration folder, or beside the user folder when libobs was started without one.
QString storageRoot()
{
    QString root;
    // Without libobs (the module opened directly) there is no module and no configuration folder.
    if (obs_current_module()) {
        if (char *path = obs_module_config_path("storage")) {
            root = QString::fromUtf8(path);
            bfree(path);
        }
    }
    if (root.isEmpty()) {
        root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/TalvoCast/plugin_config/obs-browser/storage");
    }
    return root;
}

} // namespace

bool obs_module_load(void)
{
    // Scenes' pages: the studio handles this id, and no other module of the program gives it.
    browser_source_register();
    return true;
}

void obs_module_unload(void)
{
    browser_source_unload();
}

MODULE_EXPORT const char *obs_module_name(void)
{
    return "Browser";
}

MODULE_EXPORT const char *obs_module_description(void)
{
    return "Web pages in the program's widgets, on Qt WebEngine";
}

extern "C" OBS_BROWSER_API QCef *obs_browser_create_qcef(void)
{
    return QCefImpl::create(storageRoot());
}
