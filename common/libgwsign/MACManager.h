#pragma once
// The one signer behind IMACManager: holds the key and the text of the last signing query.

#include "IMACManager.h"

#include <string>

class MACManager final : public IMACManager {
public:
    explicit MACManager(const char *key);

    std::int32_t signUrlWithMsgpad(const char *url, char *buffer, std::uint64_t *size,
                                   const char *msgpad) override;
    std::int32_t signUrl(const char *url, char *buffer, std::uint64_t *size) override;
    std::int32_t loadKeyFile(const char *path, char *buffer, std::uint64_t *size) override;
    std::int32_t loadDefaultKeyFile(char *buffer, std::uint64_t *size) override;
    void release() override;

private:
    // Only release() destroys a signer.
    ~MACManager();

    void signInto(const char *url, const std::string &msgpad, std::uint64_t *size);
    // The copy half of the size query; never writes past the *size bytes the caller owns.
    static std::int32_t handOver(const std::string &text, char *buffer, std::uint64_t *size);

    std::string key;
    std::string lastSignedUrl;
};
