#pragma once
// The platforms' stand-ins under the run command: Twitch, YouTube, Facebook, CIRKLO, AfreecaTV,
// KELTO TV, ZORBI and Kelto Shopping LIVE with their sign-in pages and web APIs on loopback,
// their ingest keys on the local nginx, served from the services program's own Qt event loop.

#include <memory>
#include <string>
#include <vector>

class PlatformStandIns {
public:
    PlatformStandIns();
    ~PlatformStandIns();
    PlatformStandIns(const PlatformStandIns &) = delete;
    PlatformStandIns &operator=(const PlatformStandIns &) = delete;

    // Starts every stand-in (their streams go to `rtmpBase`, KELTO TV checks `gatewayKey`) and
    // writes their [Services] keys into the INI file at `iniPath`; false (with why) when one does
    // not start or the file cannot be written.
    bool start(const std::string &rtmpBase, const std::string &gatewayKey, const std::string &iniPath,
               std::string &why);

    // A service the studio reaches below the gateway base: requests to `prefix` are answered by
    // the stand-in on 127.0.0.1:port.
    struct GatewayPath {
        std::string prefix;
        int port = 0;
    };
    // After start(): ZORBI's video service.
    std::vector<GatewayPath> gatewayPaths() const;

private:
    struct Hosts;
    std::unique_ptr<Hosts> m_hosts;
};
