#pragma once
// What the login plug-ins' tests stand on: the studio's application object with its global
// configuration, its frontend API object (the registry, the sign-in browser), and the service
// settings of "services.ini".

#include "TVCApp.h"
#include "TVCStudioAPI.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QSettings>

#include <util/config-file.h>

namespace login_test {

inline bool startStudio()
{
    const QString user = tvc::test::TestEnvironment::userFolder();
    for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
        if (!QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)))
            return false;
    auto *app = qobject_cast<TVCApp *>(qApp);
    if (!app || !app->InitGlobalConfig())
        return false;
    TVCStudioAPI::Create(nullptr);
    return true;
}

inline config_t *global()
{
    return static_cast<TVCApp *>(qApp)->GlobalConfig();
}

inline void setServices(const QMap<QString, QString> &values)
{
    QSettings services(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/services.ini"),
                       QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        services.setValue(QStringLiteral("Services/") + it.key(), it.value());
}

// The text of global.ini as written on disk.
inline QByteArray globalFile()
{
    QFile file(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/global.ini"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace login_test
