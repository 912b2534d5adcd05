/*
 * Checks a file's detached Ed25519 signature with OpenSSL. verifyPackageSignature rejects a
 * signature of the wrong size and an unreadable or empty file, maps the file and tries verifies
 * with the keys from builtInKeys until one accepts.
 */
#include "PackageSignature.h"

#include <tvc-package-keys.h>

#include <QFile>
#include <QList>

#include <openssl/evp.h>

#include <memory>

namespace tvc::platform {

namespace {

constexpr int kKeySize = 32;
constexpr int kSignatureSize = 64;

QList<QByteArray> builtInKeys()
{
    QList<QByteArray> keys;
    // The setting is a comma-separated list of hex keys. An entry that does not decode to 32 bytes
    // is dropped; if none remains, no signature verifies.
    for (const QByteArray &hex : QByteArray(TVC_PACKAGE_PUBLIC_KEYS).split(',')) {
        const QByteArray key = QByteArray::fromHex(hex.trimmed());
        if (key.size() == kKeySize)
            keys.append(key);
    }
    return keys;
}

bool verifies(const QByteArray &key, const uchar *data, size_t size, const QByteArray &signature)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar *>(key.constData()),
                                    size_t(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 does its own hashing; naming one makes the init
    // fail.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Returns 1 only on a match; 0 and negative values both count as refusal.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const uchar *>(signature.constData()),
                            size_t(signature.size()), data, size)
        == 1;
}

} // namespace

bool hasPackageKey()
{
    return !builtInKeys().isEmpty();
}

bool verifyPackageSignature(const QString &filePath, const QByteArray &signature)
{
    if (signature.size() != kSignatureSize)
        return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    // Ed25519 signs the message whole: the file is mapped, not read into memory.
    const uchar *data = file.map(0, file.size());
    if (!data)
        return false;
    bool ok = false;
    for (const QByteArray &key : builtInKeys())
        ok = ok || verifies(key, data, size_t(file.size()), signature);
    file.unmap(const_cast<uchar *>(data));
    return ok;
}

} // namespace tvc::platform
