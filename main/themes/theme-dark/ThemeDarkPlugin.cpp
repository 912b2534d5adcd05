#include "ThemeDarkPlugin.h"

ThemeDarkPlugin::ThemeDarkPlugin(QObject *parent) : QObject(parent)
{
    // The resources are compiled in and registered when the module is loaded.
    Q_INIT_RESOURCE(theme_dark);
}
