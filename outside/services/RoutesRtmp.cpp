// Custom RTMP channels, kept per user in the document "rtmp": list, add, change and delete.
// A record holds the fields below; a change replaces the fields it sends and keeps the others.
#include "ServicesApp.h"

using nlohmann::json;

namespace {

constexpr const char *kFields[] = {"streamName", "rtmpUrl", "streamKey", "username", "password", "publishService",
                                   "description", "resolution", "bitrate", "framerate", "interval"};

// The known fields of a body; false when one has a type a record cannot hold.
bool takeFields(const json &body, json &record)
{
    for (const char *field : kFields) {
        const auto it = body.find(field);
        if (it == body.end() || it->is_null())
            continue;
        if (!it->is_string() && !it->is_number())
            return false;
        record[field] = *it;
    }
    return true;
}

} // namespace

void ServicesApp::registerRtmpRoutes()
{
    m_server.Get("/talvo_pc/api/rtmp", [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        const auto user = requireSession(request, response);
        if (!user)
            return;
        reply(response, 200, state().read("rtmp").value("channels", json::object()).value(user->userCode, json::array()));
    });

    m_server.Post("/talvo_pc/api/rtmp", [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        const auto user = requireSession(request, response);
        if (!user)
            return;
        const auto body = requireJson(request, response);
        if (!body)
            return;
        json record{{"publishService", "CUSTOM"}};
        if (!takeFields(*body, record) || text(record, "rtmpUrl").empty()) {
            refuse(response, 400, 9400, "rtmpUrl is a text and the fields are texts or numbers");
            return;
        }
        record["rtmpSeq"] = nextNumber("rtmpSeq", 1);
        if (!state().update("rtmp", [&](json &rtmp) {
                rtmp["channels"][user->userCode].push_back(record);
                return true;
            })) {
            refuse(response, 500, -1, "the channel cannot be stored");
            return;
        }
        reply(response, 200, record);
    });

    const auto change = [this](bool remove) {
        return [this, remove](const httplib::Request &request, httplib::Response &response) {
            if (!requireSigned(request, response))
                return;
            const auto user = requireSession(request, response);
            if (!user)
                return;
            std::optional<json> body = json::object();
            if (!remove && !(body = requireJson(request, response)))
                return;
            const long long seq = std::stoll(request.matches[1]);
            json record;
            bool typesOk = true;
            bool found = false;
            const bool stored = state().update("rtmp", [&](json &rtmp) {
                json &list = rtmp["channels"][user->userCode];
                if (!list.is_array())
                    list = json::array();
                for (auto it = list.begin(); it != list.end(); ++it) {
                    if (it->value("rtmpSeq", -1LL) != seq)
                        continue;
                    found = true;
                    if (remove) {
                        list.erase(it);
                        return true;
                    }
                    record = *it;
                    typesOk = takeFields(*body, record) && !text(record, "rtmpUrl").empty();
                    record["rtmpSeq"] = seq;
                    if (!typesOk)
                        return false;
                    *it = record;
                    return true;
                }
                return false;
            });
            if (!found)
                refuse(response, 404, 9000, "no such channel");
            else if (!typesOk)
                refuse(response, 400, 9400, "rtmpUrl is a text and the fields are texts or numbers");
            else if (!stored)
                refuse(response, 500, -1, "the channel cannot be stored");
            else
                reply(response, 200, remove ? json::object() : record);
        };
    };
    m_server.Put(R"(/talvo_pc/api/rtmp/(\d{1,15}))", change(false));
    m_server.Delete(R"(/talvo_pc/api/rtmp/(\d{1,15}))", change(true));
}
