// glib names a struct member "signals", which Qt defines as a macro: glib comes first.
#include <libsecret/secret.h>

#include "ChannelSecretStore.h"

#include "channel-data.h"
#include "log-setup.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <atomic>

namespace {

const char *kModule = "Channels";
std::atomic<bool> g_unavailable{false};

const SecretSchema *channelSchema()
{
    static const SecretSchema schema = {"com.talvocast.Channel",
                                        SECRET_SCHEMA_NONE,
                                        {{"channel_uuid", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// One failure marks the service unavailable for the rest of the run, logged once.
void noteFailure(GError *error)
{
    if (!error)
        return;
    if (!g_unavailable.exchange(true))
        TVC_WARN(kModule, "Channels :%s %s",
                 "no secret service: channel secrets are kept only until the program ends:", error->message);
    g_error_free(error);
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
        secrets.insert(key, it.value());
        record.erase(it);
    }
    return secrets;
}

bool ChannelSecretStore::isAvailable()
{
    // Without a session bus D-Bus would try to launch one; there is no service to ask then.
    static const bool hasBus = [] {
        const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
        if (!bus && !g_unavailable.exchange(true))
            TVC_WARN(kModule, "Channels :%s ", "no session bus: channel secrets are kept only until the program ends");
        return bus;
    }();
    return hasBus && !g_unavailable.load();
}

bool ChannelSecretStore::store(const QString &uuid, const QVariantMap &secrets)
{
    if (!isAvailable())
        return false;
    if (secrets.isEmpty()) {
        remove(uuid);
        return true;
    }
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(secrets)).toJson(QJsonDocument::Compact);
    const QByteArray id = uuid.toUtf8();
    const QByteArray label = QByteArrayLiteral("TalvoCast channel ") + id;
    GError *error = nullptr;
    const gboolean ok = secret_password_store_sync(channelSchema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   text.constData(), nullptr, &error, "channel_uuid", id.constData(),
                                                   nullptr);
    noteFailure(error);
    return ok;
}

QVariantMap ChannelSecretStore::lookup(const QString &uuid, bool *found)
{
    if (found)
        *found = false;
    if (!isAvailable())
        return QVariantMap();
    const QByteArray id = uuid.toUtf8();
    GError *error = nullptr;
    gchar *text = secret_password_lookup_sync(channelSchema(), nullptr, &error, "channel_uuid", id.constData(), nullptr);
    noteFailure(error);
    if (!text)
        return QVariantMap();
    const QVariantMap secrets = QJsonDocument::fromJson(QByteArray(text)).object().toVariantMap();
    secret_password_free(text);
    if (found)
        *found = true;
    return secrets;
}

void ChannelSecretStore::remove(const QString &uuid)
{
    if (!isAvailable() || uuid.isEmpty())
        return;
    const QByteArray id = uuid.toUtf8();
    GError *error = nullptr;
    secret_password_clear_sync(channelSchema(), nullptr, &error, "channel_uuid", id.constData(), nullptr);
    noteFailure(error);
}
