/*
 * Keeps one Ed25519 key in the state folder and signs bytes with it. The constructor loads the key
 * or, failing that, creates and stores one, then writes the public half beside it. Without a key
 * the object still exists, and both hex methods return empty text.
 */
#include "PackageKey.h"

#include "HexText.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {

// Null stands for a missing file, an unreadable key and a key of another type alike; the
// constructor answers each by making a new key at the same path.
EVP_PKEY *readKey(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return nullptr;
    EVP_PKEY *key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (key && EVP_PKEY_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

EVP_PKEY *makeKey(const std::string &path)
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY *key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &key) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(context);
    if (!key)
        return nullptr;
    // Only its owner may read the private key: made with that mode, never widened later.
    const std::string partial = path + ".partial";
    // The "x" mode below refuses an existing file, so a partial file left by an interrupted run
    // has to go first.
    std::remove(partial.c_str());
    // With mask 077 the usual creation mode 0666 becomes 0600. The mask belongs to the whole
    // process, so it is put back right after the open.
    const mode_t mask = ::umask(077);
    FILE *file = std::fopen(partial.c_str(), "wbx");
    ::umask(mask);
    const bool written = file && PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // Buffered data may reach the disk only at fclose, so its result counts as part of the write.
    if (file && std::fclose(file) != 0)
        return EVP_PKEY_free(key), nullptr;
    // The rename comes last, so the final path never holds a half-written key.
    if (!written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        EVP_PKEY_free(key);
        return nullptr;
    }
    return key;
}

} // namespace

PackageKey::PackageKey(const std::string &stateFolder)
{
    const std::string path = stateFolder + "/package-key.pem";
    m_key = readKey(path);
    if (!m_key)
        m_key = makeKey(path);
    if (!m_key)
        return;
    // Written on each start, also for a loaded key, so the public file follows the private one.
    std::ofstream(stateFolder + "/package-key.pub", std::ios::trunc) << publicKeyHex() << "\n";
}

PackageKey::~PackageKey()
{
    EVP_PKEY_free(m_key);
}

std::string PackageKey::publicKeyHex() const
{
    unsigned char raw[32];
    size_t size = sizeof raw;
    if (!m_key || EVP_PKEY_get_raw_public_key(m_key, raw, &size) != 1 || size != sizeof raw)
        return {};
    return hexText(raw, size);
}

std::string PackageKey::signHex(const std::string &bytes) const
{
    if (!m_key)
        return {};
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    unsigned char signature[64];
    size_t size = sizeof signature;
    // Ed25519 does its own hashing: the digest argument must be null and the message is signed in
    // a single call, not in pieces.
    const bool ok = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) == 1
        && EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char *>(bytes.data()),
                          bytes.size())
            == 1;
    EVP_MD_CTX_free(context);
    return ok && size == sizeof signature ? hexText(signature, size) : std::string();
}
