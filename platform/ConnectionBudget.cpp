/*
 * Decides whether a listener may keep one more socket by counting the open ones, in total and per
 * peer. take() and give() both turn the address into a key through peerKey(), so a socket goes
 * back to the counter it was taken from as long as the caller passes the same address. The total
 * and the map change together under one mutex, which keeps the total equal to the sum of the
 * per-peer counts.
 */
#include "ConnectionBudget.h"

#include "OpenFileLimit.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>

namespace tvc::platform {

ConnectionBudget::ConnectionBudget(int total, int perAddress)
    : m_total(std::max(1, std::min(total, listenerSocketShare()))), m_perAddress(std::max(1, perAddress))
{
}

std::string ConnectionBudget::peerKey(const std::string &address)
{
    std::string text = address;
    // A scope ("fe80::1%eth0") names the interface, not the peer.
    const std::size_t scope = text.find('%');
    if (scope != std::string::npos)
        text.resize(scope);
    in_addr v4 {};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        char out[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
        return out;
    }
    in6_addr v6 {};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return text;
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(v6.s6_addr, kMapped, sizeof kMapped) == 0) {
        std::memcpy(&v4, v6.s6_addr + 12, 4);
        char out[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
        return out;
    }
    // Loopback stays one address: it is this machine, not a network.
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return "::1";
    // Clears the host half, so a:b:c:d:1::5 and a:b:c:d:2::9 both become "a:b:c:d::/64" and share
    // one count.
    std::memset(v6.s6_addr + 8, 0, 8);
    char out[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &v6, out, sizeof out);
    return std::string(out) + "/64";
}

ConnectionBudget::Verdict ConnectionBudget::take(const std::string &address)
{
    const std::string key = peerKey(address);
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the map is touched, so a refusal on the total adds no entry for a new peer.
    if (m_held >= m_total)
        return Verdict::Full;
    // A new peer starts at 0, below the cap of at least 1, so the lookup leaves no zero entry
    // behind.
    int &count = m_byPeer[key];
    if (count >= m_perAddress) {
        return Verdict::AddressFull;
    }
    ++count;
    ++m_held;
    return Verdict::Taken;
}

void ConnectionBudget::give(const std::string &address)
{
    const std::string key = peerKey(address);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byPeer.find(key);
    // A give() with no matching take() changes nothing, so neither count can go below zero.
    if (found == m_byPeer.end() || found->second <= 0)
        return;
    if (--found->second == 0)
        m_byPeer.erase(found);
    --m_held;
}

int ConnectionBudget::held() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_held;
}

int ConnectionBudget::heldBy(const std::string &address) const
{
    const std::string key = peerKey(address);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_byPeer.find(key);
    return found == m_byPeer.end() ? 0 : found->second;
}

} // namespace tvc::platform
