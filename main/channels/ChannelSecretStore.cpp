/*
 * Splits the secret entries off a channel record and passes them to the Secret Service under the
 * channel's uuid. Store, lookup and remove test the service before their call and again after it,
 * so a service that goes away during the call is still logged. The shared flag limits that warning
 * to one for the whole run.
 */
#include "ChannelSecretStore.h"

#include "SecretStore.h"
#include "channel-data.h"
#include "log-setup.h"

#include <atomic>

using tvc::platform::SecretStore;

namespace {

const char *kModule = "Channels";
std::atomic<bool> g_reported{false};

// Logged once, at the first call that finds the service gone.
bool reportUnavailable()
{
    if (SecretStore::isAvailable())
        return false;
    // exchange returns the old value, so when several threads find the service gone at once, just
    // one of them sees false and logs.
    if (!g_reported.exchange(true)) {
        const QByteArray reason = SecretStore::unavailableReason().toUtf8();
        TVC_WARN(kModule, "Channels :%s %s",
                 "no secret service: channel secrets are kept only until the program ends:", reason.constData());
    }
    return true;
}

} // namespace

const QStringList &ChannelSecretStore::secretKeys()
{
    static const QStringList keys{channel_data::g_accessToken, channel_data::g_refreshToken, channel_data::g_cookie,
                                  channel_data::g_channelCode,  channel_data::g_streamKey,    channel_data::g_password};
    return keys;
}

QVariantMap ChannelSecretStore::takeSecrets(QVariantMap &record)
{
    QVariantMap secrets;
    for (const QString &key : secretKeys()) {
        auto it = record.find(key);
        if (it == record.end())
            continue;
        // The value is copied out before erase makes the iterator invalid.
        secrets.insert(key, it.value());
        record.erase(it);
    }
    return secrets;
}

bool ChannelSecretStore::isAvailable()
{
    return !reportUnavailable();
}

bool ChannelSecretStore::store(const QString &uuid, const QVariantMap &secrets)
{
    // The && skips the store call when the service is already gone, and the result is then false.
    const bool ok = !reportUnavailable() && SecretStore::storeChannel(uuid, secrets);
    reportUnavailable();
    return ok;
}

QVariantMap ChannelSecretStore::lookup(const QString &uuid, bool *found)
{
    if (reportUnavailable()) {
        if (found)
            *found = false;
        return QVariantMap();
    }
    const QVariantMap secrets = SecretStore::lookupChannel(uuid, found);
    reportUnavailable();
    return secrets;
}

void ChannelSecretStore::remove(const QString &uuid)
{
    if (reportUnavailable())
        return;
    SecretStore::removeChannel(uuid);
    reportUnavailable();
}
