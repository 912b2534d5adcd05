/*
 * Reads single values from one INI file, opening the settings anew for each value and trimming it.
 * The dev flag only selects the key name, so both server kinds share the same path through the
 * code.
 */
#include "ResServiceSettings.h"

#include "paths.h"

#include <QSettings>

namespace {

QString readValue(const QString &key)
{
    QSettings settings(ResServiceSettings::filePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("resources/") + key).toString().trimmed();
}

} // namespace

QString ResServiceSettings::filePath()
{
    return tvc_get_talvo_subpath(QStringLiteral("services.ini"));
}

QString ResServiceSettings::gatewayBaseKey(bool dev)
{
    return dev ? QStringLiteral("gateway_base_dev") : QStringLiteral("gateway_base");
}

QString ResServiceSettings::downloadKeyKey(bool dev)
{
    return dev ? QStringLiteral("gateway_key_dev") : QStringLiteral("gateway_key");
}

QString ResServiceSettings::gatewayBase(bool dev)
{
    QString base = readValue(gatewayBaseKey(dev));
    // Removes repeated slashes too; a value made only of slashes ends up empty.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base;
}

QByteArray ResServiceSettings::downloadKey(bool dev)
{
    return readValue(downloadKeyKey(dev)).toLatin1();
}
