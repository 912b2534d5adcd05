// Live-status messages of the own live service on the message broker, under the service's own
// account (the studio's shared "client" account may only read them).
//
// The broker is the state document "mqtt": {"host", "port", "user", "passwordFile"}; without a
// host nothing is published. Topics: talvo/live/<videoSeq>/pub/stat, .../priv/status and
// .../pub/chat.
//   POST /talvo_pc/admin/live/<seq>/(stat|status|chat)   signed; the body (JSON: an object, for
//        chat an array) is published unchanged; 106 for a live that is not running, 503 {"code":9503}
//        when no broker is configured or it does not take the message.
// The first heartbeat of a live publishes BROADCAST_STATUS "ON_BROADCAST" for its platforms.
#include "ServicesApp.h"

#include <mosquitto.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using nlohmann::json;

namespace {

const int kPublishTimeoutMs = 5000;

std::string topicOf(const std::string &seq, const std::string &kind)
{
    return "talvo/live/" + seq + (kind == "status" ? "/priv/" : "/pub/") + kind;
}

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

// One connection per message: connect, publish with QoS 1, wait for the broker's acknowledgement.
bool publishOnce(const json &broker, const std::string &topic, const std::string &payload)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mosquitto_lib_init(); });
    const std::string host = ServicesApp::text(broker, "host");
    const int port = broker.value("port", 1883);
    const std::string user = ServicesApp::text(broker, "user");
    const std::string passwordFile = ServicesApp::text(broker, "passwordFile");
    if (host.empty())
        return false;
    mosquitto *client = mosquitto_new(nullptr, true, nullptr);
    if (!client)
        return false;
    bool acknowledged = false;
    mosquitto_user_data_set(client, &acknowledged);
    mosquitto_publish_callback_set(client, [](mosquitto *, void *data, int) { *static_cast<bool *>(data) = true; });
    const std::string password = passwordFile.empty() ? std::string() : readSecret(passwordFile);
    if (!user.empty())
        mosquitto_username_pw_set(client, user.c_str(), password.empty() ? nullptr : password.c_str());
    bool ok = mosquitto_connect(client, host.c_str(), port, 10) == MOSQ_ERR_SUCCESS
              && mosquitto_publish(client, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1, false)
                     == MOSQ_ERR_SUCCESS;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPublishTimeoutMs);
    while (ok && !acknowledged && std::chrono::steady_clock::now() < deadline)
        ok = mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS;
    ok = ok && acknowledged;
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    if (!ok)
        std::fprintf(stderr, "talvo-services: the broker %s:%d did not take a message for %s\n", host.c_str(), port,
                     topic.c_str());
    return ok;
}

} // namespace

bool ServicesApp::publishLiveStatus(const std::string &seq, const std::string &kind, const std::string &payload)
{
    return publishOnce(state().read("mqtt"), topicOf(seq, kind), payload);
}

void ServicesApp::publishFirstHeartbeat(const std::string &seq)
{
    const json live = state().read("lives").value(seq, json());
    if (!live.is_object() || live.contains("heartbeatAt") || !state().read("mqtt").contains("host"))
        return;
    json statusList = json::array();
    for (const json &platform : live.value("platforms", json::array()))
        statusList.push_back({{"simulcastSeq", platform.value("simulcastSeq", 0)},
                              {"livePlatform", text(platform, "platform")},
                              {"broadcastStatus", "ON_BROADCAST"}});
    const json message{{"statusType", "BROADCAST_STATUS"}, {"statusList", statusList}};
    // The heartbeat's answer does not wait for the broker.
    std::thread([this, seq, message] { publishLiveStatus(seq, "status", message.dump()); }).detach();
}

void ServicesApp::registerLiveStatusRoutes()
{
    m_server.Post(R"(/talvo_pc/admin/live/(\d{1,15})/(stat|status|chat))",
                  [this](const httplib::Request &request, httplib::Response &response) {
                      const std::string seq = request.matches[1];
                      const std::string kind = request.matches[2];
                      if (!requireSigned(request, response))
                          return;
                      const auto body = requireJson(request, response,
                                                    kind == "chat" ? json::value_t::array : json::value_t::object);
                      if (!body)
                          return;
                      const json live = state().read("lives").value(seq, json());
                      if (!live.is_object() || live.value("status", "") != "live") {
                          refuse(response, 500, 106, "the broadcast is no longer valid");
                          return;
                      }
                      if (!publishLiveStatus(seq, kind, request.body)) {
                          refuse(response, 503, 9503, "the message broker is not configured or did not take the message");
                          return;
                      }
                      reply(response, 200, json::object());
                  });
}
