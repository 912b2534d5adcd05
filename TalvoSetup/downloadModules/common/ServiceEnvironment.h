#pragma once
// The installer's service environment: the "DevServer" switch, the service addresses and signing
// keys of the deployment ("[setup]" of TalvoCast/services.ini, empty = not configured), the
// gateway's default headers and URL signing.

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

namespace CommonFunctions {

// Keys of the "[setup]" group of services.ini: host names (a value may carry its own scheme and
// port, as a local deployment's "http://127.0.0.1:PORT" does) and the three signing keys.
extern const char kSetupGatewayHost[];    // "ApiGatewayHost"
extern const char kSetupDevGatewayHost[]; // "DevApiGatewayHost"
extern const char kSetupDevAnalogHost[];  // "DevAnalogHost"
extern const char kSetupGatewayKey[];     // "GatewayKey"
extern const char kSetupDevGatewayKey[];  // "DevGatewayKey"
extern const char kSetupServiceKey[];     // "ServiceKey"

// $XDG_CONFIG_HOME/TalvoCast/services.ini.
QString servicesFilePath();
// One value of its "[setup]" group, trimmed; read anew at every call.
QString setupServiceValue(const char *key);

// True unless the product's "DevServer" value is true; read anew at every call.
bool isProductionServer();

// Empty when the host they need is not configured.
QString getConnectionsUrl();
QString getAnalogUrl(const QString &path = QString());
QString getGatewayHost();
QString getCategoriesUrlTemplate();
QString getLibraryId1();
QString getLibraryId2();

// Empty when not configured.
QString getGatewayKey();
QString getServiceKey();

QVariantMap getDefaultGatewayHeaders();

// The URL with "msgpad" and "md" appended by the request signer; empty when the key is empty or
// no signer could be made.
QUrl signUrl(const QString &urlText, const QString &key);

// The value at a path such as "connection/apis/url"; invalid when absent or not JSON.
QVariant readJsonPath(const QByteArray &json, const QString &path);

} // namespace CommonFunctions
