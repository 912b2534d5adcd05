/*
 * Reads the version numbers of the running system and of single files, and turns the system's
 * numbers into a display name. File versions go through a function pointer set up once per
 * process. The system version is worked out on first use under the global mutex and then served
 * from a cache without locking. The name is built from that cached version, except where the
 * system is not Windows and supplies its own name.
 */
#include "get_win_ver.h"
#include "get_win_ver_p.h"

#include "app-state.h"
#include "log-callbacks_p.h"

#include <FileVersion.h>
#include <ProcessPaths.h>
#include <Registry.h>
#include <SystemVersion.h>

#include <QVariant>

#include <atomic>
#include <mutex>

namespace {

constexpr const char *Module = "libcommonutil/get_win_ver";

using ReadFileVersion = tvc::platform::FileVersionStatus (*)(const QString &, tvc::platform::FileVersion *);
// Null until load_version_functions has succeeded, so call through it only after that returned
// true.
ReadFileVersion read_file_version = nullptr;

// The version reader lives in the platform core library, which this library links; finding it
// keeps the once-per-process contract of loading a version library.
bool load_version_functions()
{
    // The flag is spent even when the library is not found: the error is logged once and later
    // calls return false without another try.
    static std::once_flag once;
    std::call_once(once, [] {
        if (tvc::platform::loadedModulePath(QStringLiteral("libtvcplatformcore")).isEmpty()) {
            TVC_LOG0(error, Module, "Failed to load windows version library");
            return;
        }
        read_file_version = &tvc::platform::readFileVersion;
        if (!read_file_version)
            TVC_LOG0(error, Module, "Failed to load windows version functions");
    });
    return read_file_version != nullptr;
}

} // namespace

bool tvc_get_win_dll_ver(tvc_win_ver_t &ver, const QString &path)
{
    if (!load_version_functions())
        return false;

    using tvc::platform::FileVersionStatus;
    // Kept in a local because the log calls take a raw pointer into these bytes.
    const QByteArray utf8 = path.toUtf8();
    tvc::platform::FileVersion version;
    switch (read_file_version(path, &version)) {
    case FileVersionStatus::Ok:
        ver = tvc_win_ver_t{version.major, version.minor, version.build, version.revision};
        return true;
    case FileVersionStatus::NoFile:
        TVC_LOG1(error, Module, "Failed to get %s version info size", utf8.constData());
        return false;
    case FileVersionStatus::Unreadable:
        TVC_LOG1(error, Module, "Failed to get %s version info", utf8.constData());
        return false;
    case FileVersionStatus::NoVersion:
        break;
    }
    TVC_LOG1(error, Module, "Failed to get %s version info value", utf8.constData());
    return false;
}

tvc_win_ver_t tvc_get_win_ver()
{
    // cached is written once, before filled is released, so a reader that sees filled true may
    // copy it without the lock.
    static std::atomic<bool> filled{false};
    static tvc_win_ver_t cached{};
    if (filled.load(std::memory_order_acquire))
        return cached;

    const std::lock_guard<std::recursive_mutex> lock(tvc_global_mutex());
    // Looked at again under the lock, as another thread may have filled the cache while this one
    // waited.
    if (!filled.load(std::memory_order_relaxed)) {
        const tvc::platform::SystemVersion system = tvc::platform::systemVersion();
        tvc_win_ver_t ver{system.major, system.minor, system.build, system.revision};
        if (ver.major == 10) {
            // A missing or non-numeric value leaves ok false and the revision as it was. Otherwise
            // the larger revision wins: 0 from the system and 4046 here give 4046. Above INT32_MAX
            // the cast turns negative, so 4294967295 becomes -1 and loses to 0.
            const QVariant value = tvc::platform::registryValue(
                QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"),
                QStringLiteral("UBR"));
            bool ok = false;
            const qlonglong ubr = value.toLongLong(&ok);
            // A 32-bit value, compared signed.
            if (ok && ubr >= INT32_MIN && ubr <= qlonglong(UINT32_MAX))
                ver.revision = qMax(ver.revision, int32_t(uint32_t(ubr)));
        }
        cached = ver;
        filled.store(true, std::memory_order_release);
    }
    return cached;
}

QString tvc_win_name_for(const tvc_win_ver_t &ver, bool workstation)
{
    // Puts major and minor into one comparable number: 6.1 gives 6 * 256 + 1 = 1537, which is
    // 0x0601. The tests run from newest to oldest, so their order matters.
    const int v = ver.major * 256 + ver.minor;
    if (v >= 0x0A00 && ver.build >= 21664)
        return workstation ? QStringLiteral("Windows 11") : QStringLiteral("Windows Server 2016 Technical Preview");
    if (v >= 0x0A00)
        return workstation ? QStringLiteral("Windows 10") : QStringLiteral("Windows Server 2016 Technical Preview");
    if (v >= 0x0603)
        return workstation ? QStringLiteral("Windows 8.1") : QStringLiteral("Windows Server 2012 r2");
    if (v >= 0x0602)
        return workstation ? QStringLiteral("Windows 8") : QStringLiteral("Windows Server 2012");
    if (v >= 0x0601)
        return workstation ? QStringLiteral("Windows 7") : QStringLiteral("Windows Server 2008 r2");
    if (v >= 0x0600)
        return workstation ? QStringLiteral("Windows Vista") : QStringLiteral("Windows Server 2008");
    return QStringLiteral("Windows Before Vista");
}

QString tvc_get_win_name()
{
    const tvc::platform::SystemVersion system = tvc::platform::systemVersion();
    if (!system.windows)
        return tvc::platform::systemPrettyName();
    return tvc_win_name_for(tvc_get_win_ver(), system.workstation);
}

QString tvc_get_win_name_with_arch()
{
    // The suffix follows the pointer size of this build, so a 32-bit build gives "(x86)" on a
    // 64-bit system too.
    return tvc_get_win_name() + (sizeof(void *) == 8 ? QStringLiteral("(x64)") : QStringLiteral("(x86)"));
}
