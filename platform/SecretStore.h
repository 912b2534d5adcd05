#pragma once
// The user's Secret Service through libsecret: one item per channel (its secrets as one JSON
// text) and named items of the program's own (raw bytes). Every call blocks on D-Bus; a failure
// marks the service unavailable for the rest of the run, so later calls return at once.

#include "tvcplatform_global.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tvc::platform {

class TVCPLATFORM_API SecretStore {
public:
    // False without a session bus or once a call failed; the calls then do nothing.
    static bool isAvailable();
    // Why the service is unavailable (the first failure's text); empty while it is available.
    static QString unavailableReason();

    // Channel items: schema "com.talvocast.Channel", attribute "channel_uuid", label
    // "TalvoCast channel <uuid>". An empty map removes the item.
    static bool storeChannel(const QString &uuid, const QVariantMap &secrets);
    static QVariantMap lookupChannel(const QString &uuid, bool *found = nullptr);
    static void removeChannel(const QString &uuid);

    // Named items: schema "com.talvocast.Secret", attribute "name", label "TalvoCast <name>";
    // the bytes are kept as Base64 text.
    static bool storeItem(const QString &name, const QByteArray &secret);
    // nullopt when there is no such item or the service is unavailable.
    static std::optional<QByteArray> lookupItem(const QString &name);
    static void removeItem(const QString &name);
};

} // namespace tvc::platform
