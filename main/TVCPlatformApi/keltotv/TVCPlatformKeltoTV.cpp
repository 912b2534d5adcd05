// The TV platform object and the coordinator's list of them.
#include "TVCPlatformKeltoTV.h"

#include "TVCPlatformApi.h"

QList<TVCPlatformKeltoTV *> TVCPlatformApi::getPlatformKeltoTVList()
{
    QList<TVCPlatformKeltoTV *> list;
    for (TVCPlatformBase *platform : getPlatformsByType(5))
        if (auto *tv = qobject_cast<TVCPlatformKeltoTV *>(platform))
            list.append(tv);
    return list;
}

TVCPlatformKeltoTV::TVCPlatformKeltoTV() = default;

TVCPlatformKeltoTV::~TVCPlatformKeltoTV() = default;

bool TVCPlatformKeltoTV::isServiceErrorHandled(int code)
{
    switch (code) {
    case 10001:
    case 10002:
    case 10003:
    case 10006:
    case 10007:
    case 10008:
    case 10010:
    case -10001:
        return true;
    default:
        return false;
    }
}

QMap<QString, QString> TVCPlatformKeltoTV::parseCookies(const QString &cookieText)
{
    QMap<QString, QString> cookies;
    for (const QString &line : cookieText.split(QLatin1Char('\n'))) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString value = line.mid(equals + 1);
        if (!value.isEmpty())
            cookies.insert(line.left(equals), value);
    }
    return cookies;
}
