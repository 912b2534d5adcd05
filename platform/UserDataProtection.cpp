/*
 * Encrypts bytes into prefixed Base64 text and back, using OpenSSL's AES-256-GCM and a key kept in
 * SecretStore. Both directions get the key from userKey, which caches it in g_key under a mutex;
 * protecting may create a key, unprotecting may not. The prefix is also fed to the cipher as
 * additional data, so the two directions must pass the same bytes there. Failures come back as
 * nullopt, and text without the prefix passes through unprotectForUser undecrypted.
 */
#include "UserDataProtection.h"

#include "SecretStore.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <mutex>

namespace tvc::platform {

namespace {

constexpr char kPrefix[] = "tvcp1:";
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QString kKeyItem = QStringLiteral("user-data-key");

// Held through the whole lookup and creation in userKey, so two threads cannot each make a key.
std::mutex g_keyMutex;
QByteArray g_key;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The user's key; made and stored when create is set and none exists. Empty when none is to be had.
QByteArray userKey(bool create)
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    if (!g_key.isEmpty())
        return g_key;
    std::optional<QByteArray> stored = SecretStore::lookupItem(kKeyItem);
    // A stored item of another length is not used as a key.
    if (stored && stored->size() == kKeySize) {
        g_key = *stored;
        return g_key;
    }
    if (!create || !SecretStore::isAvailable())
        return QByteArray();
    QByteArray fresh(kKeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(fresh.data()), kKeySize) != 1
        || !SecretStore::storeItem(kKeyItem, fresh))
        return QByteArray();
    // Another process may have stored its own key meanwhile: the item's value is the one.
    stored = SecretStore::lookupItem(kKeyItem);
    // The key is cached after being read back with the right length, so g_key is either empty or
    // kKeySize bytes long.
    if (!stored || stored->size() != kKeySize)
        return QByteArray();
    g_key = *stored;
    return g_key;
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

// Looks at the prefix alone, so true does not promise that the text can be opened.
bool isProtectedText(const QString &text)
{
    return text.startsWith(QLatin1String(kPrefix));
}

std::optional<QString> protectForUser(const QByteArray &plain)
{
    const QByteArray key = userKey(true);
    if (key.isEmpty())
        return std::nullopt;
    // GCM must not see the same nonce twice under one key, so a fresh one is drawn per call and
    // stored in front of the cipher text. Twelve bytes is OpenSSL's default GCM nonce length,
    // which is why no call sets it; another kNonceSize would need one.
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize) != 1)
        return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cipher(plain.size() + kTagSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    int length = 0;
    int total = 0;
    const QByteArray aad = QByteArray(kPrefix);
    // The update with a null output pointer adds the prefix as authenticated data and writes
    // nothing; it has to come before the plain text.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &length, bytes(aad), aad.size()) != 1
        || EVP_EncryptUpdate(context.get(), out, &length, bytes(plain), plain.size()) != 1)
        return std::nullopt;
    total = length;
    if (EVP_EncryptFinal_ex(context.get(), out + total, &length) != 1)
        return std::nullopt;
    total += length;
    // The tag exists once EVP_EncryptFinal_ex has run, and goes right behind the cipher text.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + total) != 1)
        return std::nullopt;
    cipher.resize(total + kTagSize);
    // Five plain bytes make 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters, or 50 with the
    // prefix.
    return QLatin1String(kPrefix) + QString::fromLatin1((nonce + cipher).toBase64());
}

std::optional<QString> protectForUser(const QString &plain)
{
    return protectForUser(plain.toUtf8());
}

std::optional<QByteArray> unprotectForUser(const QString &text)
{
    if (!isProtectedText(text))
        return text.toUtf8();
    // sizeof counts the terminating zero, so one is taken off to skip the six prefix characters. A
    // decoding error yields an empty array, which the length check below turns into nullopt.
    const QByteArray packed = QByteArray::fromBase64(text.mid(int(sizeof kPrefix) - 1).toLatin1(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
    if (packed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    // No key is made here: a fresh one could not open a text protected earlier.
    const QByteArray key = userKey(false);
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray nonce = packed.left(kNonceSize);
    const QByteArray cipher = packed.mid(kNonceSize, packed.size() - kNonceSize - kTagSize);
    QByteArray tag = packed.right(kTagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int length = 0;
    int total = 0;
    const QByteArray aad = QByteArray(kPrefix);
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytes(key), bytes(nonce)) != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &length, bytes(aad), aad.size()) != 1
        || EVP_DecryptUpdate(context.get(), out, &length, bytes(cipher), cipher.size()) != 1)
        return std::nullopt;
    // The bytes in plain are unverified until EVP_DecryptFinal_ex has compared the tag, so they
    // must not be used or returned before that. The tag has to be set ahead of that call.
    total = length;
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        || EVP_DecryptFinal_ex(context.get(), out + total, &length) != 1)
        return std::nullopt;
    plain.resize(total + length);
    return plain;
}

// Bytes that are not valid UTF-8 come out with U+FFFD in their place; unprotectForUser returns
// them as they are.
std::optional<QString> unprotectTextForUser(const QString &text)
{
    const std::optional<QByteArray> plain = unprotectForUser(text);
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

} // namespace tvc::platform
