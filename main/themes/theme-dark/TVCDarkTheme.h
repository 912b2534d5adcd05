#pragma once
// The dark theme's Qt plug-in. Loading the library is all it takes: the resource tree is
// registered while the library is loaded, and the plug-in object itself does nothing.

#include <QObject>

class TVCDarkTheme : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "talvo.themes.DarkTheme")
};
