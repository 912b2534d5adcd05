#include "frontkit-machine.h"

#include <QByteArray>
#include <QNetworkInterface>

#include <cstdint>

QString tvc_get_mac_address()
{
    const auto needed = QNetworkInterface::IsUp | QNetworkInterface::IsRunning;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if ((flags & needed) != needed || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QString address = interface.hardwareAddress();
        if (!address.isEmpty())
            return address;
    }
    return QString();
}

QString tvc_fnv1a_hex(const QString &text)
{
    uint64_t hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString tvc_salted_mac_hash(const QString &salt)
{
    return tvc_fnv1a_hex(salt + tvc_get_mac_address());
}
