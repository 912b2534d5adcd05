#include "EngineEnvironment.h"

#include <QList>

#include <unistd.h>

namespace {

// Background services, updates and first-run tasks would reach the network on their own.
const char *const kQuietSwitches[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--disable-sync",
    "--no-first-run",
};

// Chromium refuses to start its sandbox as root.
const char kNoSandbox[] = "--no-sandbox";

bool hasSwitch(const QList<QByteArray> &words, const QByteArray &name)
{
    for (const QByteArray &word : words) {
        if (word == name || word.startsWith(name + '=')) {
            return true;
        }
    }
    return false;
}

} // namespace

QByteArray EngineEnvironment::chromiumFlags(const QByteArray &existing, bool asRoot)
{
    QByteArray flags = existing.trimmed();
    const QList<QByteArray> words = flags.simplified().split(' ');
    auto append = [&](const char *name) {
        if (!hasSwitch(words, name)) {
            if (!flags.isEmpty()) {
                flags += ' ';
            }
            flags += name;
        }
    };
    for (const char *name : kQuietSwitches) {
        append(name);
    }
    if (asRoot) {
        append(kNoSandbox);
    }
    return flags;
}

void EngineEnvironment::prepare()
{
    // Written only when it lacks something: a host that prepared it before its threads started
    // sees no write here, beside those threads.
    const bool asRoot = runningAsRoot();
    const QByteArray existing = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray flags = chromiumFlags(existing, asRoot);
    if (flags != existing) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    if (asRoot && qgetenv("QTWEBENGINE_DISABLE_SANDBOX") != "1") {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

bool EngineEnvironment::runningAsRoot()
{
    return ::geteuid() == 0;
}
