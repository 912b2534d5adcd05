// The installer's description of the machine and the product, and its log set-up.
#include "CommonFunctions.h"

#include "HardwareInfo.h"
#include "Registry.h"
#include "SetupRecords.h"
#include "file-helpers.h"

#include <tracelog.h>
#include <tvc-version.h>

#include <QFile>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSettings>
#include <QSysInfo>
#include <QUuid>

namespace CommonFunctions {

namespace {

QString updateSessionPath()
{
    return getUserPath(QStringLiteral("TalvoCast/updates/updateSession.ini"));
}

} // namespace

QString readUpdateSessionValue(const QString &key)
{
    if (!QFile::exists(updateSessionPath()))
        return {};
    return QSettings(updateSessionPath(), QSettings::IniFormat).value(key).toString();
}

QString getUpdateSession()
{
    return readUpdateSessionValue(QStringLiteral("talvoSession"));
}

QString getUpdateProjectVersion()
{
    return readUpdateSessionValue(QStringLiteral("updateProjectVersion"));
}

void removeUpdateSessionFile()
{
    QFile::remove(updateSessionPath());
}

QByteArray getHashedUserCode()
{
    QJsonObject cache;
    if (!tvc_read_json_cbor(cache, getUserPath(QStringLiteral("TalvoCast/user/cache"))))
        return {};
    return cache.value(QStringLiteral("hashedUserCode")).toString().toUtf8();
}

void initLog()
{
    tvc_log_init("TalvoSetup", "", getCurrentVersion().toUtf8().constData(), "talvsetup-log");
    tvc_add_global_field("SetupSession", QUuid::createUuid().toString().toUtf8().constData(), TVC_SET_TAG_GENERAL);
    tvc_add_global_field("processName", "TalvoSetup", TVC_SET_TAG_GENERAL);
    tvc_add_global_field("cpuName", getCpuName().toUtf8().constData(), TVC_SET_TAG_GENERAL);
    const QString session = getUpdateSession();
    if (!session.isEmpty()) {
        tvc_add_global_field("talvoSession", session.toUtf8().constData(), TVC_SET_TAG_GENERAL);
        tvc_add_global_field("updateProjectVersion", getUpdateProjectVersion().toUtf8().constData(),
                             TVC_SET_TAG_GENERAL);
    }
    // An update session is this run's alone: the next start no longer carries it.
    removeUpdateSessionFile();
    const QByteArray user = getHashedUserCode();
    if (!user.isEmpty())
        tvc_set_user_id(user.constData(), TVC_SET_TAG_GENERAL);
}

void cleanupLog()
{
    tvc_log_cleanup();
}

QString fnv1a64Hex(const QString &text)
{
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString getHashMac()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        // Tunnels have no hardware address; every machine would share the hash of nothing.
        const QString address = interface.hardwareAddress();
        if (address.isEmpty() || address == QLatin1String("00:00:00:00:00:00"))
            continue;
        return fnv1a64Hex(address);
    }
    return {};
}

QString getCpuName()
{
    return tvc::platform::processorName();
}

QStringList getGpuNames()
{
    QStringList names;
    for (const auto &adapter : tvc::platform::graphicsAdapters())
        names << adapter.name;
    return names;
}

QString getMemorySize()
{
    return QStringLiteral("%1MB").arg(tvc::platform::totalMemoryMiB());
}

QString getOsInfo()
{
    return QStringList{
        QStringLiteral("boot ID :") + QString::fromUtf8(QSysInfo::bootUniqueId()),
        QStringLiteral("ABI :") + QSysInfo::buildAbi(),
        QStringLiteral("build CPU Arch :") + QSysInfo::buildCpuArchitecture(),
        QStringLiteral("current Arch :") + QSysInfo::currentCpuArchitecture(),
        QStringLiteral("kernel Type :") + QSysInfo::kernelType(),
        QStringLiteral("nernel version :") + QSysInfo::kernelVersion(),
        QStringLiteral("product type :") + QSysInfo::productType(),
        QStringLiteral("product version :") + QSysInfo::productVersion(),
    }.join(QLatin1Char('\n'));
}

QString getCurrentVersion()
{
    // The installer carries the version library of the product it installs (package.sh stamps
    // both with the package's version).
    const QString version = QString::fromLatin1(tvc_version_text()).trimmed();
    writeLog(QStringLiteral("INFO"), QStringLiteral("version ") + version);
    return version.simplified();
}

QString getInstalledVersion()
{
    return tvc::platform::registryValue(SetupRecords::uninstallKey(), QStringLiteral("DisplayVersion")).toString();
}

} // namespace CommonFunctions
