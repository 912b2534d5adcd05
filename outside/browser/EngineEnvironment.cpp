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
    const bool asRoot = runningAsRoot();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), asRoot));
    if (asRoot) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

bool EngineEnvironment::runningAsRoot()
{
    return ::geteuid() == 0;
}
