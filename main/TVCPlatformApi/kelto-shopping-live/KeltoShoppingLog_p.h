#pragma once
// The shopping-live platform's log module and the settings check of its requests.

#include "log-setup.h"

#include <QString>
#include <QUrl>

namespace keltoshopping {

inline const char *kModule = "Platform/KeltoShoppingLIVE";
inline const char *kLiveInfoModule = "KeltoShoppingLIVE/LiveInfo";

// An endpoint built from its settings; empty url when one of them is not configured, and then
// `missing` names the services.ini key.
struct Endpoint {
    QUrl url;
    QString logText;
    QString missing;
    bool isValid() const { return missing.isEmpty(); }
};

// The host, the path pattern of `pathKey` filled with the arguments, and the signing key and
// routing key, all configured.
Endpoint endpoint(const char *pathKey, const QString &pattern, std::initializer_list<QString> arguments = {});

} // namespace keltoshopping
