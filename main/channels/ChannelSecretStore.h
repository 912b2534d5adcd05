#pragma once
// The secret keys of channel records (tokens, cookie, sign-in code, stream key, password), kept
// in the user's Secret Service (tvc::platform::SecretStore), one item per channel, so that the
// channel cache file holds none.

#include <QString>
#include <QStringList>
#include <QVariantMap>

class ChannelSecretStore {
public:
    // The record keys that never enter the cache file.
    static const QStringList &secretKeys();
    // The secret keys of the record, moved out of it.
    static QVariantMap takeSecrets(QVariantMap &record);

    // False once the Secret Service could not be reached (logged once); the calls then do nothing.
    static bool isAvailable();
    static bool store(const QString &uuid, const QVariantMap &secrets);
    // The stored secrets of the channel; empty when none or unavailable.
    static QVariantMap lookup(const QString &uuid, bool *found = nullptr);
    static void remove(const QString &uuid);
};
