/*
 * Talks to the message broker over one libmosquitto connection, without a network thread. The
 * constructor connects, and publish() and echo() then drive mosquitto_loop themselves until a
 * callback has set the flag they wait for or the time is up. The callbacks therefore run inside
 * those calls, on the caller's thread, and share the Events record with them without a lock. One
 * object should serve one thread at a time.
 */
#include "BrokerClient.h"

#include "ServicesApp.h"

#include <mosquitto.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>

// Handed to the library as the callbacks' user data, so it must outlive the client. The starting
// id -1 matches no message, since the library's ids are positive.
struct BrokerClient::Events {
    int awaitedMid = -1;
    bool acknowledged = false;
    std::string echoTopic;
    bool echoed = false;
};

namespace {

// Trailing line ends and spaces are cut, so "secret\r\n" gives "secret"; leading spaces stay part
// of the password.
std::string readSecret(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r' || secret.back() == ' '))
        secret.pop_back();
    return secret;
}

} // namespace

BrokerClient::BrokerClient(const nlohmann::json &broker) : m_events(new Events)
{
    // The library must be initialised before its other calls, and clients may be made on several
    // threads, so the first one does it once for the process.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    const std::string host = ServicesApp::text(broker, "host");
    // json::value() throws on anything but an object, hence the test before the default port is
    // asked for.
    const int port = broker.is_object() ? broker.value("port", 1883) : 1883;
    m_address = host + ":" + std::to_string(port);
    if (host.empty())
        return;
    // A null id asks for a generated one, so clients alive at the same time do not push each other
    // off the broker, as two with the same id would.
    m_client = mosquitto_new(nullptr, true, m_events);
    if (!m_client)
        return;
    mosquitto_publish_callback_set(m_client, [](mosquitto *, void *data, int mid) {
        auto *events = static_cast<Events *>(data);
        if (mid == events->awaitedMid)
            events->acknowledged = true;
    });
    mosquitto_message_callback_set(m_client, [](mosquitto *, void *data, const mosquitto_message *message) {
        auto *events = static_cast<Events *>(data);
        if (message && message->topic && events->echoTopic == message->topic)
            events->echoed = true;
    });
    const std::string user = ServicesApp::text(broker, "user");
    const std::string passwordFile = ServicesApp::text(broker, "passwordFile");
    const std::string password = passwordFile.empty() ? std::string() : readSecret(passwordFile);
    if (!user.empty())
        mosquitto_username_pw_set(m_client, user.c_str(), password.empty() ? nullptr : password.c_str());
    // Success means the connect request went out; the broker's answer to the login is read later,
    // by mosquitto_loop.
    m_connected = mosquitto_connect(m_client, host.c_str(), port, 10) == MOSQ_ERR_SUCCESS;
}

BrokerClient::~BrokerClient()
{
    // The events go last, because the library may still call back while the client is being
    // closed.
    if (m_client) {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
    }
    delete m_events;
}

// done is a reference to a flag in Events, which a callback changes during mosquitto_loop; a copy
// would never turn true. One turn waits up to 100 ms, so the deadline can be overrun by about that
// much.
bool BrokerClient::loopUntil(const bool &done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ok = m_connected;
    while (ok && !done && std::chrono::steady_clock::now() < deadline)
        ok = mosquitto_loop(m_client, 100, 1) == MOSQ_ERR_SUCCESS;
    return ok && done;
}

bool BrokerClient::publish(const std::string &topic, const std::string &payload, int timeoutMs)
{
    if (!m_connected)
        return false;
    m_events->acknowledged = false;
    // The library stores the message id in awaitedMid. At QoS 1 the publish callback comes with
    // the broker's acknowledgement, which is read in the loop below, so the id is known by then.
    if (mosquitto_publish(m_client, &m_events->awaitedMid, topic.c_str(), int(payload.size()), payload.data(), 1,
                          false) != MOSQ_ERR_SUCCESS)
        return false;
    return loopUntil(m_events->acknowledged, timeoutMs);
}

bool BrokerClient::echo(const std::string &topic, int timeoutMs)
{
    if (!m_connected)
        return false;
    m_events->echoTopic = topic;
    m_events->echoed = false;
    if (mosquitto_subscribe(m_client, nullptr, topic.c_str(), 0) != MOSQ_ERR_SUCCESS)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto nextSend = Clock::now();
    while (!m_events->echoed) {
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        // The first message goes out at once. Repeating is needed because messages sent before the
        // broker has taken new rights are dropped silently; with a timeoutMs of 5000 there are
        // about 50 attempts.
        if (now >= nextSend) {
            if (mosquitto_publish(m_client, nullptr, topic.c_str(), 1, "1", 0, false) != MOSQ_ERR_SUCCESS)
                return false;
            nextSend = now + std::chrono::milliseconds(100);
        }
        if (mosquitto_loop(m_client, 50, 1) != MOSQ_ERR_SUCCESS)
            return false;
    }
    return true;
}
