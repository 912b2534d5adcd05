// The own live service: relayed and direct starts, heartbeats, ends, the live thumbnail, the
// direct-live end form, simulcast and token hand-overs, and chat writes.
//
// Beyond what the client reads: a relayed start answers "publishUrl" as the full address of a
// stream on the relaying nginx ("<rtmp base>/talvo-<videoSeq>"), which the services copy to
// each platform's "streamUrl"/"streamKey" until the live ends (RelayForwarder). The platform list of a start is kept without keys, tokens or passwords (only
// their names, under "secretsGiven"). A start
// is refused with 152 for no usable platform and with 104 for a relayed start from a country
// listed in "multiLiveRefusedCountries" of the document "live" (header "gcc"); an unknown,
// foreign or ended videoSeq gives 500 {"code":106}, and so does a thumbnail for another user's
// live. A videoSeq is a random number (freshVideoSeq), never the next of another.
#include "ServicesApp.h"

#include <chrono>

using nlohmann::json;

namespace {

constexpr char kApi[] = "/talvo_pc/api";

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The entry without its secrets; "secretsGiven" names the ones that came (never their values).
json withoutSecrets(json platform)
{
    // Works on its own copy: the caller's entry keeps its keys, which the relayed start still
    // needs for the answer and the targets. A value that is no object comes back unchanged.
    if (platform.is_object()) {
        json given = json::array();
        for (const char *secret : {"streamKey", "accessToken", "refreshToken", "authToken", "password", "cookie"}) {
            const auto found = platform.find(secret);
            if (found == platform.end())
                continue;
            // An empty text is removed but not listed. With a filled streamKey and an empty
            // password, "secretsGiven" is ["streamKey"].
            if (!(found->is_string() && found->get<std::string>().empty()))
                given.push_back(secret);
            platform.erase(found);
        }
        platform["secretsGiven"] = given;
    }
    return platform;
}

bool usablePlatform(const json &platform)
{
    // The order matters: the const [] needs an existing key, and get<std::string> throws on
    // another type.
    return platform.is_object() && platform.contains("platform") && platform["platform"].is_string()
           && !platform["platform"].get<std::string>().empty();
}

// "<streamUrl>/<streamKey>", or the address alone when it has no key.
std::string targetOf(const json &platform)
{
    // "base" and "base/" with key "k" both give "base/k". Without a streamUrl the result is empty,
    // and RelayForwarder::start passes over it.
    std::string url = ServicesApp::text(platform, "streamUrl");
    const std::string key = ServicesApp::text(platform, "streamKey");
    if (url.empty() || key.empty())
        return url;
    if (url.back() != '/')
        url += '/';
    return url + key;
}

std::string route(const char *tail)
{
    return std::string(kApi) + tail;
}

} // namespace

// The lambdas at the top hold the steps shared by the routes: liveOf checks ownership, startLive
// records a live, endLive closes it. Handlers run long after this method has returned, so they
// capture these helpers by value and never by reference.
void ServicesApp::registerLiveRoutes()
{
    // A live of this user, by the path's sequence number; refuses with 106 otherwise.
    const auto liveOf = [this](const httplib::Request &request, httplib::Response &response,
                               const ServicesUser &user, bool mustBeLive) -> std::optional<std::string> {
        // The first capture of the route's pattern, so only routes with the number as their first
        // group can use this helper.
        const std::string seq = request.matches[1];
        const json live = state().read("lives").value(seq, json());
        // is_object() comes first because value() throws on a missing live's null. Unknown,
        // foreign and ended lives get the same answer, so a caller cannot tell which it was. With
        // mustBeLive false an ended live still passes.
        if (!live.is_object() || live.value("userCode", "") != user.userCode
            || (mustBeLive && live.value("status", "") != "live")) {
            refuse(response, 500, 106, "the broadcast is no longer valid");
            return std::nullopt;
        }
        return seq;
    };
    const auto startLive = [this](const ServicesUser &user, const std::string &kind, const json &body,
                                  const json &platforms) {
        // Filled inside the update below: the number is drawn against the very document that
        // receives the entry, so the choice sees the lives already there.
        long long seq = 0;
        state().update("lives", [&](json &lives) {
            seq = freshVideoSeq(lives);
            lives[std::to_string(seq)] = {{"userCode", user.userCode}, {"kind", kind}, {"status", "live"},
                                          {"title", text(body, "title")}, {"startedAt", nowMs()},
                                          {"platforms", platforms}};
            return true;
        });
        // The user's studio may read the live's topics from its answer on.
        refreshBrokerAccess();
        return seq;
    };
    // Callers pass a seq that liveOf has accepted; lives[seq] would otherwise create an entry for
    // a live that never started.
    const auto endLive = [this](const std::string &seq, const std::string &reason, const json &extra) {
        const bool stored = state().update("lives", [&](json &lives) {
            json &live = lives[seq];
            live["status"] = "ended";
            live["endedAt"] = nowMs();
            live["reason"] = reason;
            // The extra fields go under "end", apart from the live's own, so a form field named
            // "status" cannot overwrite the status. With no extra fields, no "end" is made.
            for (const auto &item : extra.items())
                live["end"][item.key()] = item.value();
            return true;
        });
        refreshBrokerAccess();
        // Waits for the copying threads, so the answer to an end is sent after forwarding has
        // ceased. Lives that were not relayed have no copies, and the call returns at once.
        m_forwarder.stop(seq);
        return stored;
    };

    m_server.Post(route("/live/start"), [this, startLive](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedCheck | NeedJson);
        if (!call)
            return;
        // Checked before the platform list, so a listed country gets 104 even with an unusable
        // list. A request without the header is not held back.
        const json refused = state().read("live").value("multiLiveRefusedCountries", json::array());
        const std::string gcc = request.get_header_value("gcc");
        if (!gcc.empty() && refused.is_array() && std::find(refused.begin(), refused.end(), gcc) != refused.end()) {
            refuse(response, 400, 104, "relayed broadcasts are not offered in this country");
            return;
        }
        const json list = call->body.value("livePlatformList", json());
        // Something other than a filled array is replaced by an empty one in the loop, since
        // iterating a plain value would visit that value itself. One unusable platform refuses the
        // whole start.
        bool usable = list.is_array() && !list.empty();
        for (const json &platform : usable ? list : json::array())
            usable = usable && usablePlatform(platform);
        if (!usable) {
            refuse(response, 400, 152, "no valid platform");
            return;
        }
        // Comes before any number is drawn or live stored, so this refusal leaves nothing behind.
        if (options().rtmpBase.empty()) {
            refuse(response, 500, -1, "no relaying ingest is configured");
            return;
        }
        json kept = json::array(), answered = json::array();
        // Takes a run of numbers as long as the list, handed out in list order: three platforms
        // starting from 7 get 7, 8 and 9.
        long long simulcast = nextNumber("simulcastSeq", 1, (long long)list.size());
        for (const json &platform : list) {
            // Two lists are built side by side under the same numbers: "kept" goes into the state
            // without secrets, "answered" goes back to the client with its stream keys.
            json entry = withoutSecrets(platform);
            entry["simulcastSeq"] = simulcast;
            kept.push_back(entry);
            answered.push_back({{"platform", platform["platform"]}, {"streamUrl", text(platform, "streamUrl")},
                                {"streamKey", text(platform, "streamKey")}, {"simulcastSeq", simulcast}});
            ++simulcast;
        }
        // The live must be stored first, because its number is part of the publish address: 123
        // gives "<rtmp base>/talvo-123".
        const long long seq = startLive(call->user, "relay", call->body, kept);
        const std::string publishUrl = options().rtmpBase + "/talvo-" + std::to_string(seq);
        std::vector<std::string> targets;
        // Built from the request's own list, as the kept entries no longer carry the keys.
        for (const json &platform : list)
            targets.push_back(targetOf(platform));
        // Does not wait for the stream: the copies run in their own threads and try until the
        // client begins to publish. The text form of the number is the key that endLive later
        // passes to stop().
        m_forwarder.start(std::to_string(seq), publishUrl, targets);
        reply(response, 200, {{"videoSeq", seq},
                              {"publishUrl", publishUrl},
                              {"livePlatformList", answered},
                              {"error_code", "0"}});
    });

    m_server.Post(route("/live/direct/v2/start"), [this, startLive](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedCheck | NeedJson);
        if (!call)
            return;
        // A missing "livePlatform" yields null, which usablePlatform refuses with 152 like an
        // unnamed one.
        const json platform = call->body.value("livePlatform", json());
        if (!usablePlatform(platform)) {
            refuse(response, 400, 152, "no valid platform");
            return;
        }
        const long long simulcast = nextNumber("simulcastSeq", 1);
        json kept = withoutSecrets(platform);
        kept["simulcastSeq"] = simulcast;
        // The single entry is wrapped in an array so that "platforms" has the same shape for each
        // kind of live. No forwarding is started and no publishUrl answered.
        const long long seq = startLive(call->user, "direct", call->body, json::array({kept}));
        reply(response, 200, {{"videoSeq", seq}, {"simulcastSeq", simulcast}, {"error_code", "0"}});
    });

    // The video service's direct start; its end is the form below.
    m_server.Post(route("/live/direct/start"), [this, startLive](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedCheck | NeedJson);
        if (!call)
            return;
        // The address is only required to be present; it is not stored, as startLive takes nothing
        // but the title from the body.
        if (text(call->body, "publishUrl").empty()) {
            refuse(response, 400, 152, "no publish address");
            return;
        }
        // No platform entry and no simulcastSeq belong to this kind, hence the empty list.
        const long long seq = startLive(call->user, "video", call->body, json::array());
        reply(response, 200, {{"videoSeq", seq}, {"error_code", "0"}});
    });

    // At most 15 digits fit a long long with room to spare; a longer or non-numeric path matches
    // no route here.
    m_server.Post(R"(/talvo_pc/api/live/direct/v2/(\d{1,15})/heartbeat)",
                  [this, liveOf](const httplib::Request &request, httplib::Response &response) {
                      const auto call = admit(request, response, NeedSigned | NeedCheck);
                      // An ended live is refused with 106, so a late heartbeat cannot touch its
                      // record.
                      if (!call || !liveOf(request, response, call->user, true))
                          return;
                      publishFirstHeartbeat(request.matches[1]);
                      state().update("lives", [&](json &lives) {
                          // Each heartbeat overwrites the last one's time, so no history builds
                          // up. The match is turned into a string because a regex sub-match is no
                          // JSON key.
                          lives[std::string(request.matches[1])]["heartbeatAt"] = nowMs();
                          return true;
                      });
                      reply(response, 200, json::object());
                  });

    // Serves the relayed and the direct v2 end alike. Since the live must still be running, a
    // second end gets 106 and leaves the first end's time and reason as they were.
    const auto jsonEnd = [this, liveOf, endLive](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedCheck | NeedJson);
        if (!call)
            return;
        const auto seq = liveOf(request, response, call->user, true);
        if (!seq)
            return;
        // The link is recorded only when it came with a text, so an end without one adds no empty
        // field.
        json extra = json::object();
        if (!text(call->body, "serviceLiveLink").empty())
            extra["serviceLiveLink"] = text(call->body, "serviceLiveLink");
        endLive(*seq, text(call->body, "reason"), extra);
        reply(response, 200, json::object());
    };
    m_server.Post(R"(/talvo_pc/api/live/direct/v2/(\d{1,15})/end)", jsonEnd);
    m_server.Post(R"(/talvo_pc/api/live/(\d{1,15})/end)", jsonEnd);

    // Builds the handler for both routes. The flag decides whether an accessToken is required and
    // whether the entry joins "tokens" or "simulcasts"; it is captured by value, as it is gone
    // once the handler is made.
    const auto handOver = [this, liveOf](bool token) {
        return [this, liveOf, token](const httplib::Request &request, httplib::Response &response) {
            const auto call = admit(request, response, NeedSigned | NeedCheck | NeedJson);
            if (!call)
                return;
            // The form of the body is judged before the live is looked up, so an incomplete
            // request gets 9400 even for an unknown live.
            if (!call->body.contains("simulcastSeq") || text(call->body, "livePlatform").empty()
                || (token && text(call->body, "accessToken").empty())) {
                refuse(response, 400, 9400, token ? "simulcastSeq, livePlatform and accessToken are needed"
                                                  : "simulcastSeq and livePlatform are needed");
                return;
            }
            const auto seq = liveOf(request, response, call->user, true);
            if (!seq)
                return;
            // Only that a token came is kept, never the token.
            state().update("lives", [&](json &lives) {
                // A first hand-over finds null here, which push_back turns into an array; later
                // ones are appended.
                lives[*seq][token ? "tokens" : "simulcasts"].push_back(
                    {{"simulcastSeq", (call->body)["simulcastSeq"]}, {"livePlatform", text(call->body, "livePlatform")}, {"at", nowMs()}});
                return true;
            });
            reply(response, 200, json::object());
        };
    };
    m_server.Post(R"(/talvo_pc/api/live/(\d{1,15})/simulcast)", handOver(false));
    m_server.Post(R"(/talvo_pc/api/live/(\d{1,15})/token)", handOver(true));

    m_server.Post(route("/live/thumbnail"), [this](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedSession);
        if (!call)
            return;
        const char *const fields[] = {"video.title", "video.channel", "video.videoSeq"};
        // The checks are joined by &&, so no part's content is read before the part is known to
        // exist. The title and channel parts may be empty, the picture may not.
        bool complete = request.is_multipart_form_data() && request.has_file("thumbnailFile")
                        && !request.get_file_value("thumbnailFile").content.empty();
        for (const char *field : fields)
            complete = complete && request.has_file(field);
        const std::string seq = complete ? request.get_file_value("video.videoSeq").content : std::string();
        // This number comes from the form and no route pattern has limited it, so the same rule of
        // 1 to 15 digits is applied by hand. It becomes part of a file name below, and digits
        // alone cannot lead to another folder.
        if (!complete || seq.empty() || seq.size() > 15 || seq.find_first_not_of("0123456789") != std::string::npos) {
            refuse(response, 400, 9400, "thumbnailFile, video.title, video.channel and a numeric video.videoSeq are needed");
            return;
        }
        // Only the live's own user sets its picture.
        const json live = state().read("lives").value(seq, json());
        // The status is not asked for, so the owner can still set the picture of an ended live.
        if (!live.is_object() || live.value("userCode", "") != call->user.userCode) {
            refuse(response, 500, 106, "the broadcast is no longer valid");
            return;
        }
        const std::string file = "thumbnails/" + seq + ".png";
        // The file is written before its entry, so "thumbnails" never names a picture whose
        // writing failed.
        if (!state().writeFile(file, request.get_file_value("thumbnailFile").content)) {
            refuse(response, 500, -1, "the thumbnail cannot be stored");
            return;
        }
        state().update("thumbnails", [&](json &thumbnails) {
            // Assigned, not appended: a newer picture's entry replaces the earlier one for the
            // same live.
            thumbnails[seq] = {{"title", request.get_file_value("video.title").content},
                               {"channel", request.get_file_value("video.channel").content},
                               {"file", file}, {"at", nowMs()}};
            return true;
        });
        reply(response, 200, json::object());
    });

    // The direct-live end form; the thumbnail part is optional (no frame of this live).
    m_server.Post(R"(/talvo_pc/api/live/direct/(\d{1,15})/end)",
                  [this, liveOf, endLive](const httplib::Request &request, httplib::Response &response) {
                      const auto call = admit(request, response, NeedSigned | NeedSession);
                      if (!call)
                          return;
                      // Without a form the texts below stay empty, and since the path's number has
                      // at least one digit, the comparison fails and the request is refused.
                      const bool form = request.is_multipart_form_data();
                      const std::string seqField = form && request.has_file("videoSeq") ? request.get_file_value("videoSeq").content : "";
                      const std::string endAt = form && request.has_file("endAt") ? request.get_file_value("endAt").content : "";
                      // Compared as text, not as numbers: "012" in the form does not match "12" in
                      // the path.
                      if (seqField != std::string(request.matches[1]) || endAt.empty()
                          || endAt.find_first_not_of("0123456789") != std::string::npos || !request.has_file("reason")) {
                          refuse(response, 400, 9400, "videoSeq of the path, a numeric endAt and reason are needed");
                          return;
                      }
                      const auto seq = liveOf(request, response, call->user, true);
                      if (!seq)
                          return;
                      json extra = json::object();
                      // Form parts other than the picture and the reason are kept under their own
                      // names, videoSeq and endAt included. The picture leaves only a flag here,
                      // and the reason travels as endLive's own argument. If a name comes twice,
                      // the later part wins.
                      for (const auto &[name, part] : request.files) {
                          if (name == "thumbnailFile")
                              extra["thumbnail"] = true;
                          else if (name != "reason")
                              extra[name] = part.content;
                      }
                      // The "-end" suffix keeps this picture apart from the one the thumbnail
                      // route stores as "<videoSeq>.png".
                      if (request.has_file("thumbnailFile"))
                          state().writeFile("thumbnails/" + *seq + "-end.png", request.get_file_value("thumbnailFile").content);
                      endLive(*seq, request.get_file_value("reason").content, extra);
                      reply(response, 200, json::object());
                  });

    m_server.Put(R"(/talvo_pc/api/chat/(\d{1,15})/write)", [this, liveOf](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedSession | NeedJson);
        if (!call)
            return;
        const json messages = call->body.value("messages", json());
        // As in the relayed start, one unusable message refuses the whole list, so a request is
        // stored either complete or not at all.
        bool usable = messages.is_array() && !messages.empty();
        for (const json &message : usable ? messages : json::array())
            usable = usable && !text(message, "platform").empty() && message.contains("message") && message["message"].is_string();
        if (!usable) {
            refuse(response, 400, 9400, "messages is a list of {platform, simulcastSeq, message, accessToken}");
            return;
        }
        // Passing false lets the owner's messages through after the live has ended; only unknown
        // and foreign lives are refused.
        const auto seq = liveOf(request, response, call->user, false);
        if (!seq)
            return;
        state().update("chat", [&](json &chat) {
            // The messages join the live's list in the order sent, within one update. Their
            // accessToken is left out, and a missing simulcastSeq is kept as null.
            for (const json &message : messages)
                chat[*seq].push_back({{"platform", text(message, "platform")}, {"simulcastSeq", message.value("simulcastSeq", json())},
                                      {"message", text(message, "message")}, {"at", nowMs()}});
            return true;
        });
        reply(response, 200, json::object());
    });
}
