/*
 * Brings up the servers in order of dependence: nginx first, because the services are started with
 * its URL, then the user folder, whose settings and user record come from the services. start()
 * ends at the first failure and leaves the reason in m_error.
 */
#include "LivePeers.h"

#include "TestEnvironment.h"

#include "file-helpers.h"

#include <QDir>
#include <QSettings>

namespace tvc::test {

bool LivePeers::start(const QString &userFolder)
{
    m_userFolder = userFolder.isEmpty() ? TestEnvironment::userFolder() : userFolder;
    if (!nginx.start()) {
        m_error = QStringLiteral("nginx: ") + nginx.error();
        return false;
    }
    if (!services.start(nginx.serverUrl())) {
        m_error = QStringLiteral("the local services: ") + services.error();
        return false;
    }
    if (!signIn(services, m_userFolder)) {
        m_error = QStringLiteral("the user folder %1 could not be written").arg(m_userFolder);
        return false;
    }
    return true;
}

QString LivePeers::servicesIni() const
{
    return m_userFolder + QStringLiteral("/services.ini");
}

bool LivePeers::setServiceSetting(const QString &key, const QVariant &value) const
{
    QSettings ini(servicesIni(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/") + key, value);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool LivePeers::signIn(const ServicesStandIn &services, const QString &userFolder)
{
    // The folder must exist before the cache is written into it. mkpath also succeeds when it is
    // already there, and a failed step skips those after it.
    return QDir().mkpath(userFolder + QStringLiteral("/user"))
           && services.writeServiceSettings(userFolder + QStringLiteral("/services.ini"))
           && tvc_write_json_cbor(userFolder + QStringLiteral("/user/cache"), services.userRecord());
}

} // namespace tvc::test
