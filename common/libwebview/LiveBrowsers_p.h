#pragma once
// The browsers that exist now, each with the Qt object it is part of, so that a Browser pointer can
// be checked without touching the object behind it.

#include <QObject>

namespace tvc::browser {

class Browser;

class LiveBrowsers {
public:
    static void add(const Browser *browser, const QObject *object);
    static void remove(const Browser *browser);
    // Null when the browser does not exist (any more).
    static const QObject *objectOf(const Browser *browser);
};

} // namespace tvc::browser
