/*
 * Turns the DevServer switch and the "[setup]" values into the addresses, keys and headers that
 * requests use, and also signs URLs and reads values out of JSON replies. An address starts as a
 * host from setupServiceValue, gets its scheme in withScheme and then its path. A missing host
 * stays an empty string through all these steps, so a caller tests for empty to learn that a
 * service is not configured. Nothing is kept between calls, so two calls in a row can see
 * different settings.
 */
#include "ServiceEnvironment.h"

#include "CommonFunctions.h"
#include "Registry.h"

#include <IMACManager.h>
#include <paths.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>

#include <vector>

namespace CommonFunctions {

const char kSetupGatewayHost[] = "ApiGatewayHost";
const char kSetupDevGatewayHost[] = "DevApiGatewayHost";
const char kSetupDevAnalogHost[] = "DevAnalogHost";
const char kSetupGatewayKey[] = "GatewayKey";
const char kSetupDevGatewayKey[] = "DevGatewayKey";
const char kSetupServiceKey[] = "ServiceKey";

namespace {

// "scheme://" + host, unless the configured value names its own scheme.
QString withScheme(const QString &scheme, const QString &host)
{
    if (host.isEmpty())
        return QString();
    // The closing slash goes because the callers append paths that begin with one.
    if (host.contains(QLatin1String("://")))
        return host.endsWith(QLatin1Char('/')) ? host.chopped(1) : host;
    return scheme + QLatin1String("://") + host;
}

QString apiGatewayHost()
{
    return setupServiceValue(isProductionServer() ? kSetupGatewayHost : kSetupDevGatewayHost);
}

} // namespace

QString servicesFilePath()
{
    return getUserConfigDir() + QStringLiteral("/services.ini");
}

QString setupServiceValue(const char *key)
{
    QSettings settings(servicesFilePath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("setup/") + QLatin1String(key)).toString().trimmed();
}

bool isProductionServer()
{
    return !tvc::platform::registryValue(tvc_product_registry_key(), QStringLiteral("DevServer"), false)
                .toBool();
}

QString getConnectionsUrl()
{
    const QString base = withScheme(QStringLiteral("http"), apiGatewayHost());
    if (base.isEmpty())
        return QString();
    // The query is already open here, so further parameters are added with "&", as getVarnoString
    // does.
    return base + QStringLiteral("/varno/v1/connections.json?serviceId=talvo_pc&deviceType=win64");
}

QString getAnalogUrl(const QString &path)
{
    QString base;
    // Production goes through the gateway under a prefix, development straight to its own host:
    // "/talvopc/installapp" is asked for as "/analogG/analog/talvopc/installapp" in the first case
    // and unchanged in the second.
    if (isProductionServer()) {
        base = withScheme(QStringLiteral("https"), setupServiceValue(kSetupGatewayHost));
        // Adding the prefix to an empty base would hide the missing host from the check below.
        if (!base.isEmpty())
            base += QStringLiteral("/analogG/analog");
    } else {
        base = withScheme(QStringLiteral("http"), setupServiceValue(kSetupDevAnalogHost));
    }
    if (base.isEmpty())
        return QString();
    return path.isEmpty() ? base : base + path;
}

QString getGatewayHost()
{
    return withScheme(QStringLiteral("https"), apiGatewayHost());
}

QString getCategoriesUrlTemplate()
{
    // The "%1" is left for the caller to fill, so this text is not empty even when no host is
    // configured.
    return isProductionServer() ? QStringLiteral("%1/talvo_pc/talvo-sync-api/resource/v3/latest/categories")
                                : QStringLiteral("%1/talvo_pc/sync-api/resource/v3/latest/categories");
}

QString getLibraryId1()
{
    return isProductionServer() ? QStringLiteral("LIBRARY_1225") : QStringLiteral("LIBRARY_1452");
}

QString getLibraryId2()
{
    return isProductionServer() ? QStringLiteral("LIBRARY_0870") : QStringLiteral("LIBRARY_1451");
}

QString getGatewayKey()
{
    return setupServiceValue(isProductionServer() ? kSetupGatewayKey : kSetupDevGatewayKey);
}

QString getServiceKey()
{
    return setupServiceValue(kSetupServiceKey);
}

QVariantMap getDefaultGatewayHeaders()
{
    return {{QStringLiteral("X-talvo-usercode"), QString()},
            {QStringLiteral("Accept-Language"), QStringLiteral("en_US")},
            {QStringLiteral("X-talvo-appversion"), QString()},
            {QStringLiteral("X-talvo-device"), QStringLiteral("Windows OS")}};
}

QUrl signUrl(const QString &urlText, const QString &key)
{
    if (key.isEmpty())
        return QUrl();
    IMACManager *signer = getMacManager(key.toUtf8().constData());
    if (!signer)
        return QUrl();
    const QByteArray url = urlText.toUtf8();
    std::uint64_t size = 0;
    QByteArray signedText;
    // The first call has no buffer and only asks for the size; the second fills a buffer of that
    // size. Zero means success, and if either call fails the text stays empty and so does the URL
    // returned.
    if (signer->signUrl(url.constData(), nullptr, &size) == 0 && size > 0) {
        std::vector<char> buffer(size, '\0');
        // The result is read up to its first zero byte, so the size must leave room for a
        // terminator.
        if (signer->signUrl(url.constData(), buffer.data(), &size) == 0)
            signedText = QByteArray(buffer.data());
    }
    signer->release();
    return QUrl(QString::fromUtf8(signedText), QUrl::TolerantMode);
}

QVariant readJsonPath(const QByteArray &json, const QString &path)
{
    // Any run of non-word characters separates keys: "connection/apis/url" and
    // "connection.apis.url" give the same three. A key that itself holds a dash or a dot cannot be
    // reached.
    const QStringList keys = path.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || keys.isEmpty())
        return QVariant();
    QJsonObject object = document.object();
    QJsonValue value;
    for (int i = 0; i < keys.size(); ++i) {
        value = object.value(keys.at(i));
        // A value on the way that is not an object becomes an empty one, so the next lookup finds
        // nothing and the result is invalid.
        if (i + 1 < keys.size())
            object = value.toObject();
    }
    // A JSON null that is present comes back as a valid variant, unlike an absent key.
    return value.isUndefined() ? QVariant() : value.toVariant();
}

} // namespace CommonFunctions
