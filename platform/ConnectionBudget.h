#pragma once
// Counts the sockets one listener holds (being read, served or still answering a refusal) against
// a total bound and a cap per peer address. Thread-safe; the same count serves Qt listeners and
// plain socket servers.

#include "tvcplatform_global.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace tvc::platform {

class TVCPLATFORM_API ConnectionBudget {
public:
    enum class Verdict {
        Taken,       // the socket counts now; give() it back when it is closed
        Full,        // the listener holds its total
        AddressFull, // this peer holds its cap
    };

    // total is clipped to listenerSocketShare(); both are at least 1.
    ConnectionBudget(int total, int perAddress);
    ConnectionBudget(const ConnectionBudget &) = delete;
    ConnectionBudget &operator=(const ConnectionBudget &) = delete;

    // address: the peer's numeric address as text (IPv4, IPv6, or IPv4-mapped IPv6).
    Verdict take(const std::string &address);
    // A socket that take() counted is closed.
    void give(const std::string &address);

    int held() const;
    int heldBy(const std::string &address) const;
    int total() const { return m_total; }
    int perAddress() const { return m_perAddress; }

    // The key a peer is counted under: an IPv4 address (mapped ones too) as itself, an IPv6
    // address by its /64 network, which one host may fill with addresses of its own.
    static std::string peerKey(const std::string &address);

private:
    const int m_total;
    const int m_perAddress;
    mutable std::mutex m_mutex;
    int m_held = 0;
    std::unordered_map<std::string, int> m_byPeer;
};

} // namespace tvc::platform
