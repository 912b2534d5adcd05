#pragma once
// The key the services sign update and laboratory packages with: "package-key.pem" of the state
// folder, made at the first start when there is none, its public half in hex beside it in
// "package-key.pub" (the run command builds the programs with it as their trusted key).

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

class PackageKey {
public:
    // Loads the state folder's key or makes one; isValid() tells whether that worked.
    explicit PackageKey(const std::string &stateFolder);
    ~PackageKey();
    PackageKey(const PackageKey &) = delete;
    PackageKey &operator=(const PackageKey &) = delete;

    bool isValid() const { return m_key != nullptr; }
    // The raw public key in lower-case hex (64 digits).
    std::string publicKeyHex() const;
    // The detached Ed25519 signature of the bytes in lower-case hex (128 digits); empty on failure.
    std::string signHex(const std::string &bytes) const;

private:
    EVP_PKEY *m_key = nullptr;
};
