#pragma once
// The dark theme's Qt plug-in: loading it makes the theme's resources available.

#include <QObject>

class ThemeDarkPlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "com.kelto.talvocast.theme/1.0")

public:
    explicit ThemeDarkPlugin(QObject *parent = nullptr);
};
