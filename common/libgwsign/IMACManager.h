#pragma once
// The request signer's interface: signs gateway URLs with "msgpad" and "md" and reads key files.

#include "libgwsign_global.h"

#include <cstdint>

// Every operation but release follows the size query: with a null buffer it stores the text's
// length plus one in *size; with a buffer of *size bytes it copies the text with its zero.
// Texts are zero-terminated 8-bit strings, used byte for byte.
class IMACManager {
public:
    // Signs url with the given msgpad text on a query; a copy call hands over the last query's text.
    virtual std::int32_t signUrlWithMsgpad(const char *url, char *buffer, std::uint64_t *size,
                                           const char *msgpad) = 0;
    // As signUrlWithMsgpad, with the current time in milliseconds since 1970 UTC as msgpad.
    virtual std::int32_t signUrl(const char *url, char *buffer, std::uint64_t *size) = 0;
    // Reads the key of a key properties file; -1 when it cannot be read or holds no key.
    virtual std::int32_t loadKeyFile(const char *path, char *buffer, std::uint64_t *size) = 0;
    // loadKeyFile of "ORBAAPIGatewayKey.properties" in the current directory.
    virtual std::int32_t loadDefaultKeyFile(char *buffer, std::uint64_t *size) = 0;
    // Destroys the signer; the only way to free it.
    virtual void release() = 0;

protected:
    // Not virtual and not public: callers free a signer through release().
    ~IMACManager() = default;
};

// Makes a signer for the key (the bytes up to its zero); null only when memory runs out.
extern "C" LIBGWSIGN_API IMACManager *getMacManager(const char *key);
