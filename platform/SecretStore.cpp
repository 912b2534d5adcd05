// glib names a struct member "signals", which Qt defines as a macro: glib comes first.
#include <libsecret/secret.h>

#include "SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <mutex>

namespace tvc::platform {

namespace {

// Goes from false to true at most once and is never reset. g_reason belongs to it and is read and
// written under g_reasonMutex.
std::atomic<bool> g_unavailable{false};
std::mutex g_reasonMutex;
QString g_reason;

const SecretSchema *channelSchema()
{
    // Static because callers get a pointer to it. The schema name and the attribute are what
    // stored items are found by, so changing either would leave existing items unfound. The null
    // name ends the attribute list.
    static const SecretSchema schema = {"com.talvocast.Channel",
                                        SECRET_SCHEMA_NONE,
                                        {{"channel_uuid", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

const SecretSchema *itemSchema()
{
    // A schema name of its own keeps named items apart from channel items in every lookup and
    // removal.
    static const SecretSchema schema = {"com.talvocast.Secret",
                                        SECRET_SCHEMA_NONE,
                                        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

void markUnavailable(const QString &reason)
{
    // The lock is taken before the flag is raised, so a thread that sees the flag and then asks
    // for the reason waits until the text is written. The exchange lets only the first failure set
    // it.
    std::lock_guard<std::mutex> lock(g_reasonMutex);
    if (!g_unavailable.exchange(true))
        g_reason = reason;
}

// One failure marks the service unavailable for the rest of the run.
void noteFailure(GError *error)
{
    // Callers pass their error unconditionally; null means the call went through, which includes a
    // lookup that found nothing.
    if (!error)
        return;
    // The message is copied into a QString before the error that owns it is freed.
    markUnavailable(QString::fromUtf8(error->message));
    g_error_free(error);
}

bool store(const SecretSchema *schema, const char *attribute, const QString &key, const QByteArray &label,
           const QByteArray &text)
{
    // A named variable keeps the UTF-8 bytes alive for the whole call. The attribute name and
    // value pairs are variadic and must end with a null pointer.
    const QByteArray id = key.toUtf8();
    GError *error = nullptr;
    // The text is passed as a C string and would end at its first zero byte, so callers hand over
    // JSON or Base64. An item with the same attribute value is replaced.
    const gboolean ok = secret_password_store_sync(schema, SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   text.constData(), nullptr, &error, attribute, id.constData(),
                                                   nullptr);
    noteFailure(error);
    return ok;
}

std::optional<QByteArray> lookup(const SecretSchema *schema, const char *attribute, const QString &key)
{
    const QByteArray id = key.toUtf8();
    GError *error = nullptr;
    gchar *text = secret_password_lookup_sync(schema, nullptr, &error, attribute, id.constData(), nullptr);
    noteFailure(error);
    // Null stands for both "no such item" and a failed call; only the failure has changed the
    // availability by now.
    if (!text)
        return std::nullopt;
    // Copied first, because the buffer belongs to libsecret and must be released with its own
    // function.
    QByteArray value(text);
    secret_password_free(text);
    return value;
}

void clear(const SecretSchema *schema, const char *attribute, const QString &key)
{
    const QByteArray id = key.toUtf8();
    GError *error = nullptr;
    secret_password_clear_sync(schema, nullptr, &error, attribute, id.constData(), nullptr);
    noteFailure(error);
}

} // namespace

bool SecretStore::isAvailable()
{
    // Without a session bus D-Bus would try to launch one; there is no service to ask then.
    static const bool hasBus = [] {
        // Runs once, on the first call, so a bus address set later in the run is not noticed.
        const bool bus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
        if (!bus)
            markUnavailable(QStringLiteral("no session bus"));
        return bus;
    }();
    return hasBus && !g_unavailable.load();
}

QString SecretStore::unavailableReason()
{
    // Asking isAvailable first also makes sure the bus check has run and left its reason.
    if (isAvailable())
        return QString();
    std::lock_guard<std::mutex> lock(g_reasonMutex);
    return g_reason;
}

bool SecretStore::storeChannel(const QString &uuid, const QVariantMap &secrets)
{
    if (!isAvailable())
        return false;
    // An empty map is kept as no item at all, so a later lookup reports it as not found.
    if (secrets.isEmpty()) {
        removeChannel(uuid);
        return true;
    }
    const QByteArray text = QJsonDocument(QJsonObject::fromVariantMap(secrets)).toJson(QJsonDocument::Compact);
    return store(channelSchema(), "channel_uuid", uuid, QByteArrayLiteral("TalvoCast channel ") + uuid.toUtf8(), text);
}

QVariantMap SecretStore::lookupChannel(const QString &uuid, bool *found)
{
    // Cleared up front so that each early return leaves it false.
    if (found)
        *found = false;
    if (!isAvailable())
        return QVariantMap();
    const std::optional<QByteArray> text = lookup(channelSchema(), "channel_uuid", uuid);
    if (!text)
        return QVariantMap();
    if (found)
        *found = true;
    // Text that is not a JSON object gives an empty map while found stays true: it tells that an
    // item exists, not that it could be parsed.
    return QJsonDocument::fromJson(*text).object().toVariantMap();
}

void SecretStore::removeChannel(const QString &uuid)
{
    if (isAvailable() && !uuid.isEmpty())
        clear(channelSchema(), "channel_uuid", uuid);
}

bool SecretStore::storeItem(const QString &name, const QByteArray &secret)
{
    if (!isAvailable() || name.isEmpty())
        return false;
    // Base64 lets arbitrary bytes pass through the C string: the bytes 00 FF become "AP8=", where
    // the raw form would end at once.
    return store(itemSchema(), "name", name, QByteArrayLiteral("TalvoCast ") + name.toUtf8(), secret.toBase64());
}

std::optional<QByteArray> SecretStore::lookupItem(const QString &name)
{
    if (!isAvailable() || name.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> text = lookup(itemSchema(), "name", name);
    if (!text)
        return std::nullopt;
    // Undoes the encoding of storeItem, so the caller gets the original bytes, zero bytes
    // included.
    return QByteArray::fromBase64(*text);
}

void SecretStore::removeItem(const QString &name)
{
    if (isAvailable() && !name.isEmpty())
        clear(itemSchema(), "name", name);
}

} // namespace tvc::platform
