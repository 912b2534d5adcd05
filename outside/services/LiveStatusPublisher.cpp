// Live-status messages of the own live service on the message broker, under the service's own
// account; each user's account may read only the topics of that user's running broadcasts
// (BrokerAccess).
//
// The broker is the state document "mqtt": {"host", "port", "user", "passwordFile", "aclFile",
// "pidFile"}; without a host nothing is published, without "aclFile" the broker's rights are
// left as they are. Topics: talvo/live/<videoSeq>/pub/stat, .../priv/status and .../pub/chat.
//   POST /talvo_pc/admin/live/<seq>/(stat|status|chat)   the body (JSON: an object, for chat an
//        array) is published unchanged. Taken with the header "Authorization: Bearer <admin key>"
//        (the services' own key, never in a studio's settings; a wrong one: 401 {"code":9403}),
//        or signed with the session and check cookies of the live's own user. 106 for a live
//        that is not running or not that user's, 503 {"code":9503} when no broker is configured
//        or it does not take the message.
// The first heartbeat of a live publishes BROADCAST_STATUS "ON_BROADCAST" for its platforms.
#include "BrokerAccess.h"
#include "BrokerClient.h"
#include "ServicesApp.h"

#include <cstdio>
#include <thread>

using nlohmann::json;

namespace {

const int kPublishTimeoutMs = 5000;
const int kAccessTimeoutMs = 5000;

std::string topicOf(const std::string &seq, const std::string &kind)
{
    return "talvo/live/" + seq + (kind == "status" ? "/priv/" : "/pub/") + kind;
}

} // namespace

bool ServicesApp::publishLiveStatus(const std::string &seq, const std::string &kind, const std::string &payload)
{
    const json broker = state().read("mqtt");
    if (text(broker, "host").empty())
        return false;
    // A broker document put into the state since the rights were last written gets them now.
    bool current = false;
    {
        std::lock_guard<std::mutex> lock(m_accessMutex);
        current = text(broker, "aclFile").empty() || m_accessBroker == broker.dump();
    }
    if (!current)
        refreshBrokerAccess();
    const std::string topic = topicOf(seq, kind);
    BrokerClient client(broker);
    const bool ok = client.publish(topic, payload, kPublishTimeoutMs);
    if (!ok)
        std::fprintf(stderr, "talvo-services: the broker %s did not take a message for %s\n", client.address().c_str(),
                     topic.c_str());
    return ok;
}

bool ServicesApp::refreshBrokerAccess()
{
    std::lock_guard<std::mutex> lock(m_accessMutex);
    const json broker = state().read("mqtt");
    if (text(broker, "aclFile").empty())
        return true;
    std::vector<BrokerAccess::Grant> grants;
    const json lives = state().read("lives");
    for (const auto &[seq, live] : lives.items()) {
        if (live.is_object() && live.value("status", "") == "live")
            grants.push_back({text(live, "userCode"), seq});
    }
    std::string error;
    if (!BrokerAccess::apply(broker, grants, kAccessTimeoutMs, error)) {
        m_accessBroker.clear();
        std::fprintf(stderr, "talvo-services: the broker's read rights are not updated: %s\n", error.c_str());
        return false;
    }
    m_accessBroker = broker.dump();
    return true;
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

bool ServicesApp::adminKeyValid(const httplib::Request &request) const
{
    const std::string header = request.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    return !m_adminKey.empty() && header.compare(0, scheme.size(), scheme) == 0
           && sameSecret(header.substr(scheme.size()), m_adminKey);
}

void ServicesApp::registerLiveStatusRoutes()
{
    m_server.Post(R"(/talvo_pc/admin/live/(\d{1,15})/(stat|status|chat))",
                  [this](const httplib::Request &request, httplib::Response &response) {
                      const std::string seq = request.matches[1];
                      const std::string kind = request.matches[2];
                      // Empty: the services' own key; else the signed-in user the live must be of.
                      std::string owner;
                      if (request.has_header("Authorization")) {
                          if (!adminKeyValid(request)) {
                              refuse(response, 401, 9403, "the services' admin key is wrong");
                              return;
                          }
                      } else {
                          const auto call = admit(request, response, NeedSigned | NeedCheck);
                          if (!call)
                              return;
                          owner = call->user.userCode;
                      }
                      const auto body = requireJson(request, response,
                                                    kind == "chat" ? json::value_t::array : json::value_t::object);
                      if (!body)
                          return;
                      const json live = state().read("lives").value(seq, json());
                      if (!live.is_object() || live.value("status", "") != "live"
                          || (!owner.empty() && live.value("userCode", "") != owner)) {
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
