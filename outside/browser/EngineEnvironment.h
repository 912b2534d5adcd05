#pragma once
// Prepares the process environment that Qt WebEngine reads when its engine starts: Chromium
// switches that keep it off the network, and no sandbox when (and only when) it runs as root.

#include <QByteArray>

class EngineEnvironment {
public:
    // The flag text to use: `existing` followed by each switch it lacks.
    static QByteArray chromiumFlags(const QByteArray &existing, bool runningAsRoot);
    // Writes QTWEBENGINE_CHROMIUM_FLAGS (and QTWEBENGINE_DISABLE_SANDBOX as root) where they
    // lack something; call it before the first profile or page exists (a program best calls it
    // in its entry, before its threads start).
    static void prepare();
    static bool runningAsRoot();
};
