#pragma once
// What the installer's command line asks for.

#include <QString>
#include <QStringList>

struct SetupArguments {
    int mode = 0; // 0 install, 1 uninstall
    QString argumentPath;
};

// Mode 1 when any positional argument is "uninstall" (case ignored); the second positional
// argument, when there is one, is the argument path.
SetupArguments parseSetupArguments(const QStringList &positional);
