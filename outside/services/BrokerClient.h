#pragma once
// One connection of the services' own account to the message broker, as the state document
// "mqtt" names it ({"host", "port", "user", "passwordFile"}): publishing with the broker's
// acknowledgement, and a message sent to itself until the broker delivers it back.

#include <nlohmann/json.hpp>

#include <string>

struct mosquitto;

class BrokerClient {
public:
    // Connects at once; connected() tells whether it got through.
    explicit BrokerClient(const nlohmann::json &broker);
    ~BrokerClient();
    BrokerClient(const BrokerClient &) = delete;
    BrokerClient &operator=(const BrokerClient &) = delete;

    bool connected() const { return m_connected; }
    // "host:port", for messages.
    const std::string &address() const { return m_address; }

    // QoS 1; true once the broker acknowledged it within timeoutMs. The broker drops what the
    // account may not publish without saying so.
    bool publish(const std::string &topic, const std::string &payload, int timeoutMs);
    // Subscribes the topic and publishes to it every 100 ms until one message comes back: true
    // once the broker lets this account both send and read it.
    bool echo(const std::string &topic, int timeoutMs);

    struct Events;

private:
    bool loopUntil(const bool &done, int timeoutMs);

    mosquitto *m_client = nullptr;
    Events *m_events = nullptr;
    std::string m_address;
    bool m_connected = false;
};
